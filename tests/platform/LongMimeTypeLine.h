// A desktop entry's MimeType line of 3,510 characters naming 121 types, the last of them the
// icon type: the profile-file reader cut values at 2,047 characters, which kept the first 71
// types whole and lost the other 50 (the icon type among them).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vellorin::test {

inline constexpr const char* kLongListLastType = "image/vnd.microsoft.icon";

inline std::vector<std::string> LongMimeTypeList() {
    std::vector<std::string> types;
    for (int i = 0; i < 120; ++i) {
        // With its ';' each type takes 28, 29 or 30 characters; the 72nd would end past 2,047.
        const char* tail = i < 19 ? "" : (i >= 71 && i < 86) ? "ab" : "a";
        char name[64];
        std::snprintf(name, sizeof name, "image/x-vellorin-sample-%03d%s", i, tail);
        types.push_back(name);
    }
    types.push_back(kLongListLastType);
    return types;
}

inline std::string LongMimeTypeLine() {
    std::string line = "MimeType=";
    for (const auto& type : LongMimeTypeList())
        line += type + ";";
    return line;
}

} // namespace vellorin::test
