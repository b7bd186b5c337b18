/*
 * Returns a library path's folder, or the home folder when it has none, or root when HOME is unset
 * or empty.
 */
#include "view/uStartFolder.h"

#include <cstdlib>

namespace vellorin {

std::string StartFolderFor(const std::string& libraryPath) {
    const auto slash = libraryPath.find_last_of('/');
    if (slash != std::string::npos) return slash == 0 ? "/" : libraryPath.substr(0, slash);
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

} // namespace vellorin
