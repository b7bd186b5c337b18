// File name parts: the extension picks a file's importer, the base name names its icons.
#include <gtest/gtest.h>

#include "platform/PathNames.h"

using namespace vellorin;

namespace {

struct PathCase {
    const char* path;
    const char* ext;
    const char* base;
};

TEST(PathNames, ExtensionAndBaseNameOfTheLastComponent) {
    const PathCase cases[] = {
        {"icons.icl", "icl", "icons"},
        {"/home/a.b/icons", "", "icons"},       // a dot in a folder name is no extension
        {"dir/archive.tar.ICO", "ICO", "archive.tar"},
        {"dir/name.", "", "name"},
        {"dir/.hidden", "", ".hidden"},          // a leading dot starts a name, not an extension
        {"dir/.hidden.png", "png", ".hidden"},
        {"dir/", "", ""},
        {"", "", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(ExtractExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ExtractBaseName(c.path), c.base) << c.path;
    }
}

} // namespace
