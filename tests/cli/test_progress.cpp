// The progress line of long commands: drawn on a terminal, absent from pipes and with --quiet.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/CliFixtures.h"
#include "cli/CliRunner.h"

using fixtures::TempDir;

namespace {

// Runs vellorin-cli with its standard output and error on a pseudo-terminal; gives what the
// terminal received and the exit status.
std::pair<std::string, int> RunOnTerminal(const std::vector<std::string>& args) {
    // The program's full path is both what execv runs and argv[0], so the child sees the same name
    // it was started with.
    const std::string exe = std::string(VELLORIN_BIN_DIR) + "/vellorin-cli";
    // execv takes char* const[], hence the const_cast; execv does not write through these
    // pointers, and the strings stay alive until the exec.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs a null pointer to mark the end of argv.
    argv.push_back(nullptr);
    int master = -1;
    // forkpty connects the child's standard input, output and error to a new pseudo-terminal, so
    // the CLI sees a terminal; the parent reads everything the child writes through `master`.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execv(exe.c_str(), argv.data());
        // Reached only if execv failed; _Exit leaves without running the test process's exit
        // handlers in the child, and 127 marks the failed start.
        std::_Exit(127);
    }
    std::string seen;
    char buf[4096];
    // The terminal is drained before waitpid so that a child writing more than the terminal buffer
    // holds cannot block forever.
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break; // EIO once the child has closed the terminal
        seen.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    // A run ended by a signal yields -1, which never equals an expected exit code.
    return {seen, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Carriage return followed by the ANSI erase-to-end-of-line sequence; its presence shows the
// progress line was redrawn in place.
constexpr const char* kRedraw = "\r\033[K";

TEST(Progress, BuildShowsTheSearchOnATerminalOnly) {
    TempDir dir;
    std::filesystem::create_directories(dir / "tree/sub");
    fixtures::Library(dir, "tree/a.icl", {"One", "Two"});
    fixtures::Library(dir, "tree/sub/b.icl", {"Three"});

    auto [terminal, status] = RunOnTerminal({"build", "-o", dir / "out.icl", "-r", dir / "tree"});
    EXPECT_EQ(status, 0) << terminal;
    EXPECT_NE(terminal.find(kRedraw), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("searched"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("3 icons, 6 images written"), std::string::npos) << terminal;

    // Off a terminal the error stream must stay fully empty, so no progress text goes there
    // either.
    const CliResult piped = RunCli({"build", "-o", dir / "piped.icl", "-r", dir / "tree"});
    EXPECT_EQ(piped.Status, 0);
    EXPECT_EQ(piped.Err, "");

    // With --quiet on a real terminal the redraw must be absent; the exit status is still checked.
    auto [quiet, quietStatus] =
        RunOnTerminal({"build", "--quiet", "-o", dir / "quiet.icl", "-r", dir / "tree"});
    EXPECT_EQ(quietStatus, 0);
    EXPECT_EQ(quiet.find(kRedraw), std::string::npos) << quiet;
}

TEST(Progress, ExportShowsProgressAndMakesItsFolder) {
    TempDir dir;
    const std::string lib = fixtures::Library(dir, "lib.icl", {"A", "B", "C"});
    // Neither `new` nor `new/folder` exists yet, so export must create both levels.
    auto [terminal, status] = RunOnTerminal({"export", "--as", "ico", "-o", dir / "new/folder", lib});
    EXPECT_EQ(status, 0) << terminal;
    EXPECT_NE(terminal.find(kRedraw), std::string::npos) << terminal;
    EXPECT_TRUE(std::filesystem::exists(dir / "new/folder/A.ico"));

    // Exporting into the same folder again finds A.ico already there; the test expects the new
    // file as A_1.ico.
    const CliResult piped = RunCli({"export", "--as", "ico", "-o", dir / "new/folder", lib});
    EXPECT_EQ(piped.Status, 0);
    EXPECT_EQ(piped.Err, "");
    EXPECT_TRUE(std::filesystem::exists(dir / "new/folder/A_1.ico"));
}

TEST(Progress, DedupeAndHtmlTakeQuiet) {
    TempDir dir;
    const std::string lib = fixtures::Library(dir, "lib.icl", {"A", "=B"});
    std::filesystem::create_directories(dir / "web");
    // Each command runs quietly on a terminal, and args[0] labels a failure with the command's
    // name.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"dedupe", "--quiet", "-o", dir / "d.icl", lib},
             {"html", "--quiet", "-o", dir / "web", "--format", "png", lib}}) {
        auto [terminal, status] = RunOnTerminal(args);
        EXPECT_EQ(status, 0) << args[0] << ": " << terminal;
        EXPECT_EQ(terminal.find(kRedraw), std::string::npos) << args[0] << ": " << terminal;
    }
    // Without --quiet, dedupe does draw progress, so the quiet check above cannot pass merely
    // because dedupe never draws.
    auto [terminal, status] = RunOnTerminal({"dedupe", "-o", dir / "e.icl", lib});
    EXPECT_EQ(status, 0);
    EXPECT_NE(terminal.find(kRedraw), std::string::npos) << terminal;
}

} // namespace
