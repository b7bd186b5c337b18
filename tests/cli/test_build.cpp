// vellorin-cli build: sources gathered into one library, duplicates removed; a build with any
// failure writes nothing, and the output name can never be an icon file or one of the sources.
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliRunner.h"
#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"

using namespace vellorin;
using namespace fixtures;

namespace {

// A library that fails to load fails the test but still returns the possibly empty list, so the
// callers' count checks stop there.
TQvIconList ReadBack(const std::string& path) {
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    EXPECT_TRUE(icl.LoadFromFile(path, list, count)) << icl.LastError;
    return list;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Removes a tree through descriptors, so that a tree deeper than the path limit goes too.
void RemoveTreeAt(int parent, const char* name) {
    // O_NOFOLLOW together with O_DIRECTORY makes a file or symbolic link fail here, so it is
    // unlinked itself and a link is never followed. Opening each level relative to its parent
    // never builds a long path.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    while (dirent* d = ::readdir(dir)) {
        const std::string entry = d->d_name;
        // Recurses through the directory's own descriptor, so each child is named only by its
        // short entry name.
        if (entry != "." && entry != "..") RemoveTreeAt(::dirfd(dir), entry.c_str());
    }
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

// An .ico becomes one icon named after its file stem with all its pages, while a library icon
// keeps its stored name. That gives 2 icons and 3 images here.
TEST(CliBuild, SourcesAreGatheredInOrder) {
    TempDir dir;
    const Bytes a = Page(16, 16, 4, 1), b = Page(32, 32, 4, 2), c = Page(16, 16, 1, 3);
    WriteFile(dir / "first.ico", IcoFile({a, b}));
    TQvIconList lib;
    lib.Add(Icon({c}, "Named"));
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(dir / "lib.icl", lib));
    // The upper-case ".ICL" extension is accepted for the output.
    const std::string out = dir / "out.ICL"; // the extension in any letter case
    CliResult r = RunCli({"build", "-o", out, dir / "first.ico", dir / "lib.icl"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 icons, 3 images written to " + out + "\n");
    TQvIconList back = ReadBack(out);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0).Name(), "first");
    EXPECT_EQ(PagesOf(back.Items(0)), (std::vector<Bytes>{a, b}));
    EXPECT_EQ(back.Items(1).Name(), "Named");
}

// a.ico and b.ico hold the same page, so --dedupe drops b. c.cur's page differs and stays, which
// leaves 2 icons and 2 images.
TEST(CliBuild, DedupeKeepsTheFirstCopy) {
    TempDir dir;
    WriteFile(dir / "a.ico", IcoFile({Page(16, 16, 4, 1)}));
    WriteFile(dir / "b.ico", IcoFile({Page(16, 16, 4, 1)}));
    WriteFile(dir / "c.cur", IcoFile({Page(16, 16, 4, 9)}, 2));
    const std::string out = dir / "out.icl";
    CliResult r = RunCli({"build", "--dedupe", "-o", out, dir / "a.ico", dir / "b.ico", dir / "c.cur"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 icons, 2 images written to " + out + "\n");
    TQvIconList back = ReadBack(out);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0).Name(), "a");
    EXPECT_EQ(back.Items(1).Name(), "c");
}

// Each failed build leaves the library that was there byte for byte, says why, and exits 1.
TEST(CliBuild, AnyFailureLeavesTheOutputAsItWas) {
    struct Case {
        const char* Name;
        std::vector<std::string> Args; // after "build -o OUT"; "@/" stands for the temporary folder
        std::vector<std::string> Says; // parts of stderr
    };
    // Every row must exit 1, print nothing on stdout and leave keep.icl byte-identical. The last
    // row finds only a PNG, which does not count as an icon.
    const std::vector<Case> cases = {
        {"every source fails", {"@/typo.ico"}, {"typo.ico", "No such file or directory"}},
        {"one source of two fails",
         {"@/good.ico", "@/missing.ico"},
         {"missing.ico", "No such file or directory"}},
        {"a folder named as a source", {"@/folder.ico"}, {"folder.ico"}},
        {"a missing folder to search",
         {"-r", "@/no_such_folder"},
         {"no_such_folder: cannot search this folder (No such file or directory)"}},
        {"a plain file to search",
         {"-r", "@/good.ico"},
         {"good.ico: cannot search this folder (Not a directory)"}},
        {"a search that finds no icon", {"-r", "@/pictures"}, {"no icons found; "}},
    };
    TempDir dir;
    const std::string out = dir / "keep.icl";
    // folder.ico is a directory with an icon's name, and pictures holds only a PNG, to feed the
    // folder-as-source and empty-search rows.
    WriteFile(dir / "good.ico", IcoFile({Page(16, 16)}));
    std::filesystem::create_directories(dir / "folder.ico");
    std::filesystem::create_directories(dir / "pictures");
    WriteFile(dir / "pictures/a.png", Bytes{0x89, 'P', 'N', 'G'});
    TQvIconList kept;
    kept.Add(Icon({Page(32, 32, 8, 7)}, "Kept"));
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(out, kept));
    const Bytes before = ReadFile(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = {"build", "-o", out};
        for (const auto& a : c.Args)
            args.push_back(a.rfind("@/", 0) == 0 ? dir / a.substr(2) : a);
        CliResult r = RunCli(args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        for (const auto& part : c.Says)
            EXPECT_TRUE(Contains(r.Err, part)) << r.Err;
        EXPECT_TRUE(Contains(r.Err, out + " not written")) << r.Err;
        EXPECT_EQ(ReadFile(out), before);
    }
    // The failing "typo.ico" source leaves no "typo.icl" beside it either.
    EXPECT_FALSE(std::filesystem::exists(dir / "typo.icl"));
}

// The hidden folder's c.ico and the PNG are skipped. Only a.ico and sub/b.ico count: 2 icons and 2
// images.
TEST(CliBuild, FolderSearchAddsIconFilesButNotImagesOrHiddenFolders) {
    TempDir dir;
    std::filesystem::create_directories(dir / "tree/sub");
    std::filesystem::create_directories(dir / "tree/.hidden");
    WriteFile(dir / "tree/a.ico", IcoFile({Page(16, 16)}));
    WriteFile(dir / "tree/sub/b.ico", IcoFile({Page(32, 32)}));
    WriteFile(dir / "tree/.hidden/c.ico", IcoFile({Page(16, 16, 4, 9)}));
    WriteFile(dir / "tree/d.png", Bytes{0x89, 'P', 'N', 'G'});
    const std::string out = dir / "found.icl";
    CliResult r = RunCli({"build", "-o", out, "-r", dir / "tree"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 icons, 2 images written to " + out + "\n");
}

TEST(CliBuild, UnreadableSubFolderIsAnError) {
    // Root passes the permission checks, so a mode-0 folder would not fail there.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempDir dir;
    std::filesystem::create_directories(dir / "tree/locked");
    WriteFile(dir / "tree/a.ico", IcoFile({Page(16, 16)}));
    ::chmod((dir / "tree/locked").c_str(), 0);
    CliResult r = RunCli({"build", "-o", dir / "out.icl", "-r", dir / "tree"});
    ::chmod((dir / "tree/locked").c_str(), 0700);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(Contains(r.Err, "locked: cannot search this folder (Permission denied)")) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.icl"));
}

TEST(CliBuild, TreeDeeperThanThePathLimitIsAnError) {
    TempDir dir;
    std::filesystem::create_directories(dir / "tree");
    WriteFile(dir / "tree/a.ico", IcoFile({Page(16, 16)}));
    // Thirty levels of 200-character names: far beyond the 4096-byte path limit.
    const std::string level(200, 'd');
    // Each level is made and opened relative to the previous descriptor, because the full path
    // soon grows too long to name.
    int fd = ::open((dir / "tree").c_str(), O_RDONLY | O_DIRECTORY);
    for (int depth = 0; depth < 30 && fd >= 0; ++depth) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0700), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    CliResult r = RunCli({"build", "-o", dir / "out.icl", "-r", dir / "tree"});
    RemoveTreeAt(AT_FDCWD, (dir / "tree").c_str());
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(Contains(r.Err, "cannot search this folder (File name too long)")) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.icl"));
}

TEST(CliBuild, OutputMustBeALibraryAndNoSource) {
    TempDir dir;
    WriteFile(dir / "t.ico", IcoFile({Page(16, 16)}));
    TQvIconList lib;
    lib.Add(Icon({Page(32, 32)}, "One"));
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(dir / "lib.icl", lib));
    std::filesystem::create_symlink(dir / "lib.icl", dir / "link.icl");
    const Bytes ico = ReadFile(dir / "t.ico"), library = ReadFile(dir / "lib.icl");

    // Naming an icon file as output is a usage error, status 2, reported before anything is
    // written.
    CliResult r = RunCli({"build", "-o", dir / "t.ico", dir / "t.ico"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(
        Contains(r.Err, "the output must be an icon library named *.icl, not '" + (dir / "t.ico") + "'"))
        << r.Err;
    // The symbolic link to lib.icl is caught too, so source and output are compared as files, not
    // as names.
    for (const std::string out : {"lib.icl", "link.icl"}) {
        r = RunCli({"build", "-o", dir / out, dir / "t.ico", dir / "lib.icl"});
        EXPECT_EQ(r.Status, 2) << out;
        EXPECT_TRUE(Contains(r.Err, "is also a source")) << r.Err;
    }
    EXPECT_EQ(ReadFile(dir / "t.ico"), ico);
    EXPECT_EQ(ReadFile(dir / "lib.icl"), library);
}

// A missing parent folder and a directory named like the output each fail with status 1. The
// message names the failing path.
TEST(CliBuild, UnwritableOutputFailsBeforeAnythingIsRead) {
    TempDir dir;
    WriteFile(dir / "a.ico", IcoFile({Page(16, 16)}));
    std::filesystem::create_directories(dir / "taken.icl");
    CliResult r = RunCli({"build", "-o", dir / "no/such/folder/out.icl", dir / "a.ico"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, (dir / "no/such/folder/out.icl") + ": cannot write the library (" +
                         (dir / "no/such/folder") + ": No such file or directory)\n");
    r = RunCli({"build", "-o", dir / "taken.icl", dir / "a.ico"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, (dir / "taken.icl") + ": cannot write the library (Is a directory)\n");
}

TEST(CliBuild, UsageErrorsAndHelp) {
    // Missing -o, -o without a value, no sources and an unknown option all give status 2. --help
    // gives 0 and writes to stdout.
    EXPECT_EQ(RunCli({"build", "a.ico"}).Status, 2);
    EXPECT_EQ(RunCli({"build", "-o"}).Status, 2);
    EXPECT_EQ(RunCli({"build", "-o", "x.icl"}).Status, 2);
    EXPECT_EQ(RunCli({"build", "--bogus", "-o", "x.icl", "a.ico"}).Status, 2);
    CliResult r = RunCli({"build", "--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(Contains(r.Out, "Usage: vellorin-cli build -o OUT.icl"));
    EXPECT_TRUE(Contains(r.Out, "must end in .icl"));
    EXPECT_TRUE(Contains(r.Out, "nothing is written"));
}
