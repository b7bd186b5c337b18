/*
 * Turns a comma-separated list of 1-based icon numbers and ranges into 0-based indexes, checking
 * each part against the icon count. It stops at the first bad part, leaving its message in
 * `error`.
 */
#include "cli/IconSelection.h"

#include <charconv>

namespace vellorin::cli {

namespace {

// Succeeds only when from_chars uses up the whole string, so an empty string, "3a", " 3" and a
// value beyond int's range all fail.
bool ParseNumber(const std::string& s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

std::optional<std::vector<int>> ParseIconSelection(const std::string& text, int count, std::string& error) {
    std::vector<int> out;
    std::size_t start = 0;
    // Empty text still gives one empty part, which fails, so "" is reported as malformed rather
    // than selecting nothing; likewise "1," fails on its empty last part.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int first = 0, last = 0;
        // With a dash the part is "first-last", e.g. "3-5" pushes 2, 3, 4; without one, first and
        // last are the same number.
        std::size_t dash = part.find('-');
        bool ok = dash == std::string::npos
                      ? ParseNumber(part, first) && (last = first, true)
                      : ParseNumber(part.substr(0, dash), first) && ParseNumber(part.substr(dash + 1), last);
        // Rejects zero, negative numbers and reversed ranges such as "5-3"; "4-4" is accepted.
        if (!ok || first < 1 || last < first) {
            error = "'" + part + "' is not an icon number or range";
            return std::nullopt;
        }
        if (last > count) {
            error = "icon " + std::to_string(last) + " does not exist (the library has " +
                    std::to_string(count) + " icons)";
            return std::nullopt;
        }
        // Repeats are kept and order is as written: "2,1-3" yields 1, 0, 1, 2.
        for (int i = first; i <= last; ++i)
            out.push_back(i - 1);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

} // namespace vellorin::cli
