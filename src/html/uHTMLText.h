// Text as the generated pages carry it: names and titles escaped for HTML, file names as
// relative links; and the small name helpers the generator applies to its inputs and outputs.
#pragma once

#include <string>
#include <string_view>

#include "platform/BlankText.h" // TrimBlanks, for titles, names and folders typed or stored
#include "platform/PathNames.h" // FileNamePart names the pages and pictures in the progress

namespace vellorin {

// A name or title for an HTML page. The bytes are read as the view reads icon names (UTF-8 when
// valid, else Windows-1252); & < > and " are escaped and every character outside ASCII is written
// as a numeric reference, so the page reads the same whatever character set the browser assumes.
std::string HtmlText(std::string_view bytes);

// A file name of the output folder as a relative link: every byte outside A-Z a-z 0-9 - . _ ~
// is percent-encoded, so spaces, quotes and non-ASCII names survive in SRC and HREF values.
std::string UrlFileName(std::string_view fileName);

// Whether anything (a file, a folder, a dangling link) already has this name.
bool PathExists(const std::string& path);

} // namespace vellorin
