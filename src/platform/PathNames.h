// The parts of a path: its folder, its last component, that component's extension and its name
// without the extension (the importers pick a file's format and name its icons by them).
#pragma once

#include <string>
#include <string_view>

namespace vellorin {

// The extension of the file name's last component, without the dot ("png" for "a/b.x.png"); empty
// when it has none. A name that only starts with a dot (".png") has none.
std::string ExtractExt(const std::string& fileName);
// The last component without its extension ("b.x" for "a/b.x.png", ".png" for "a/.png").
std::string ExtractBaseName(const std::string& fileName);

// The last component ("b.x.png" for "a/b.x.png"; empty for "a/").
std::string FileNamePart(std::string_view path);
// Everything before the last slash: "a" for "a/b", "/" for "/b", and "." for a bare name.
std::string FolderPart(std::string_view path);

// The path as URL text: every byte but A-Z a-z 0-9 - . _ ~ (and '/' when `keepSlashes`) as %XX,
// so spaces, quotes and non-ASCII names survive in links and file lists.
std::string PercentEncodePath(std::string_view path, bool keepSlashes);

} // namespace vellorin
