// vellorin-cli export, dedupe and build -r on tiny libraries and folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/CliRunner.h"
#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"

using namespace fixtures;
using namespace vellorin;

namespace {

// A library whose icons carry the given names; "=" before a name repeats the previous icon's pages.
std::string Library(const TempDir& dir, const std::string& file, const std::vector<std::string>& names) {
    TQvIconList list;
    std::uint8_t seed = 1;
    for (const auto& name : names) {
        bool repeat = name.rfind("=", 0) == 0;
        if (!repeat) ++seed;
        list.Add(Icon({Page(16, 16, 4, seed), Page(32, 32, 8, seed)}, repeat ? name.substr(1) : name));
    }
    TQvIcl writer;
    EXPECT_TRUE(writer.SaveToFile(dir / file, list)) << writer.LastError;
    return dir / file;
}

int CountIcons(const std::string& file) {
    TQvIconList list;
    TQvIcl reader;
    int count = 0;
    reader.LoadFromFile(file, list, count);
    return list.Count();
}

} // namespace

TEST(CliExport, WritesSelectedIconsNamedAfterThemOrTheLibrary) {
    TempDir dir;
    const std::string lib = Library(dir, "Tools.icl", {"Hammer", "\xE9\xE8", "Saw"});
    std::filesystem::create_directory(dir / "out");
    CliResult r = RunCli({"export", "--as", "ico", "-o", dir / "out", "--icons", "1-2", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 icons exported to " + (dir / "out") + "\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "out/Hammer.ico"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out/Tools2.ico")); // nothing of the name survives cleaning: the library names it
    EXPECT_FALSE(std::filesystem::exists(dir / "out/Saw.ico"));

    r = RunCli({"export", "--as", "png", "-o", dir / "out", "--icons", "3", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(std::filesystem::exists(dir / "out/Saw_16_16_16.PNG"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out/Saw_32_32_256.PNG"));
}

TEST(CliExport, RefusesUnknownFormatsAndBadSelections) {
    TempDir dir;
    const std::string lib = Library(dir, "a.icl", {"One"});
    EXPECT_EQ(RunCli({"export", "--as", "jpeg", lib}).Status, 2); // only main extensions name an exporter
    EXPECT_EQ(RunCli({"export", "--as", "png", "--icons", "2", lib}).Status, 2);
    EXPECT_EQ(RunCli({"export", "--as", "png", "--icons", "x", lib}).Status, 2);
    EXPECT_EQ(RunCli({"export", "lib"}).Status, 2);
    CliResult missing = RunCli({"export", "--as", "png", "-o", dir.Path().string(), dir / "missing.icl"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("missing.icl"), std::string::npos);
    EXPECT_EQ(RunCli({"export", "--help"}).Status, 0);
}

TEST(CliDedupe, KeepsFirstCopiesAndWritesWhereAsked) {
    TempDir dir;
    const std::string lib = Library(dir, "d.icl", {"A", "B", "=A2", "C", "=C2"});
    CliResult r = RunCli({"dedupe", "-o", dir / "clean.icl", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 duplicate icons deleted, 3 icons written to " + (dir / "clean.icl") + "\n");
    EXPECT_EQ(CountIcons(dir / "clean.icl"), 3);
    EXPECT_EQ(CountIcons(lib), 5); // the source is left alone when -o is given
    EXPECT_EQ(RunCli({"dedupe", lib}).Status, 0);
    EXPECT_EQ(CountIcons(lib), 3);
    EXPECT_EQ(RunCli({"dedupe"}).Status, 2);
}

TEST(CliBuild, FolderSearchAddsIconFilesButNotImagesOrHiddenFolders) {
    TempDir dir;
    std::filesystem::create_directories(dir / "tree/sub");
    std::filesystem::create_directories(dir / "tree/.hidden");
    WriteFile(dir / "tree/a.ico", IcoFile({Page(16, 16)}));
    WriteFile(dir / "tree/sub/b.ico", IcoFile({Page(32, 32)}));
    WriteFile(dir / "tree/.hidden/c.ico", IcoFile({Page(16, 16, 4, 9)}));
    const std::string out = dir / "found.icl";
    CliResult r = RunCli({"build", "-o", out, "-r", dir / "tree"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 icons, 2 images written to " + out + "\n");
}
