// Export file names: which characters of an icon name survive, in which encoding, and how a long
// name is cut so that the file name, with its page part and its "_n", fits 255 bytes.
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "icon/PageBuilder.h"
#include "icon/uIcon.h"
#include "icon/uNameText.h"
#include "io/uPlugIn.h"

using namespace vellorin;
namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& name) {
    fs::path dir = fs::path(testing::TempDir()) / "export-names" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::unique_ptr<TQvIcon> IconNamed(const std::string& name) {
    auto icon = std::make_unique<TQvIcon>();
    icon->AddPage(test::MakePage({.Width = 32, .Height = 32, .Bits = 8}));
    icon->SetName(name);
    return icon;
}

struct CleaningCase {
    const char* Label;
    std::string Name;
    std::string Exported; // CleanFileNamePart(Name, Export)
    std::string Dragged;  // CleanFileNamePart(Name, DragOut)
};
void PrintTo(const CleaningCase& c, std::ostream* os) {
    *os << c.Label;
}

class NameCleaning : public ::testing::TestWithParam<CleaningCase> {};

} // namespace

TEST_P(NameCleaning, KeepsWhatAFileNameCanShow) {
    const CleaningCase& c = GetParam();
    EXPECT_EQ(CleanFileNamePart(c.Name, TNameCleaning::Export), c.Exported);
    EXPECT_EQ(CleanFileNamePart(c.Name, TNameCleaning::DragOut), c.Dragged);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameCleaning,
    ::testing::Values(
        CleaningCase{"Ascii", "My Icon!", "MyIcon!", "My Icon!"},
        CleaningCase{"Reserved", "a\\b/c:d*e?f'g\"h<i>j|k l~", "abcdefghijkl~", "abcdef'ghijk l~"},
        CleaningCase{"EveryScript",
                     "\xC3\xBCn\xC3\xAF"
                     "c\xC3\xB8"
                     "d\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC",
                     "\xC3\xBCn\xC3\xAF"
                     "c\xC3\xB8"
                     "d\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC",
                     "\xC3\xBCn\xC3\xAF"
                     "c\xC3\xB8"
                     "d\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC"},
        // Not valid UTF-8, so Windows-1252: written as UTF-8.
        CleaningCase{"Windows1252", "Caf\xE9 \x80", "Caf\xC3\xA9\xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        CleaningCase{"Controls", "a\x1b[2J\x07\tb\x7f\x81", "a[2Jb", "a[2Jb"},
        CleaningCase{"Invisible", "abc\xE2\x80\xAEgpj.exe\xE2\x80\x8B", "abcgpj.exe", "abcgpj.exe"},
        CleaningCase{"OtherSpaces",
                     "\xE3\x80\x80"
                     "a\xC2\xA0"
                     "b\xE3\x80\x80",
                     "ab",
                     "a\xC2\xA0"
                     "b"},
        CleaningCase{"Dot", ".", "", ""}, CleaningCase{"Hidden", ".hidden", "hidden", "hidden"},
        CleaningCase{"DotsAndSpaces", " . .x.y ", "x.y", "x.y"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(ExportFileNames, HiddenAndEmptyNamesFallBackToVisibleOnes) {
    const fs::path dir = FreshDir("hidden");
    EXPECT_EQ(MakeExportFileName(*IconNamed(".hidden"), dir.string(), "Lib", "ico", 1, -1),
              (dir / "hidden.ico").string());
    EXPECT_EQ(MakeExportFileName(*IconNamed("..."), dir.string(), "Lib", "ico", 2, -1),
              (dir / "Lib2.ico").string());
    EXPECT_EQ(MakeExportFileName(*IconNamed("."), dir.string(), ".Lib", "BMP", 3, 0),
              (dir / "Lib3_32_32_256.BMP").string());
}

// File names are cut to 255 bytes at a character boundary, the page part, the "_n" and the
// extension kept whole; the longest names the library format holds are exported as well.
TEST(ExportFileNames, LongNamesAreCutToFitAFileName) {
    const fs::path dir = FreshDir("long");
    const std::string ascii(255, 'a');
    std::string wide; // 85 x U+65E5: 255 bytes of three-byte characters
    for (int i = 0; i < 85; ++i)
        wide += "\xE6\x97\xA5";
    for (const std::string& name : {ascii, wide}) {
        const auto icon = IconNamed(name);
        for (int page : {-1, 0}) {
            for (int round = 0; round < 3; ++round) {
                const std::string file =
                    MakeExportFileName(*icon, dir.string(), "Lib", page < 0 ? "ico" : "PNG", 1, page);
                const std::string leaf = fs::path(file).filename().string();
                SCOPED_TRACE(leaf);
                EXPECT_LE(leaf.size(), kMaxFileNameBytes);
                EXPECT_GE(leaf.size(), kMaxFileNameBytes - 2); // cut no further than a character needs
                EXPECT_TRUE(IsValidUtf8(leaf));
                EXPECT_EQ(leaf.substr(0, 3), name.substr(0, 3));
                const std::string end = (page < 0 ? "" : "_32_32_256") +
                                        (round == 0 ? std::string() : "_" + std::to_string(round)) +
                                        (page < 0 ? ".ico" : ".PNG");
                EXPECT_EQ(leaf.substr(leaf.size() - end.size()), end);
                ASSERT_TRUE(std::ofstream(file).good()); // the system takes the name
            }
        }
    }
    // A long base name keeps its number.
    const std::string file =
        MakeExportFileName(*IconNamed(""), dir.string(), std::string(300, 'b'), "ico", 42, -1);
    EXPECT_EQ(fs::path(file).filename().string(), std::string(249, 'b') + "42.ico");
}
