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
        {"/home/a.b/icons", "", "icons"}, // a dot in a folder name is no extension
        {"dir/archive.tar.ICO", "ICO", "archive.tar"},
        {"dir/name.", "", "name"},
        {"dir/.hidden", "", ".hidden"}, // a leading dot starts a name, not an extension
        {"dir/.hidden.png", "png", ".hidden"},
        {"dir/", "", ""},
        {"", "", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(ExtractExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ExtractBaseName(c.path), c.base) << c.path;
    }
}

TEST(PathNames, FolderAndLastComponent) {
    const char* const cases[][3] = {
        // path, folder, last component
        {"/usr/bin/vellorin", "/usr/bin", "vellorin"},
        {"/vellorin.ini", "/", "vellorin.ini"},
        {"vellorin.ini", ".", "vellorin.ini"},
        {"out/", "out", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderPart(c[0]), c[1]) << c[0];
        EXPECT_EQ(FileNamePart(c[0]), c[2]) << c[0];
    }
}

} // namespace
