// vellorin-cli export: icons as ICO files, pages as image files, or a new library, always into the
// -o folder and never over a file; names in every script; a failure reports what was written;
// --keep-alpha of build and export carries soft edges into 32-bit icons and RGBA PNG files.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "cli/CliFixtures.h"
#include "cli/CliRunner.h"
#include "io/ISee.h"
#include "io/ShellOutput.h"
#include "platform/IconImage.h"

using namespace fixtures;
using namespace vellorin;

namespace {

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

} // namespace

TEST(CliExport, WritesSelectedIconsNamedAfterThemOrTheLibrary) {
    TempDir dir;
    const std::string lib = Library(dir, "Tools.icl", {"Hammer", "\x81\x9D", "Saw"});
    std::filesystem::create_directory(dir / "out");
    CliResult r = RunCli({"export", "--as", "ico", "-o", dir / "out", "--icons", "1-2", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 icons exported to " + (dir / "out") + " (2 files)\n");
    // Nothing of the second name survives cleaning (two control characters): the library names it.
    EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"Hammer.ico", "Tools2.ico"}));

    r = RunCli({"export", "--as", "png", "-o", dir / "out", "--icons", "3", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "1 icon exported to " + (dir / "out") + " (2 files)\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "out/Saw_16_16_16.PNG"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out/Saw_32_32_256.PNG"));
}

// Run from the library's folder with relative names: each format writes a new file into -o and
// leaves the files already there, and the current folder, as they were.
TEST(CliExport, EveryFormatWritesIntoTheFolderAndNeverOverAFile) {
    struct Case {
        const char* Ext;
        const char* Taken;   // a file already in the folder under the name the export would use
        const char* Written; // the name it uses instead
    };
    const Case cases[] = {
        {"icl", "mylib.icl", "mylib_1.icl"},
        {"ico", "Hammer.ico", "Hammer_1.ico"},
        {"bmp", "Hammer_16_16_16.BMP", "Hammer_16_16_16_1.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ext);
        TempDir dir;
        Library(dir, "mylib.icl", {"Hammer"});
        std::filesystem::create_directory(dir / "out");
        const Bytes taken = {'k', 'e', 'e', 'p'};
        WriteFile(dir / ("out/" + std::string(c.Taken)), taken);
        const std::set<std::string> here = FilesIn(dir.Path().string());
        CliResult r = RunCli({"export", "--as", c.Ext, "-o", "out", "mylib.icl"}, dir.Path().string());
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(ReadFile(dir / ("out/" + std::string(c.Taken))), taken);
        EXPECT_TRUE(std::filesystem::exists(dir / ("out/" + std::string(c.Written)))) << r.Out;
        EXPECT_EQ(FilesIn(dir.Path().string()), here);
    }
    TempDir dir;
    const std::string lib = Library(dir, "mylib.icl", {"A", "B"});
    ASSERT_EQ(RunCli({"export", "--as", "icl", "-o", dir.Path().string(), lib}).Status, 0);
    EXPECT_EQ(IconNames(dir / "mylib_1.icl"), (std::vector<std::string>{"A", "B"}));
}

// Names in other scripts and encodings stay readable, nothing is hidden, and a name too long for
// one file name is cut at a character boundary instead of failing the export.
TEST(CliExport, NamesKeepEveryScriptAndFitAFileName) {
    TempDir dir;
    std::string longName;
    for (int i = 0; i < 125; ++i)
        longName += "\xC3\xA9"; // 125 x U+00E9 in UTF-8: 250 bytes
    const std::string lib = Library(dir, "lib.icl",
                                    {"\xC3\xBCn\xC3\xAF"
                                     "c\xC3\xB8"
                                     "d\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC",
                                     "Caf\xE9", ".hidden", ".", longName});
    std::filesystem::create_directory(dir / "out");
    CliResult r = RunCli({"export", "--as", "png", "--icons", "5", "-o", dir / "out", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    r = RunCli({"export", "--as", "ico", "-o", dir / "out", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::string cutIco, cutPng; // 251 and 242 bytes of the name: 125 and 121 whole characters
    for (int i = 0; i < 125; ++i)
        cutIco += "\xC3\xA9";
    for (int i = 0; i < 121; ++i)
        cutPng += "\xC3\xA9";
    EXPECT_EQ(FilesIn(dir / "out"),
              (std::set<std::string>{"\xC3\xBCn\xC3\xAF"
                                     "c\xC3\xB8"
                                     "d\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC.ico",
                                     "Caf\xC3\xA9.ico", "hidden.ico", "lib4.ico", cutIco + ".ico",
                                     cutPng + "_16_16_16.PNG", cutPng.substr(0, 240) + "_32_32_256.PNG"}));
}

TEST(CliExport, AFailurePartWayReportsWhatWasWritten) {
    TempDir dir;
    Bytes flat = Page(16, 1, 4, 5);
    flat[8] = 1; // biHeight 1: half a row of image, nothing to draw
    TQvIconList list;
    list.Add(Icon({Page(16, 16, 4, 1), Page(32, 32, 8, 2)}, "Good"));
    list.Add(Icon({Page(16, 16, 4, 3), flat}, "Ba\x07"
                                              "d"));
    list.Add(Icon({Page(16, 16, 4, 4)}, "Never"));
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(dir / "lib.icl", list));
    std::filesystem::create_directory(dir / "out");
    CliResult r = RunCli({"export", "--as", "png", "-o", dir / "out", dir / "lib.icl"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "1 icon exported to " + (dir / "out") + " (3 files)\n");
    EXPECT_EQ(r.Err, "vellorin-cli export: icon 2 \"Ba\\x07d\": " + (dir / "out/Bad_16_0_16.PNG") +
                         ": The image is empty.\n");
    EXPECT_EQ(FilesIn(dir / "out"),
              (std::set<std::string>{"Good_16_16_16.PNG", "Good_32_32_256.PNG", "Bad_16_16_16.PNG"}));
}

TEST(CliExport, RefusesUnknownFormatsBadSelectionsAndMissingFiles) {
    TempDir dir;
    const std::string lib = Library(dir, "a.icl", {"One"});
    EXPECT_EQ(RunCli({"export", "--as", "jpeg", lib}).Status, 2); // only main extensions name an exporter
    EXPECT_EQ(RunCli({"export", "--as", "png", "--icons", "2", lib}).Status, 2);
    EXPECT_EQ(RunCli({"export", "--as", "png", "--icons", "x", lib}).Status, 2);
    EXPECT_EQ(RunCli({"export", "lib"}).Status, 2);
    CliResult missing = RunCli({"export", "--as", "png", "-o", dir.Path().string(), dir / "missing.icl"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find(dir / "missing.icl"), std::string::npos) << missing.Err;
    EXPECT_NE(missing.Err.find("No such file or directory"), std::string::npos) << missing.Err;
    // A missing folder is made; one that cannot be made (inside a plain file) is an error.
    CliResult noFolder = RunCli({"export", "--as", "png", "-o", lib + "/nowhere", lib});
    EXPECT_EQ(noFolder.Status, 1);
    EXPECT_EQ(noFolder.Err, "vellorin-cli export: " + lib + "/nowhere" +
                                ": cannot write into this folder (Not a directory)\n");
    CliResult help = RunCli({"export", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Existing files are never overwritten"), std::string::npos);
}

// A picture with soft edges becomes a 24-bit icon, or with --keep-alpha a 32-bit one; its page
// goes out as PNG drawn on white, or with --keep-alpha as RGBA with the page's own alpha.
TEST(CliExport, KeepAlphaCarriesSoftEdgesFromBuildToPng) {
    TempDir dir;
    TISeeBitmap picture(20, 20, TPixelFormat::pf32bit);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            picture.SetPixelARGB(x, y, std::uint32_t(x * 13) << 24 | 0x3366CCu);
    ASSERT_TRUE(picture.SaveAs("PNG", dir / "soft.png")) << picture.LastError;
    for (bool keep : {false, true}) {
        const std::string lib = dir / (keep ? "kept.icl" : "plain.icl");
        std::vector<std::string> args = {"build", "-o", lib, dir / "soft.png"};
        if (keep) args.insert(args.begin() + 1, "--keep-alpha");
        CliResult r = RunCli(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        TQvIconList list;
        TQvIcl reader;
        int count = 0;
        ASSERT_TRUE(reader.LoadFromFile(lib, list, count));
        EXPECT_EQ(list.Items(0).PageInfo(0).BitCount, keep ? 32 : 24);
    }
    TQvIconList kept;
    TQvIcl reader;
    int count = 0;
    ASSERT_TRUE(reader.LoadFromFile(dir / "kept.icl", kept, count));
    TIconImage page;
    ASSERT_TRUE(DecodeIconPage(kept.Items(0).Page(0), page));
    std::string pageAlpha;
    for (std::uint32_t argb : page.Xor)
        pageAlpha += char(argb >> 24);

    for (bool keep : {false, true}) {
        const std::string out = dir / (keep ? "alpha" : "white");
        std::vector<std::string> args = {"export", "--as", "png", "-o", out, dir / "kept.icl"};
        if (keep) args.insert(args.begin() + 1, "--keep-alpha");
        CliResult r = RunCli(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string png = out + "/soft_20_20_XP.PNG";
        ASSERT_TRUE(std::filesystem::exists(png)) << r.Out;
        const std::string channels = ShellOutput("identify -format '%[channels]' '" + png + "'");
        EXPECT_EQ(channels.substr(0, channels.find(' ')), keep ? "srgba" : "srgb");
        if (keep) {
            EXPECT_EQ(ShellOutput("convert '" + png + "' -alpha extract -depth 8 gray:-"), pageAlpha);
        }
    }
}
