// vellorin-cli html: defaults from the settings file, options, icon lists and failures.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "cli/CliRunner.h"
#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"

using namespace fixtures;
using namespace vellorin;
namespace fs = std::filesystem;

namespace {

// Writes Set.icl with `icons` icons, each having a 16x16 4-bit page and a 32x32 8-bit page, named
// "Icon number 1" upward. EXPECT is used because gtest's ASSERT cannot appear in a function that
// returns a value.
std::string Library(const TempDir& dir, int icons) {
    TQvIconList list;
    for (int i = 0; i < icons; ++i)
        list.Add(Icon(
            {Page(16, 16, 4, static_cast<std::uint8_t>(i)), Page(32, 32, 8, static_cast<std::uint8_t>(i))},
            "Icon number " + std::to_string(i + 1)));
    TQvIcl writer;
    EXPECT_TRUE(writer.SaveToFile(dir / "Set.icl", list)) << writer.LastError;
    return dir / "Set.icl";
}

// Each test reads its own settings file, never the user's.
class CliHtml : public ::testing::Test {
  protected:
    TempDir dir;
    // The third argument 1 overwrites any VELLORIN_INI already set, so the command reads only what
    // Settings writes here. out is created because html requires an existing folder (see
    // FailuresExitOneAndKeepNothing).
    void SetUp() override {
        ::setenv("VELLORIN_INI", (dir / "settings.ini").c_str(), 1);
        fs::create_directory(dir / "out");
    }
    // Unsetting it keeps later tests in the same process from inheriting a path into this test's
    // folder.
    void TearDown() override { ::unsetenv("VELLORIN_INI"); }
    void Settings(const std::string& text) {
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        WriteFile(dir / "settings.ini", bytes);
    }
    // directory_iterator has no defined order, so the names are sorted before comparing.
    std::vector<std::string> Out() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "out"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(CliHtml, TakesItsDefaultsFromTheSettingsFile) {
    const std::string lib = Library(dir, 3);
    // Cols=2 by Rows=1 puts two icons on a page, so three icons need two pages, Set_1 and Set_2.
    // The images are named Icon0 to Icon2, counted from zero.
    const std::string ini = "[HTMLGen]\nFormat=bmp\nCols=2\nRows=1\nPixelWidth=16\nPixelHeight=16\n";
    Settings(ini);
    CliResult r = RunCli({"html", lib, "-o", dir / "out"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Out(),
              (std::vector<std::string>{"Icon0.BMP", "Icon1.BMP", "Icon2.BMP", "Set_1.htm", "Set_2.htm"}));
    EXPECT_EQ(r.Out,
              "3 icons published to " + (dir / "out") + "/; first page: " + (dir / "out/Set_1.htm") + "\n");
    // The settings file must be byte for byte the same after the run.
    EXPECT_EQ(ReadFile(dir / "settings.ini"), Bytes(ini.begin(), ini.end()))
        << "the command line only reads the settings";
}

TEST_F(CliHtml, OptionsChooseIconsFormatLayoutAndTitle) {
    const std::string lib = Library(dir, 5);
    // --icons 4,2 selects the fourth and second icons, written as Icon3 and Icon1 (zero-based).
    // One column by one row gives one page each. The title loses its outer spaces and has its
    // brackets escaped.
    CliResult r = RunCli({"html", lib, "-o", dir / "out", "--format", "png", "--size", "16", "--cols", "1",
                          "--rows", "1", "--title", " <Mine> ", "--icons", "4,2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Out(), (std::vector<std::string>{"Icon1.PNG", "Icon3.PNG", "Set_1.htm", "Set_2.htm"}));
    const auto page = ReadFile(dir / "out/Set_1.htm");
    const std::string text(page.begin(), page.end());
    EXPECT_NE(text.find("<TITLE>&lt;Mine&gt;</TITLE>"), std::string::npos);
    // The first page shows icon 2, so pages follow library order rather than the order given to
    // --icons.
    EXPECT_NE(text.find("<BR>Icon number 2</FONT>"), std::string::npos);
}

TEST_F(CliHtml, BadInputsAreUsageErrorsWithTheDialogsMessages) {
    const std::string lib = Library(dir, 1);
    struct Case {
        std::vector<std::string> Args;
        const char* Message;
    } cases[] = {
        {{"html", lib}, "-o FOLDER is required"},
        {{"html", lib, "-o", dir / "out", "--size", "8"},
         "The specified value lies outside of the acceptable range"},
        {{"html", lib, "-o", dir / "out", "--cols", "0"},
         "The specified value lies outside of the acceptable range"},
        {{"html", lib, "-o", dir / "out", "--format", "xyz"}, "Save not support this format"},
        {{"html", lib, "-o", dir / "out", "--title", "  "}, "You must enter title for the page"},
        {{"html", lib, "-o", dir / "out", "--icons", "2"}, ""},
    };
    for (const Case& c : cases) {
        CliResult r = RunCli(c.Args);
        EXPECT_EQ(r.Status, 2) << c.Message;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
    // None of the rejected runs may write anything into out.
    EXPECT_TRUE(Out().empty());
}

TEST_F(CliHtml, FailuresExitOneAndKeepNothing) {
    const std::string lib = Library(dir, 2);
    // nowhere was never created, unlike SetUp's out, so this is a failure with status 1 rather
    // than a usage error.
    CliResult missing = RunCli({"html", lib, "-o", dir / "nowhere"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("does not exist"), std::string::npos) << missing.Err;
    // GIF is read but not written: the first save fails and nothing stays behind.
    CliResult gif = RunCli({"html", lib, "-o", dir / "out", "--format", "gif"});
    EXPECT_EQ(gif.Status, 1);
    EXPECT_NE(gif.Err.find("No support this file type."), std::string::npos) << gif.Err;
    EXPECT_TRUE(Out().empty());
}
