// Text that vellorin-cli prints: names and paths with their control characters escaped, so that
// nothing read from a file can move the cursor, ring the bell or break a one-line-per-icon
// listing; and messages that name their file and the system's reason.
#pragma once

#include <string>
#include <string_view>

namespace vellorin::cli {

// The text with C0 controls, DEL and C1 controls escaped: \t, \n, \r, \xHH for the other
// single bytes, \u0080 to \u009F for the C1 controls. Other bytes pass unchanged.
std::string EscapeControls(std::string_view text);

// A stored icon name as the program shows it (UTF-8 when valid, else Windows-1252), escaped.
std::string PrintableName(const std::string& storedName);

// "FILE: message", unless the message already names the file; the file is escaped.
std::string AboutFile(const std::string& file, const std::string& message);

// The message with " (reason)" added, unless the reason is empty or already in the message.
std::string WithReason(const std::string& message, const std::string& reason);

// "1 icon", "2 icons": a count with its noun, plural when it is not 1.
std::string Counted(std::size_t count, const std::string& noun);

} // namespace vellorin::cli
