// The parts of a file name: its extension and its name without folder and extension, as the
// importers pick a file's format and name the icons read from it.
#pragma once

#include <string>

namespace vellorin {

// The extension of the file name's last component, without the dot ("png" for "a/b.x.png"); empty
// when it has none. A name that only starts with a dot (".png") has none.
std::string ExtractExt(const std::string& fileName);
// The last component without its extension ("b.x" for "a/b.x.png", ".png" for "a/.png").
std::string ExtractBaseName(const std::string& fileName);

} // namespace vellorin
