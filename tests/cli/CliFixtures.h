// Small libraries for the command tests, written with the library writer.
#pragma once

#include <string>
#include <vector>

#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"

namespace fixtures {

// A library `file` in `dir` whose icons carry the given names, each with a 16 x 16 x 4 and a
// 32 x 32 x 8 page; "=" before a name repeats the previous icon's pages.
inline std::string Library(const TempDir& dir, const std::string& file,
                           const std::vector<std::string>& names) {
    vellorin::TQvIconList list;
    std::uint8_t seed = 1;
    for (const auto& name : names) {
        const bool repeat = name.rfind("=", 0) == 0;
        if (!repeat) ++seed;
        list.Add(Icon({Page(16, 16, 4, seed), Page(32, 32, 8, seed)}, repeat ? name.substr(1) : name));
    }
    vellorin::TQvIcl writer;
    EXPECT_TRUE(writer.SaveToFile(dir / file, list)) << writer.LastError;
    return dir / file;
}

// The names of the icons a library holds; empty when it cannot be read.
inline std::vector<std::string> IconNames(const std::string& file) {
    vellorin::TQvIconList list;
    vellorin::TQvIcl reader;
    int count = 0;
    reader.LoadFromFile(file, list, count);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Items(i).Name());
    return names;
}

} // namespace fixtures
