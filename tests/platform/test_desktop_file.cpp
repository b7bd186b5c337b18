// Desktop entries and mimeapps.list files read by the desktop's rules, not the profile-file ones,
// and edited without losing what the program does not touch.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/DesktopFile.h"
#include "platform/IniFile.h"
#include "platform/LongMimeTypeLine.h"

using namespace vellorin;
using namespace vellorin::xdg;
using testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// Loads the text by the desktop rules. A failed load is reported, but the test goes on with
// whatever was parsed.
TDesktopFile Parsed(const std::string& text) {
    TDesktopFile file;
    std::string error;
    EXPECT_TRUE(file.LoadFromText(text, &error)) << error;
    return file;
}

// Files go into gtest's temporary directory under a desktop-file- prefix.
fs::path TempPath(const std::string& name) {
    return fs::path(testing::TempDir()) / ("desktop-file-" + name);
}

TEST(DesktopFile, ALongMimeTypeLineKeepsEveryType) {
    const std::string text = "[Desktop Entry]\nType=Application\n" + test::LongMimeTypeLine() + "\n";
    ASSERT_EQ(test::LongMimeTypeLine().size(), 3510u);
    // The case as it was: the profile reader's value held the first 71 types of the 121.
    TIniFile profile;
    profile.LoadFromText(text);
    const std::string cut = profile.ReadString("Desktop Entry", "MimeType");
    // The first 71 types take 2,040 characters with their semicolons, and the 72nd would end at
    // 2,070, past the 2,047 the profile reader keeps. Its cut value therefore holds exactly 71
    // semicolons.
    ASSERT_EQ(std::count(cut.begin(), cut.end(), ';'), 71);

    // The desktop reader keeps the whole value and splits it on semicolons into all 121 types in
    // order.
    const auto types = Parsed(text).List("Desktop Entry", "MimeType");
    EXPECT_EQ(types, test::LongMimeTypeList());
    ASSERT_EQ(types.size(), 121u);
    EXPECT_EQ(types.back(), test::kLongListLastType);
}

TEST(DesktopFile, KeysKeepTheirCaseAndTranslationsAreKeysOfTheirOwn) {
    // Keys and group names are matched with their case, so name and Name differ and the second
    // group is a group of its own. Name[de] is read as a key whose name includes the brackets, and
    // # lines are comments even before the first group.
    TDesktopFile file = Parsed("# Name=Commented\n"
                               "[Desktop Entry]\n"
                               "Name[de]=Zeichner\n"
                               "name=lower case is another key\n"
                               "Name=Drawer\n"
                               "# Icon=commented out\n"
                               "[desktop entry]\n"
                               "Icon=other group\n");
    EXPECT_EQ(file.String("Desktop Entry", "Name"), "Drawer");
    EXPECT_EQ(file.String("Desktop Entry", "name"), "lower case is another key");
    EXPECT_EQ(file.String("Desktop Entry", "Name[de]"), "Zeichner");
    EXPECT_FALSE(file.HasKey("Desktop Entry", "Icon"));
    EXPECT_EQ(file.String("desktop entry", "Icon"), "other group");
    // A missing key or group reads as an empty string.
    EXPECT_EQ(file.String("Desktop Entry", "Missing"), "");
    EXPECT_EQ(file.String("No Group", "Name"), "");
}

TEST(DesktopFile, ValuesAndListsUndoTheirEscapes) {
    TDesktopFile file = Parsed("[Desktop Entry]\n"
                               "Comment=\\sTwo\\tparts\\nand a \\\\ backslash\n"
                               "Keywords=one\\;two;three;;\\sfour;\n"
                               "Exec=\"/opt/My Tools/ed\" \\\\\"quoted\\\\\" %f\n"
                               "Caf\xC3\xA9=Windows-1252 \xE9 stays a byte\n");
    EXPECT_EQ(file.String("Desktop Entry", "Comment"), " Two\tparts\nand a \\ backslash");
    // Lists split on unescaped semicolons, and \; keeps a semicolon in the item. The empty item
    // between ;; and the one after the final ; are dropped, and \s still turns into a space.
    EXPECT_THAT(file.List("Desktop Entry", "Keywords"), ElementsAre("one;two", "three", " four"));
    EXPECT_EQ(file.String("Desktop Entry", "Exec"), "\"/opt/My Tools/ed\" \\\"quoted\\\" %f");
    // A byte that is not valid UTF-8 stays in the value as it is.
    EXPECT_EQ(file.String("Desktop Entry", "Caf\xC3\xA9"), "Windows-1252 \xE9 stays a byte");
}

TEST(DesktopFile, EditsKeepCommentsTranslationsAndOtherGroups) {
    TDesktopFile file = Parsed("# written by hand\n"
                               "[Default Applications]\n"
                               "text/plain=editor.desktop;\n"
                               "image/png=old.desktop;\n"
                               "\n"
                               "[Desktop Entry]\n"
                               "Name=Drawer\n"
                               "Name[de]=Zeichner\n");
    // The edits add a key to an existing group, remove one, and add a new group with a value that
    // needs escaping.
    file.SetString("Default Applications", "application/x-vellorin-icl", "vellorin.desktop;");
    file.Remove("Default Applications", "image/png");
    file.SetString("New Group", "Key", " lead\nline");

    const fs::path path = TempPath("saved.list");
    std::string error;
    // Saving and then loading from disk checks the written text, not only the in-memory state.
    ASSERT_TRUE(file.Save(path.string(), &error)) << error;
    TDesktopFile again;
    ASSERT_TRUE(again.Load(path.string(), &error)) << error;
    const std::string text = again.Text();
    EXPECT_TRUE(text.starts_with("# written by hand\n")) << text;
    // The leading space and the newline are written as \s and \n.
    EXPECT_NE(text.find("\nKey=\\slead\\nline\n"), std::string::npos) << text;
    EXPECT_EQ(again.String("Default Applications", "text/plain"), "editor.desktop;");
    EXPECT_EQ(again.String("Default Applications", "application/x-vellorin-icl"), "vellorin.desktop;");
    EXPECT_FALSE(again.HasKey("Default Applications", "image/png"));
    EXPECT_EQ(again.String("Desktop Entry", "Name[de]"), "Zeichner");
    EXPECT_EQ(again.String("New Group", "Key"), " lead\nline");
}

TEST(DesktopFile, FilesTheDesktopCannotReadAreRefusedWithTheReason) {
    struct Case {
        const char* Name;
        std::string Text;
    };
    // Each text breaks a desktop rule: a ';' comment, a key before any group, a line without '=',
    // and a 5 MiB value.
    const Case cases[] = {
        {"semicolon-comment", "; a profile-file comment\n[Desktop Entry]\nName=x\n"},
        {"no-group", "Name=x\n[Desktop Entry]\n"},
        {"not-a-key-line", "[Desktop Entry]\nName x\n"},
        {"too-large", "[Desktop Entry]\nComment=" + std::string(5u << 20, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        const fs::path path = TempPath(c.Name);
        // Binary mode writes the case's text to disk byte for byte.
        std::ofstream(path, std::ios::binary) << c.Text;
        TDesktopFile file;
        std::string error;
        EXPECT_FALSE(file.Load(path.string(), &error)) << c.Name;
        // The error starts with the file's path and ": ", and the failed load leaves no text
        // behind.
        EXPECT_TRUE(error.starts_with(path.string() + ": ")) << c.Name << ": " << error;
        EXPECT_EQ(file.Text(), "") << c.Name;
    }

    TDesktopFile missing;
    std::string error;
    // A missing file is not an error; it loads as an empty file.
    EXPECT_TRUE(missing.Load(TempPath("missing").string(), &error));
    EXPECT_EQ(missing.Text(), "");
}

} // namespace
