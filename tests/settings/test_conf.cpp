// TConfig: the registered settings, the reading rules, the single save at the end, the file's
// location and the exporters' options read from the file at each use.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/AppTestSupport.h"
#include "io/uExportOptions.h"
#include "settings/uConf.h"

using namespace vellorin;
using namespace vellorin::test;

namespace {

// Builds the ten empty keys FolderHist1 to FolderHist10 that HTMLGen is expected to write after
// Viewwhendone.
std::string FolderHistKeys() {
    std::string s;
    for (int i = 1; i <= 10; ++i)
        s += "FolderHist" + std::to_string(i) + "=\n";
    return s;
}

TEST(Config, FirstStartUsesDefaultsAndWritesEveryKeyInOrder) {
    TempFolder dir;
    auto file = dir / "vellorin.ini";
    {
        // The scope ends the settings object, and its destructor performs the one save checked
        // below.
        TConfig config(file.string());
        // No file exists, so every value is a registered default.
        EXPECT_EQ(config.GetInteger("IconView", "ViewMode"), 1);
        EXPECT_EQ(config.GetInteger("IconView", "BackColor"), 0xFFFFFF);
        EXPECT_EQ(config.GetString("Camera", "Format"), "bmp");
        EXPECT_TRUE(config.GetBool("Camera", "Openwhendone"));
        EXPECT_FALSE(config.GetBool("IconShell", "IsRegICL"));
        EXPECT_EQ(config.GetInteger("HTMLGen", "Rows"), 5);
        EXPECT_FALSE(config.GetBool("Import", "KeepAlpha"));
        // 32 registered items: four Recent file names, two IconView, three IconShell, two Camera,
        // sixteen HTMLGen including the ten folder entries, two Shell, two Help and one Import.
        EXPECT_EQ(config.Count(), 32);
        EXPECT_FALSE(std::filesystem::exists(file)); // nothing is written while the program runs
    }
    // Sections and keys come out in registration order, with integers in decimal (0xFFFFFF as
    // 16777215), booleans as 0 or 1, and a blank line between sections.
    EXPECT_EQ(Slurp(file), "[Recent]\nFileName0=\nFileName1=\nFileName2=\nFileName3=\n\n"
                           "[IconView]\nViewMode=1\nBackColor=16777215\n\n"
                           "[IconShell]\nAppName=\nDbClickAction=1\nIsRegICL=0\n\n"
                           "[Camera]\nFormat=bmp\nOpenwhendone=1\n\n"
                           "[HTMLGen]\nFormat=jpg\nPixelWidth=128\nPixelHeight=128\nCols=4\nRows=5\n"
                           "Viewwhendone=1\n" +
                               FolderHistKeys() +
                               "\n[Shell]\nEditWith=\nEditWithCaption=\n\n"
                               "[Help]\nNewVersionURL=https://vellorin.org/download/\n"
                               "SupportEMail=support@vellorin.org\n\n"
                               "[Import]\nKeepAlpha=0\n");
}

TEST(Config, RegisteredItemsCarryKindValueAndDefault) {
    TempFolder dir;
    TConfig config((dir / "c.ini").string());
    // Items is indexed in registration order. 0 to 3 are the Recent names and 4 is ViewMode, so
    // BackColor is 5 and Openwhendone is 10.
    const TConfigItem& color = config.Items(5);
    EXPECT_EQ(color.Section, "IconView");
    EXPECT_EQ(color.Key, "BackColor");
    EXPECT_EQ(color.Kind, TConfigKind::Integer);
    EXPECT_EQ(color.IntDefault, 0xFFFFFF);
    const TConfigItem& open = config.Items(10);
    EXPECT_EQ(open.Key, "Openwhendone");
    EXPECT_EQ(open.Kind, TConfigKind::Boolean);
    EXPECT_TRUE(open.BoolDefault);
    // 28 follows the sixteen HTMLGen items at 11 to 26 and EditWith at 27.
    EXPECT_EQ(config.Items(28).Key, "EditWithCaption");
    const TConfigItem& keepAlpha = config.Items(31); // after every older key
    EXPECT_EQ(keepAlpha.Section, "Import");
    EXPECT_EQ(keepAlpha.Key, "KeepAlpha");
    EXPECT_EQ(keepAlpha.Kind, TConfigKind::Boolean);
    EXPECT_FALSE(keepAlpha.BoolDefault);
}

TEST(Config, ReadsStoredValuesByTheRules) {
    TempFolder dir;
    auto file = dir / "c.ini";
    std::string longValue(3000, 'p');
    // Section and key names in the file match whatever their case; the 3000-character value tests
    // the length cap.
    Spit(file, "[recent]\nfilename0=C:\\a.icl\nFILENAME1=" + longValue +
                   "\n[IconView]\nViewMode=258\nBackColor=$FF\n"
                   "[IconShell]\nIsRegICL=yes\nDbClickAction=12abc\n"
                   "[Camera]\nOpenwhendone=2\nFormat=\n"
                   "[HTMLGen]\nPixelWidth=0x20\nPixelHeight=0X10\nCols=-3\nViewwhendone=0\n");
    TConfig config(file.string());
    EXPECT_EQ(config.GetString("Recent", "FileName0"), "C:\\a.icl");
    // Stored strings are cut to 2047 characters.
    EXPECT_EQ(config.GetString("Recent", "FileName1"), std::string(2047, 'p'));
    EXPECT_EQ(config.GetInteger("IconView", "ViewMode"), 258);
    // ViewMode keeps the whole stored 258. StoredViewMode takes its low byte: 258 is 0x102, giving
    // mode 2.
    EXPECT_EQ(StoredViewMode(config.GetInteger("IconView", "ViewMode")), 2);
    // A $ prefix reads as hex, so $FF is 255, like the 0x and 0X prefixes below.
    EXPECT_EQ(config.GetInteger("IconView", "BackColor"), 255);
    EXPECT_FALSE(config.GetBool("IconShell", "IsRegICL"));         // a word is no number
    EXPECT_EQ(config.GetInteger("IconShell", "DbClickAction"), 1); // nor is 12abc
    EXPECT_TRUE(config.GetBool("Camera", "Openwhendone"));         // any non-zero number
    EXPECT_EQ(config.GetString("Camera", "Format"), "");           // stored empty, not the default
    EXPECT_EQ(config.GetInteger("HTMLGen", "PixelWidth"), 32);
    EXPECT_EQ(config.GetInteger("HTMLGen", "PixelHeight"), 16);
    // Negative numbers are kept as stored.
    EXPECT_EQ(config.GetInteger("HTMLGen", "Cols"), -3);
    EXPECT_FALSE(config.GetBool("HTMLGen", "Viewwhendone"));
}

TEST(Config, StoredViewModeKeepsOnlyTheThreeModesOfTheLowByte) {
    const std::pair<std::int32_t, int> cases[] = {{0, 0},   {1, 1},  {2, 2},  {3, 1},
                                                  {258, 2}, {-1, 1}, {256, 0}};
    // Low bytes 0, 1 and 2 are kept. Any other low byte, as in 3 or -1 (0xFF), falls back to 1,
    // and 256 has low byte 0.
    for (auto [stored, mode] : cases)
        EXPECT_EQ(StoredViewMode(stored), mode) << stored;
}

TEST(Config, GetAndSetGoOnlyToRegisteredKeysOfTheirKind) {
    TempFolder dir;
    auto file = dir / "c.ini";
    {
        TConfig config(file.string());
        // Lower-case section and key names still reach the registered Recent FileName0.
        config.SetString("recent", "FILENAME0", "/lib/a.icl");
        config.SetString("Recent", "FileName4", "/lib/fifth.icl"); // not registered
        config.SetInteger("Camera", "Format", 5);                  // registered as a string
        config.SetBool("IconShell", "IsRegICL", true);
        config.SetInteger("IconView", "BackColor", 0x00FF00);
        // Reading with the wrong kind gives that kind's empty value: 0, an empty string or false.
        EXPECT_EQ(config.GetString("Recent", "FileName4"), "");
        EXPECT_EQ(config.GetInteger("Camera", "Format"), 0);
        EXPECT_EQ(config.GetString("IconView", "BackColor"), "");
        EXPECT_FALSE(config.GetBool("IconView", "ViewMode"));
        // The integer written to the string key Format was dropped, so Format keeps its default.
        EXPECT_EQ(config.GetString("Camera", "Format"), "bmp");
        EXPECT_EQ(config.GetString("Recent", "FileName0"), "/lib/a.icl");
    }
    std::string text = Slurp(file);
    EXPECT_NE(text.find("FileName0=/lib/a.icl\n"), std::string::npos);
    EXPECT_NE(text.find("IsRegICL=1\n"), std::string::npos);
    EXPECT_NE(text.find("BackColor=65280\n"), std::string::npos);
    // The unregistered FileName4 did not reach the file.
    EXPECT_EQ(text.find("FileName4"), std::string::npos);
    // A new object over the saved file reads the stored values back.
    TConfig again(file.string());
    EXPECT_EQ(again.GetString("Recent", "FileName0"), "/lib/a.icl");
    EXPECT_TRUE(again.GetBool("IconShell", "IsRegICL"));
}

TEST(Config, SaveKeepsForeignLinesAndOptionsWrittenDuringTheRun) {
    TempFolder dir;
    auto file = dir / "c.ini";
    // A comment line, an unregistered Zoom key and an unknown section must all survive the save.
    Spit(file, "; hand-written note\n[IconView]\nViewMode=2\nZoom=3\n[Other]\nKey=Value\n");
    {
        TConfig config(file.string());
        // Export options are read straight from the file at each call, giving 75 when absent. The
        // write lands in the file while the settings object is still open.
        EXPECT_EQ(ReadExportOption(file.string(), kJpegQualityOption), 75);
        ASSERT_TRUE(WriteExportOption(file.string(), kJpegQualityOption, 40));
        EXPECT_EQ(ReadExportOption(file.string(), kJpegQualityOption), 40);
        config.SetInteger("IconView", "ViewMode", 0);
    }
    std::string text = Slurp(file);
    // The foreign lines stay where they were, ViewMode is changed in place, and the missing
    // registered BackColor is added after the section's existing lines.
    EXPECT_TRUE(
        text.starts_with("; hand-written note\n[IconView]\nViewMode=0\nZoom=3\nBackColor=16777215\n"));
    EXPECT_NE(text.find("[Other]\nKey=Value\n"), std::string::npos);
    // The save merges with the file as it stands, so the option written mid-run is kept.
    EXPECT_NE(text.find("[PlugIn_Jpeg_SavePara]\nQuality=40\n"), std::string::npos);
}

// Two windows run side by side, each with its own settings object over one file: each writes
// only what it changed, so the one that closes last keeps what the other wrote.
TEST(Config, TwoRunningCopiesKeepEachOthersChanges) {
    TempFolder dir;
    auto file = dir / "two.ini";
    Spit(file, "[Recent]\nFileName0=/lib/old.icl\n[IconView]\nViewMode=0\n");
    // first loads the file before second writes, so it holds none of second's changes.
    TConfig first(file.string());
    {
        TConfig second(file.string());
        second.SetString("Recent", "FileName0", "/lib/old.icl");
        second.SetString("Recent", "FileName1", "/lib/new.icl");
        second.SetInteger("IconView", "BackColor", 0x123456);
        ASSERT_TRUE(second.Save());
    }
    // The first copy stores its unchanged recent list and a new view mode.
    first.SetString("Recent", "FileName0", "/lib/old.icl");
    first.SetInteger("IconView", "ViewMode", 2);
    // Setting FileName0 to the value first already held counts as no change. first's save
    // therefore writes ViewMode and leaves the Recent list and BackColor that second wrote.
    ASSERT_TRUE(first.Save());
    TConfig after(file.string());
    EXPECT_EQ(after.GetString("Recent", "FileName0"), "/lib/old.icl");
    EXPECT_EQ(after.GetString("Recent", "FileName1"), "/lib/new.icl");
    EXPECT_EQ(after.GetInteger("IconView", "BackColor"), 0x123456);
    EXPECT_EQ(after.GetInteger("IconView", "ViewMode"), 2);

    // A list changed by both is taken whole from the copy that saves last, never mixed.
    TConfig a(file.string()), b(file.string());
    a.SetString("Recent", "FileName2", "/lib/a.icl");
    b.SetString("Recent", "FileName0", "/lib/b.icl");
    ASSERT_TRUE(a.Save());
    // b saves last, so its whole Recent list wins: its own FileName0, the FileName1 it loaded, and
    // an empty FileName2 that drops a's change.
    ASSERT_TRUE(b.Save());
    TConfig last(file.string());
    EXPECT_EQ(last.GetString("Recent", "FileName0"), "/lib/b.icl");
    EXPECT_EQ(last.GetString("Recent", "FileName1"), "/lib/new.icl");
    EXPECT_EQ(last.GetString("Recent", "FileName2"), "");
}

TEST(Config, ExportOptionsFallBackToTheirDefault) {
    TempFolder dir;
    auto file = dir / "c.ini";
    // With no file at all, the option gives its default of 75.
    EXPECT_EQ(ReadExportOption(file.string(), kJpegQualityOption), 75); // no file
    // Section names match in any case; StoredType holds a word and compress a $-prefixed hex
    // number.
    Spit(file, "[plugin_pnm_savepara]\nStoredType=binary\n[PlugIn_Tiff_SavePara]\ncompress=$1\n");
    // The word is not a number, so the option gives 0.
    EXPECT_EQ(ReadExportOption(file.string(), kPnmStoredTypeOption), 0);
    EXPECT_EQ(ReadExportOption(file.string(), kTiffCompressOption), 1);
}

TEST(Config, FailedSaveAtExitKeepsTheOldFile) {
    TempFolder dir;
    auto file = dir / "c.ini";
    Spit(file, "[Recent]\nFileName0=/old.icl\n");
    {
        TConfig config(file.string());
        // Ten values of 2000 characters make the file far larger than the 4096-byte limit below,
        // so that save cannot finish.
        for (int i = 1; i <= 10; ++i)
            config.SetString("HTMLGen", "FolderHist" + std::to_string(i), std::string(2000, 'f'));
        std::string error;
        {
            // The limit lasts only for this inner scope, so the destructor's later save runs
            // without it.
            FileSizeLimit limit(4096);
            EXPECT_FALSE(config.Save(&error));
        }
        EXPECT_FALSE(error.empty());
        // The failed save left the old file exactly as it was rather than part-written.
        EXPECT_EQ(Slurp(file), "[Recent]\nFileName0=/old.icl\n");
        config.SetString("Recent", "FileName0", "/new.icl");
    }
    // The destructor's save had room again and wrote everything.
    EXPECT_NE(Slurp(file).find("FileName0=/new.icl\n"), std::string::npos);
}

TEST(Config, DestructorReportsAFailedSaveOnStderr) {
    TempFolder dir;
    auto file = dir / "c.ini";
    Spit(file, "[Recent]\nFileName0=/old.icl\n");
    testing::internal::CaptureStderr();
    {
        auto config = std::make_unique<TConfig>(file.string());
        // Three values of 2000 characters already exceed the 4096-byte limit set next.
        config->SetString("HTMLGen", "FolderHist1", std::string(2000, 'f'));
        config->SetString("HTMLGen", "FolderHist2", std::string(2000, 'f'));
        config->SetString("HTMLGen", "FolderHist3", std::string(2000, 'f'));
        FileSizeLimit limit(4096);
        // Destroying the object inside the limit's scope makes the destructor's own save fail, and
        // its report goes to standard error.
        config.reset();
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings not saved"), std::string::npos);
    // The old file is untouched by the failed save.
    EXPECT_EQ(Slurp(file), "[Recent]\nFileName0=/old.icl\n");
}

TEST(Config, SettingsFileLocation) {
    // The program path gets .ini in place of an extension. A dot in a folder name such as v.1 is
    // not taken as an extension, .exe is replaced, and a name beginning with a dot keeps it and
    // gains .ini.
    EXPECT_EQ(ExecutableIniPath("/opt/vellorin/bin/vellorin"), "/opt/vellorin/bin/vellorin.ini");
    EXPECT_EQ(ExecutableIniPath("/opt/v.1/vellorin"), "/opt/v.1/vellorin.ini");
    EXPECT_EQ(ExecutableIniPath("C:/Tools/Vellorin.exe"), "C:/Tools/Vellorin.ini");
    EXPECT_EQ(ExecutableIniPath("/opt/.hidden"), "/opt/.hidden.ini");

    EnvOverride env;
    // VELLORIN_INI, when set, is used as the settings path exactly as given.
    env.Set("VELLORIN_INI", "/somewhere/test.ini");
    EXPECT_EQ(SettingsFilePath(), "/somewhere/test.ini");
    // nullopt removes the variable, so the location is worked out from the program path and the
    // environment.
    env.Set("VELLORIN_INI", std::nullopt);
    env.Set("XDG_CONFIG_HOME", "/home/u/.config");

    // Beside the program only when the file is already there (a portable copy) and can be
    // replaced; a writable folder alone no longer makes the program write beside itself.
    TempFolder dir;
    const std::string exe = (dir / "vellorin").string();
    const std::string perUser = "/home/u/.config/vellorin/vellorin.ini";
    // There is no file beside the program, so the per-user path under XDG_CONFIG_HOME is chosen.
    EXPECT_EQ(SettingsFilePathFor(exe), perUser);
    Spit(dir / "vellorin.ini", "");
    // An existing file beside the program, in a writable folder, is chosen instead.
    EXPECT_EQ(SettingsFilePathFor(exe), (dir / "vellorin.ini").string());
    if (::geteuid() != 0) { // root writes to any folder
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        // With the folder made read-only, the file beside the program could not be replaced, so
        // the per-user path returns. Write permission is added back so the temporary folder can be
        // removed.
        EXPECT_EQ(SettingsFilePathFor(exe), perUser);
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    env.Set("HOME", "/home/v");
    // Without XDG_CONFIG_HOME, the per-user path falls back to .config under HOME.
    EXPECT_EQ(SettingsFilePathFor("/usr/bin/vellorin"), "/home/v/.config/vellorin/vellorin.ini");
}

TEST(Config, ProcessSettingsObjectIsTheFirstOneCreated) {
    TempFolder dir;
    // No settings object exists yet, so the process-wide pointer is null.
    EXPECT_EQ(Config(), nullptr);
    {
        TConfig first((dir / "a.ini").string());
        TConfig second((dir / "b.ini").string());
        // The first object constructed becomes the process-wide one; the second does not replace
        // it.
        EXPECT_EQ(Config(), &first);
    }
    // Destroying both objects clears the pointer again.
    EXPECT_EQ(Config(), nullptr);
}

} // namespace
