/*
 * Escapes control characters in text read as UTF-8 and builds the messages of the command-line
 * tool around files, reasons and counts. EscapeControls walks the text one UTF-8 sequence at a
 * time and asks EscapeOf about each character, while a byte that starts no sequence passes
 * untouched.
 */
#include "cli/CliText.h"

#include <cstdio>

#include "icon/uNameText.h"

namespace vellorin::cli {

namespace {

// How a control character is printed; empty for every other character.
std::string EscapeOf(char32_t c) {
    switch (c) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default:
        break;
    }
    char buf[8] = "";
    if (c < 0x20 || c == 0x7F)
        std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(c));
    else if (c >= 0x80 && c <= 0x9F)
        std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
    return buf;
}

} // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = Utf8SequenceLength(text, i, &c);
        if (n == 0) { // a byte of another encoding (a file name, say): shown as it is
            out += text[i++];
            continue;
        }
        const std::string escape = EscapeOf(c);
        out += escape.empty() ? text.substr(i, n) : std::string_view(escape);
        i += n;
    }
    return out;
}

std::string PrintableName(const std::string& storedName) {
    return EscapeControls(NameToUtf8(storedName));
}

std::string AboutFile(const std::string& file, const std::string& message) {
    // A message that already contains the file name would otherwise print it twice; an empty file
    // name always gets the prefix.
    if (!file.empty() && message.find(file) != std::string::npos) return EscapeControls(message);
    return EscapeControls(file + ": " + message);
}

std::string WithReason(const std::string& message, const std::string& reason) {
    if (reason.empty() || message.find(reason) != std::string::npos) return message;
    return message + " (" + reason + ")";
}

std::string Counted(std::size_t count, const std::string& noun) {
    // Only exactly 1 is singular, so 0 gives "0 icons".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace vellorin::cli
