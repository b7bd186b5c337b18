// The export naming rule and small file-name helpers.
#include "io/uPlugIn.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "icon/uIcon.h"

namespace vellorin {

namespace {

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string UpperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string ExtractExt(const std::string& fileName) {
    auto slash = fileName.find_last_of('/');
    auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return fileName.substr(dot + 1);
}

std::string ExtractBaseName(const std::string& fileName) {
    auto slash = fileName.find_last_of('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CleanExportName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < '!' || c > '~' || std::strchr("\\/:*?'\"<>|", c)) continue;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string ExportColorText(int bitCount) {
    switch (bitCount) {
    case 1: return "Mono";
    case 4: return "16";
    case 8: return "256";
    case 15: return "15b";
    case 16: return "16b";
    case 24: return "24b";
    case 32: return "XP";
    default: return "Unknown";
    }
}

std::string MakeExportFileName(const TQvIcon& icon, const std::string& dir, const std::string& baseName,
                               const std::string& ext, int number, int pageIndex) {
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string extension = (!ext.empty() && ext.front() == '.') ? ext : "." + ext;
    std::string cleaned = CleanExportName(icon.Name());
    std::string base = folder + (cleaned.empty() ? baseName + std::to_string(number) : cleaned);
    if (pageIndex >= 0 && pageIndex < icon.PageCount()) {
        TPageInfo info = icon.PageInfo(static_cast<std::uint16_t>(pageIndex));
        base += "_" + std::to_string(info.Width) + "_" + std::to_string(info.HeightTruncated()) + "_" +
                ExportColorText(info.BitCount);
    }
    std::string candidate = base + extension;
    for (int n = 1; FileExists(candidate); ++n) candidate = base + "_" + std::to_string(n) + extension;
    return candidate;
}

} // namespace vellorin
