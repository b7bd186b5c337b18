// Whole-file reads (files that are no regular files, files changing while read) and atomic saves
// (through symbolic links, keeping owner, group and mode, cleaning up after a signal).
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/TempDir.h"
#include "platform/FileSource.h"
#include "platform/Files.h"
#include "platform/TempFiles.h"

using namespace vellorin;
namespace fs = std::filesystem;

namespace {

using fixtures::TempDir;

// Names in the folder, sorted, for "nothing else was left behind".
std::vector<std::string> NamesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

bool Save(const std::string& target, const std::string& text) {
    return WriteFileAtomically(target,
                               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A read that blocks would hang the test run; this ends it with a failure instead.
class HangGuard {
  public:
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
};

// What the before-read hook does to the file being read.
enum class TChange { Shrink, Grow, Rewrite };
TChange g_change = TChange::Shrink;

void ChangeFile(const std::string& path) {
    switch (g_change) {
    case TChange::Shrink:
        ASSERT_EQ(::truncate(path.c_str(), 10), 0);
        break;
    case TChange::Grow:
        std::ofstream(path, std::ios::binary | std::ios::app) << "more";
        break;
    case TChange::Rewrite: { // same size, new bytes, a later modification time
        struct stat st {};
        ::stat(path.c_str(), &st);
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << "XY";
        const struct timespec later[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
        ::utimensat(AT_FDCWD, path.c_str(), later, 0);
        break;
    }
    }
}

class HookInstalled {
  public:
    explicit HookInstalled(TChange change) {
        g_change = change;
        SetBeforeReadHook(ChangeFile);
    }
    ~HookInstalled() { SetBeforeReadHook(nullptr); }
};

} // namespace

TEST(ReadFile, WholeFileAndEmptyFile) {
    TempDir dir;
    const std::string text(100000, 'q');
    Put(dir / "a.bin", text);
    Put(dir / "empty.bin", "");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(dir / "a.bin", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    ASSERT_TRUE(ReadFileBytes(dir / "empty.bin", bytes));
    EXPECT_TRUE(bytes.empty());
}

// Ranges read through tiny blocks, so that they fall inside one block, cross several, cross so
// many that they are read straight through, or leave the file.
TEST(FileSource, RangesMatchTheBytes) {
    TempDir dir;
    std::string text(1000, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 7 + i / 256);
    Put(dir / "a.bin", text);
    TFileSource file(/*blockSize=*/16, /*blockCount=*/4);
    ASSERT_TRUE(file.Open(dir / "a.bin"));
    EXPECT_EQ(file.Size(), 1000u);
    const struct {
        std::uint64_t Offset, Length;
        bool Inside;
    } cases[] = {{0, 16, true},    {3, 5, true},     {15, 2, true},    {10, 40, true},
                 {100, 500, true}, {0, 1000, true},  {990, 10, true},  {1000, 0, true},
                 {3, 5, true},     {990, 11, false}, {1001, 0, false}, {~0ull, 2, false}};
    for (const auto& c : cases) {
        std::span<const std::uint8_t> out;
        EXPECT_EQ(file.Read(c.Offset, c.Length, out), c.Inside) << c.Offset << "+" << c.Length;
        if (c.Inside) {
            EXPECT_EQ(std::string(out.begin(), out.end()), text.substr(c.Offset, c.Length)) << c.Offset;
        }
    }
    EXPECT_FALSE(file.Failed()); // leaving the file is the caller's error, not the file's
    EXPECT_TRUE(file.Finish());
}

struct ChangeCase {
    const char* Label;
    TChange Change;
};
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.Label;
}

class ReadWhileChanging : public ::testing::TestWithParam<ChangeCase> {};

// Another program rewriting the file between our open and our reads: an error, never a crash or
// a mixture of two versions.
TEST_P(ReadWhileChanging, IsRefusedWithTheReason) {
    TempDir dir;
    const std::string path = dir / "lib.bin";
    Put(path, std::string(64 * 1024, 'a'));
    HookInstalled hook(GetParam().Change);
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(ReadFileBytes(path, bytes, &error));
    EXPECT_EQ(error, "Cannot read file " + path + ": the file changed while it was read");
    EXPECT_TRUE(bytes.empty());

    Put(path, std::string(64 * 1024, 'a'));
    TFileSource file(4096, 4);
    ASSERT_TRUE(file.Open(path));
    for (std::uint64_t at = 0; at < file.Size(); at += 1000) {
        std::span<const std::uint8_t> out;
        file.Read(at, std::min<std::uint64_t>(1000, file.Size() - at), out);
    }
    const TReadOutcome outcome = file.Finish();
    EXPECT_EQ(outcome.Stage, TReadOutcome::ReadFailed);
    EXPECT_EQ(outcome.Reason, "the file changed while it was read");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadWhileChanging,
                         ::testing::Values(ChangeCase{"Shrinks", TChange::Shrink},
                                           ChangeCase{"Grows", TChange::Grow},
                                           ChangeCase{"RewrittenInPlace", TChange::Rewrite}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(ReadFile, WhatIsNoRegularFileIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const struct {
        std::string Path, Error;
    } cases[] = {
        {dir / "pipe", "Cannot open file " + (dir / "pipe") + ": not a regular file"},
        {"/dev/zero", "Cannot open file /dev/zero: not a regular file"},
        {dir / "folder", "Cannot open file " + (dir / "folder") + ": is a folder, not a file"},
        {dir / "missing", "Cannot open file " + (dir / "missing") + ": No such file or directory"},
    };
    HangGuard guard;
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(ReadFileBytes(c.Path, bytes, &error)) << c.Path;
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(TFileSource().Open(c.Path).Stage, TReadOutcome::OpenFailed) << c.Path;
    }
}

struct LinkCase {
    const char* Label;
    std::vector<std::pair<std::string, std::string>>
        Links;            // link name, what it points to ("/": in the folder)
    std::string Saved;    // the name saved to
    std::string Replaced; // the regular file that gets the bytes
    bool TargetExists;
};
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.Label;
}

class SaveThroughLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SaveThroughLink, ReplacesTheFileTheLinkLeadsToAndKeepsTheLink) {
    TempDir dir;
    const LinkCase& c = GetParam();
    fs::create_directory(dir / "real");
    if (c.TargetExists) Put(dir / c.Replaced, "old");
    auto pointsTo = [&](const std::string& to) {
        return to.starts_with('/') ? dir.Path().string() + to : to;
    };
    for (const auto& [link, to] : c.Links)
        fs::create_symlink(pointsTo(to), dir / link);
    ASSERT_TRUE(Save(dir / c.Saved, "new"));
    for (const auto& [link, to] : c.Links) {
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        EXPECT_EQ(fs::read_symlink(dir / link), pointsTo(to));
    }
    EXPECT_EQ(Slurp(dir / c.Replaced), "new");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.Replaced)));
    // Nothing beside the links and the file: no temporary left in either folder.
    std::size_t entries = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
        entries += e.is_symlink() || !e.is_directory();
    EXPECT_EQ(entries, c.Links.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveThroughLink,
    ::testing::Values(
        LinkCase{"Relative", {{"lib.icl", "real/lib.icl"}}, "lib.icl", "real/lib.icl", true},
        LinkCase{"Absolute", {{"lib.icl", "/real/lib.icl"}}, "lib.icl", "real/lib.icl", true},
        LinkCase{
            "ChainOfTwo", {{"a.icl", "b.icl"}, {"b.icl", "real/lib.icl"}}, "a.icl", "real/lib.icl", true},
        LinkCase{"ThroughALinkedFolder", {{"dir", "real"}}, "dir/lib.icl", "real/lib.icl", true},
        LinkCase{
            "DanglingCreatesTheTarget", {{"lib.icl", "real/lib.icl"}}, "lib.icl", "real/lib.icl", false}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(AtomicFile, LinksInALoopAreRefused) {
    TempDir dir;
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    TAtomicFile file(dir / "a");
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.SystemError(), std::strerror(ELOOP));
    EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"a", "b"}));
}

TEST(AtomicFile, ReplacedFileKeepsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    TempDir dir;
    const std::string path = dir / "theirs.icl";
    Put(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65533), 0);
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0); // set-group-ID too: the owner change must not drop it
    ASSERT_TRUE(Save(path, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65533u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(Slurp(path), "new");
}

TEST(AtomicFile, LongestFileNameCanBeSaved) {
    TempDir dir;
    const std::string path = dir / std::string(251, 'n') + ".icl"; // 255 bytes, the most a name holds
    ASSERT_TRUE(Save(path, "x"));
    EXPECT_EQ(Slurp(path), "x");
    EXPECT_EQ(NamesIn(dir).size(), 1u);
}

class SaveKilledBySignal : public ::testing::TestWithParam<int> {};

// A save in progress when the process is told to stop leaves no temporary file, and the process
// still ends by that signal.
TEST_P(SaveKilledBySignal, LeavesNoTemporaryFile) {
    TempDir dir;
    Put(dir / "lib.icl", "old");
    const int sig = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstallTempFileCleanup();
        TAtomicFile file(dir / "lib.icl");
        if (!file.Open() || !file.Write("half", 4) || NamesIn(dir).size() != 2) ::_exit(10);
        ::raise(sig);
        ::_exit(11); // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"lib.icl"});
    EXPECT_EQ(Slurp(dir / "lib.icl"), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, SaveKilledBySignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(TempFiles, IgnoredSignalStaysIgnored) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN); // as nohup leaves it
        InstallTempFileCleanup();
        ::raise(SIGHUP);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
