// The folder job and the file-list job: what is entered, counted, skipped and kept on cancel.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "icon/PageBuilder.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"
#include "io/uSearchJob.h"

using namespace vellorin;
namespace fs = std::filesystem;

namespace {

// The registry is built once per test program and shared by every test here; Initialize runs again
// on any call that still finds no importers registered.
TIconIO& Registry() {
    static TIconIO io;
    if (io.ImporterCount() == 0)
        io.Initialize((fs::path(testing::TempDir()) / "search-settings.ini").string());
    return io;
}

// ASSERT_TRUE in this void helper ends only the helper on failure, not the calling test, so a
// failed write shows up later as wrong counts.
void WriteIco(const fs::path& path) {
    TQvIcon icon;
    icon.AddPage(test::MakePage({.Width = 16, .Height = 16, .Bits = 4}));
    ASSERT_TRUE(icon.SaveToIconFile(path.string(), false, 0, 0));
}

// root/a.ico, root/pic.png, root/notes.txt, root/.hidden.ico (read: hidden files are read),
// root/sub/b.ico, root/sub/deeper/c.ico, root/.secret/d.ico (hidden folder: not entered),
// root/loop -> root (link: skipped), root/pipe (named pipe: skipped without opening it).
fs::path MakeTree(const std::string& name) {
    // Each test passes its own name, and clearing the folder first removes what an earlier run
    // left behind.
    fs::path root = fs::path(testing::TempDir()) / "search" / name;
    fs::remove_all(root);
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / ".secret");
    WriteIco(root / "a.ico");
    WriteIco(root / ".hidden.ico");
    WriteIco(root / "sub" / "b.ico");
    WriteIco(root / "sub" / "deeper" / "c.ico");
    WriteIco(root / ".secret" / "d.ico");
    std::ofstream(root / "notes.txt") << "not an icon";
    // A picture: the folder job never reads image files.
    std::ofstream(root / "pic.png") << "\x89PNG";
    // The link points back at root, so a job that followed it would walk the same tree again and
    // again.
    fs::create_directory_symlink(root, root / "loop");
    // Opening a named pipe for reading blocks until something writes to it, so a job that opened
    // it would hang here.
    EXPECT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    return root;
}

// Records each file step and failed folder; with CancelAfter = 3, Cancelled first answers true
// once the third FileStep has run, and the default of -1 never cancels.
class CountingProgress : public TSearchProgress {
  public:
    int Steps = 0;
    int CancelAfter = -1;
    std::vector<std::string> Failures; // "folder: reason"
    void FileStep(const std::string&, const TSearchCounts&) override { ++Steps; }
    bool Cancelled() override { return CancelAfter >= 0 && Steps >= CancelAfter; }
    void FolderFailed(const std::string& folder, const std::string& reason) override {
        Failures.push_back(folder + ": " + reason);
    }
};

} // namespace

TEST(FolderJob, WithoutRecursionReadsOnlyTheFolderItselfAndCountsItsSubFolders) {
    fs::path root = MakeTree("flat");
    TQvIconList target;
    CountingProgress progress;
    TSearchCounts counts;
    ASSERT_TRUE(RunFolderJob(Registry(), target, root.string(), false, progress, counts));
    EXPECT_EQ(counts.Folders, 1);
    // .hidden.ico, .secret, a.ico, notes.txt, pic.png, sub: the link and the pipe are not counted.
    EXPECT_EQ(counts.Files, 6);
    // Only a.ico and .hidden.ico are read, because sub is counted as an entry but not entered.
    EXPECT_EQ(counts.Icons, 2);
    EXPECT_EQ(target.Count(), 2);
}

TEST(FolderJob, RecursionEntersSubFoldersButNotHiddenOnesOrLinks) {
    fs::path root = MakeTree("deep");
    TQvIconList target;
    CountingProgress progress;
    TSearchCounts counts;
    ASSERT_TRUE(RunFolderJob(Registry(), target, root.string(), true, progress, counts));
    EXPECT_EQ(counts.Folders, 3); // root, sub, sub/deeper
    EXPECT_EQ(counts.Icons, 4);   // a, .hidden, b, c; not .secret/d
    std::vector<std::string> names;
    for (int i = 0; i < target.Count(); ++i)
        names.push_back(target.Items(i).Name());
    // Names carry no extension and must come in exactly this order, so any change to how entries
    // are ordered fails here.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "b", "c"}));
    EXPECT_TRUE(progress.Failures.empty());
}

TEST(FolderJob, AFolderThatCannotBeSearchedIsReported) {
    fs::path root = MakeTree("failing");
    struct Case {
        std::string Folder;
        std::string Failure;
    };
    // Both a path that does not exist and a file given as the folder must reach FolderFailed as
    // the path, a colon and the system's error text.
    const Case cases[] = {
        {(root / "missing").string(), (root / "missing").string() + ": No such file or directory"},
        {(root / "a.ico").string(), (root / "a.ico").string() + ": Not a directory"},
    };
    for (const Case& c : cases) {
        TQvIconList target;
        CountingProgress progress;
        TSearchCounts counts;
        // A folder that fails to open is reported, not treated as a cancel, so the job still
        // returns true.
        EXPECT_TRUE(RunFolderJob(Registry(), target, c.Folder, true, progress, counts));
        EXPECT_EQ(progress.Failures, std::vector<std::string>{c.Failure});
        EXPECT_EQ(counts.Folders, 1); // the window shows the folder counted, as before
        EXPECT_EQ(target.Count(), 0);
    }
}

TEST(FolderJob, AnUnreadableSubFolderIsReportedAndTheRestIsSearched) {
    // Permission bits do not stop root from reading a folder, so the failure could not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    fs::path root = MakeTree("locked");
    // With no permissions, sub cannot be listed, which gives the permission error the test
    // expects.
    fs::permissions(root / "sub", fs::perms::none);
    TQvIconList target;
    CountingProgress progress;
    TSearchCounts counts;
    EXPECT_TRUE(RunFolderJob(Registry(), target, root.string(), true, progress, counts));
    // Permissions are put back before any check so that a later MakeTree("locked") can remove the
    // tree.
    fs::permissions(root / "sub", fs::perms::owner_all);
    EXPECT_EQ(progress.Failures, std::vector<std::string>{(root / "sub").string() + ": Permission denied"});
    EXPECT_EQ(counts.Icons, 2); // a and .hidden
}

TEST(FolderJob, CancelStopsAtTheNextEntryAndKeepsWhatWasFound) {
    fs::path root = MakeTree("cancel");
    TQvIconList target;
    CountingProgress progress;
    progress.CancelAfter = 3; // after .hidden.ico, .secret and a.ico
    TSearchCounts counts;
    // A cancelled job returns false but keeps its counts and list: three steps ran, and the two
    // icons among them stay in target.
    EXPECT_FALSE(RunFolderJob(Registry(), target, root.string(), true, progress, counts));
    EXPECT_EQ(counts.Files, 3);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(counts.Icons, 2);
}

TEST(FileListJob, ImportsEveryFileAndSkipsDamagedOnes) {
    fs::path root = MakeTree("list");
    // The damaged file is counted in Files but adds nothing to Icons or target, and the job still
    // returns true.
    std::ofstream(root / "broken.ico") << "garbage";
    TQvIconList target;
    CountingProgress progress;
    TSearchCounts counts;
    std::vector<std::string> files = {(root / "a.ico").string(), (root / "broken.ico").string(),
                                      (root / "sub" / "b.ico").string()};
    ASSERT_TRUE(RunFileListJob(Registry(), target, files, progress, counts));
    EXPECT_EQ(counts.Files, 3);
    EXPECT_EQ(counts.Icons, 2);
    EXPECT_EQ(target.Count(), 2);
}
