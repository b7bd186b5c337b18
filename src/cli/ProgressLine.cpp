// The terminal progress line: carriage return, the text, and "erase to the end of the line".
#include "cli/ProgressLine.h"

#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/CliText.h"

namespace vellorin::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Cuts the text to `width` columns, counting one column per UTF-8 character.
std::string FitToWidth(const std::string& text, int width) {
    int columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue; // continuation byte
        if (++columns > width) return text.substr(0, i);
    }
    return text;
}

} // namespace

TProgressLine::TProgressLine(bool quiet) : shown_(!quiet && ::isatty(STDERR_FILENO) == 1) {
    winsize size{};
    if (shown_ && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) width_ = size.ws_col;
}

TProgressLine::~TProgressLine() {
    Clear();
}

void TProgressLine::Show(const std::string& text, bool force) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - last_ < kRedrawInterval) return;
    last_ = now;
    drawn_ = true;
    // One column is left free: a line that fills the terminal would wrap on some of them.
    std::fprintf(stderr, "\r\033[K%s", FitToWidth(EscapeControls(text), width_ - 1).c_str());
    std::fflush(stderr);
}

void TProgressLine::ShowPercent(long long done, long long total, const std::string& text) {
    if (!shown_) return;
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "[%3d%%] ", percent);
    Show(prefix + text, done >= total);
}

void TProgressLine::Clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

} // namespace vellorin::cli
