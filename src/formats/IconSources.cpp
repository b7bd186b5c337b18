// Choosing the reader for a file by its extension.
#include "formats/IconSources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "formats/uICL.h"
#include "formats/uIcoFile.h"
#include "formats/uQvIlb.h"

namespace vellorin {

namespace {

// Takes the part after the last dot, without the dot and in capitals, e.g. "set.v2.ico" gives
// "ICO". A name without an extension gives an empty text, which no reader matches.
std::string UpperExt(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return ext;
}

} // namespace

bool IsIconSource(const std::string& fileName) {
    const std::string ext = UpperExt(fileName);
    return ext == "ICO" || ext == "CUR" || ext == "ICL" || ext == "EXE" || ext == "DLL" || ext == "ILB";
}

bool ReadIconSource(const std::string& fileName, TQvIconList& list, int& count, std::string& error) {
    // Count is reset before any reader runs, so an unsupported extension leaves it at zero.
    count = 0;
    const std::string ext = UpperExt(fileName);
    if (ext == "ICO" || ext == "CUR") return ReadIconFile(fileName, list, count, error);
    if (ext == "ICL" || ext == "EXE" || ext == "DLL") {
        TQvIcl icl;
        bool ok = icl.LoadFromFile(fileName, list, count);
        if (!ok) error = icl.LastError;
        return ok;
    }
    if (ext == "ILB") {
        TQvIlb ilb;
        bool ok = ilb.LoadFromFile(fileName, list, count);
        if (!ok) error = ilb.LastError;
        return ok;
    }
    // Any other extension, including none, fails without opening the file.
    error = "Not support this file type.";
    return false;
}

} // namespace vellorin
