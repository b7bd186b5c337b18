// Starting another program without a shell and noticing its end without ever blocking, so that a
// window can keep running its event loop while it waits.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace vellorin {

class TChildProcess {
  public:
    TChildProcess() = default;
    // A child that is still running keeps running; it is reaped later, so it never lingers as a
    // zombie once it ends.
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts arguments[0] (a path, or a name looked up in PATH) with the arguments as they are:
    // each one reaches the program whole, whatever characters it holds. The program inherits
    // only standard input, output and error. False with the system's reason in `error`.
    bool Start(const std::vector<std::string>& arguments, std::string& error);
    // True once the program has ended; never waits.
    bool Finished();
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The exit status when it ended normally, else -1.
    int ExitCode() const { return exitCode_; }

  private:
    pid_t pid_ = -1;
    bool finished_ = false;
    int exitCode_ = -1;
};

} // namespace vellorin
