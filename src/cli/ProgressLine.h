// The one updating line that long commands write on standard error while they work: only when
// standard error is a terminal (a pipe or a log file gets nothing extra) and not with --quiet.
#pragma once

#include <chrono>
#include <string>

namespace vellorin::cli {

class TProgressLine {
  public:
    // `quiet` (the --quiet option) silences the line even on a terminal.
    explicit TProgressLine(bool quiet);
    ~TProgressLine(); // clears the line: what stays on the terminal is the command's own output
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Redraws the line with `text` (escaped, cut to the terminal's width), at most ten times a
    // second unless `force` is set (the last state of a phase should always be seen).
    void Show(const std::string& text, bool force = false);
    // "[ 42%] text" for `done` of `total`.
    void ShowPercent(long long done, long long total, const std::string& text);
    // Clears the line, so that a message printed next does not run into it.
    void Clear();

  private:
    bool shown_;
    bool drawn_ = false;
    int width_ = 80;
    std::chrono::steady_clock::time_point last_{};
};

// True when the argument is --quiet or -q, the option every long command takes.
inline bool IsQuietOption(const std::string& arg) {
    return arg == "--quiet" || arg == "-q";
}

} // namespace vellorin::cli
