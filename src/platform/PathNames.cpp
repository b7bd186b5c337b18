// File name parts by the rules of std::filesystem::path.
#include "platform/PathNames.h"

#include <filesystem>

namespace vellorin {

std::string ExtractExt(const std::string& fileName) {
    const std::string ext = std::filesystem::path(fileName).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

std::string ExtractBaseName(const std::string& fileName) {
    return std::filesystem::path(fileName).stem().string();
}

} // namespace vellorin
