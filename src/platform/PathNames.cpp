// Path parts, by the rules of std::filesystem::path where they agree with ours.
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

std::string FileNamePart(std::string_view path) {
    // What path::filename() gives on POSIX, without building a path: the HTML pages ask it for
    // every image they list.
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderPart(std::string_view path) {
    // Not parent_path(): a bare name lies in the current folder, which has a name of its own.
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string PercentEncodePath(std::string_view path, bool keepSlashes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || (keepSlashes && c == '/');
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace vellorin
