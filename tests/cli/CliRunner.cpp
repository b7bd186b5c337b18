/*
 * Runs the built vellorin-cli directly through posix_spawn, with no shell, passing `args` as its
 * argv after the executable path. stdin comes from /dev/null, and stdout and stderr go to two
 * mkstemp files. The runner waits for the child, rewinds and reads both files back into the
 * result, then closes and unlinks them. When the spawn itself fails, Status keeps its initial -1
 * and the outputs hold whatever the files contain.
 */
#include "cli/CliRunner.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Slurp(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    // Reads until end of file; a read error ends the loop with what was read so far.
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<size_t>(n));
    return s;
}

} // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd) {
    std::string exe = std::string(VELLORIN_BIN_DIR) + "/vellorin-cli";
    // posix_spawn takes non-const char pointers. The strings in `exe` and `args` outlive the call.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // stdout and stderr go to temporary files, so a chatty command cannot fill a pipe and stall.
    char outName[] = "/tmp/vellorin-cli-out-XXXXXX";
    char errName[] = "/tmp/vellorin-cli-err-XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    // A command that reads input sees end of file at once instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    CliResult r;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A signal death is reported the way shells do: SIGKILL (9) gives 137.
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The child advanced the shared offsets to the end, so reading without rewinding would return
    // nothing.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    r.Out = Slurp(outFd);
    r.Err = Slurp(errFd);
    close(outFd);
    close(errFd);
    unlink(outName);
    unlink(errName);
    return r;
}
