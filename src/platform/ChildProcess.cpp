// Process start through posix_spawn (no shell ever reads the command) and polling with waitpid.
#include "platform/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vellorin {

namespace {

// Children whose owner stopped waiting for them (the user aborted the wait): collected whenever a
// process is started or polled, so an editor that ends later leaves no zombie behind.
std::mutex abandonedLock;
std::vector<pid_t> abandoned;

void ReapAbandoned() {
    std::lock_guard<std::mutex> hold(abandonedLock);
    std::erase_if(abandoned, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

} // namespace

TChildProcess::~TChildProcess() {
    if (pid_ > 0 && !Finished()) {
        std::lock_guard<std::mutex> hold(abandonedLock);
        abandoned.push_back(pid_);
    }
}

bool TChildProcess::Start(const std::vector<std::string>& arguments, std::string& error) {
    ReapAbandoned();
    if (pid_ > 0) {
        error = "A program is already running";
        return false;
    }
    if (arguments.empty() || arguments[0].empty()) {
        error = std::strerror(ENOENT);
        return false;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Our open files and sockets are not the program's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::strerror(rc);
        return false;
    }
    pid_ = pid;
    finished_ = false;
    exitCode_ = -1;
    return true;
}

bool TChildProcess::Finished() {
    ReapAbandoned();
    if (pid_ <= 0 || finished_) return finished_;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        finished_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (r < 0 && errno != EINTR) {
        finished_ = true; // someone else reaped it; it has ended all the same
    }
    return finished_;
}

} // namespace vellorin
