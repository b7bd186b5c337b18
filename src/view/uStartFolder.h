// Where the Camera's picture and the HTML generator's pages start: beside the open library.
#pragma once

#include <string>

namespace vellorin {

// The folder of `libraryPath`; for an untitled library ("Untitled", or a name without a folder)
// the home folder, since the program's own folder is usually not writable.
std::string StartFolderFor(const std::string& libraryPath);

} // namespace vellorin
