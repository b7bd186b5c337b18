// Private-profile INI documents: parsing, the name-matching rules, in-place edits, atomic saves.
#include "platform/IniFile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/Files.h"

namespace vellorin {

namespace {

// The byte-order mark, remembered in bom_ and written back by Text.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view TrimBlanks(std::string_view s) {
    // Newline is not a blank, because lines are already split on it.
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The section name of a header line ("[name]"), or false when the line is no header.
bool ParseHeader(std::string_view line, std::string_view& name) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    auto close = line.find(']');
    // The name runs to the first ']', or to the end of the line when there is none: "[abc" names
    // "abc", and "[a]x" names "a".
    if (close != std::string_view::npos) line = line.substr(0, close);
    name = TrimBlanks(line);
    return true;
}

// The key and value of a "key=value" line, or false for comments and lines without '='.
bool ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = TrimBlanks(line);
    // Lines starting with ';' are comments, and a line starting with '[' is a header even when it
    // holds '='.
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    auto eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = TrimBlanks(t.substr(0, eq));
    value = TrimBlanks(t.substr(eq + 1));
    return true;
}

// A profile value is one line and, as the C interface saw it, ends at the first zero byte.
std::string_view OneLine(std::string_view value) {
    // The explicit length 3 is needed, since a plain literal would end at its zero byte and drop
    // NUL from the set.
    auto stop = value.find_first_of(std::string_view("\r\n\0", 3));
    return stop == std::string_view::npos ? value : value.substr(0, stop);
}

} // namespace

// Only ASCII letters are folded; every other byte, including bytes of 0x80 and above, must match
// exactly.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool TIniFile::Load(std::string* error) {
    lines_.clear();
    crlf_ = false;
    bom_ = false;
    struct stat st {};
    // Only a missing file counts as empty. Any other stat error falls through to ReadFileBytes,
    // which reports the reason, and the document stays cleared on failure.
    if (::stat(fileName_.c_str(), &st) != 0 && errno == ENOENT) return true;
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ReadFileBytes(fileName_, bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

void TIniFile::LoadFromText(std::string_view text) {
    lines_.clear();
    bom_ = text.starts_with(kBom);
    if (bom_) text.remove_prefix(kBom.size());
    auto firstEnd = text.find('\n');
    // The line ending is chosen from the first line alone: if it ends in "\r\n", the whole file is
    // saved with CRLF. Text without any newline is saved with LF.
    crlf_ = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
    // A trailing newline adds no empty line, because the text is then empty and the loop stops:
    // "a\nb" gives two lines, "a\n" gives one.
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string TIniFile::Text() const {
    std::string out;
    if (bom_) out += kBom;
    const char* eol = crlf_ ? "\r\n" : "\n";
    // Every line gets an end of line, the last one included, so text loaded from "a" is saved as
    // "a\n".
    for (const auto& line : lines_) {
        out += line;
        out += eol;
    }
    return out;
}

bool TIniFile::Save(std::string* error) const {
    std::string text = Text();
    std::string why;
    if (!WriteFileAtomically(
            fileName_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

std::size_t TIniFile::FindSection(std::string_view section) const {
    section = TrimBlanks(section);
    // The first header matching the name wins; a later duplicate section is never read or edited.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (ParseHeader(lines_[i], name) && SameTextAscii(name, section)) return i;
    }
    return std::string::npos;
}

std::size_t TIniFile::FindKey(std::size_t header, std::string_view key) const {
    key = TrimBlanks(key);
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
        std::string_view name, k, v;
        // The search stops at the next header, so a key is looked up only inside its own section.
        if (ParseHeader(lines_[i], name)) break;
        if (ParseKeyLine(lines_[i], k, v) && SameTextAscii(k, key)) return i;
    }
    return std::string::npos;
}

std::size_t TIniFile::SectionInsertPoint(std::size_t header) const {
    std::size_t at = header + 1;
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
        std::string_view name;
        if (ParseHeader(lines_[i], name)) break;
        // Blank lines and comments that close a section stay after the new key.
        if (!TrimBlanks(lines_[i]).empty() && !TrimBlanks(lines_[i]).starts_with(';')) at = i + 1;
    }
    return at;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    // The default goes through the same one-line cut and kProfileValueMax limit as a found value.
    std::string_view value = defaultValue;
    std::size_t header = FindSection(section);
    if (header != std::string::npos) {
        std::size_t at = FindKey(header, key);
        std::string_view k;
        if (at != std::string::npos) ParseKeyLine(lines_[at], k, value);
    }
    value = OneLine(value);
    if (value.size() > kProfileValueMax) value = value.substr(0, kProfileValueMax);
    return std::string(value);
}

bool TIniFile::KeyExists(std::string_view section, std::string_view key) const {
    std::size_t header = FindSection(section);
    return header != std::string::npos && FindKey(header, key) != std::string::npos;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return FindSection(section) != std::string::npos;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // Trimming here makes the written header and key equal to what FindSection and FindKey compare
    // against.
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    value = OneLine(value);
    std::size_t header = FindSection(section);
    if (header == std::string::npos) {
        // Sections are set apart by a blank line, as the profile functions write them.
        if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::string(key) + "=" + std::string(value));
        return;
    }
    std::size_t at = FindKey(header, key);
    if (at != std::string::npos) {
        // Keep the key as the file spells it.
        std::string_view k, v;
        ParseKeyLine(lines_[at], k, v);
        // The rewritten line drops any spacing around '=' and anything after a line break in the
        // value.
        lines_[at] = std::string(k) + "=" + std::string(value);
        return;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(SectionInsertPoint(header)),
                  std::string(key) + "=" + std::string(value));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    std::size_t header = FindSection(section);
    if (header == std::string::npos) return;
    std::size_t at = FindKey(header, key);
    // Only the first matching line is removed; a duplicate key later in the section stays.
    if (at != std::string::npos) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
}

void TIniFile::EraseSection(std::string_view section) {
    std::size_t header = FindSection(section);
    if (header == std::string::npos) return;
    std::size_t end = header + 1;
    std::string_view name;
    while (end < lines_.size() && !ParseHeader(lines_[end], name))
        ++end;
    // Removes the header and every line up to the next header, including its blank lines and
    // comments.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& fileName) {
    TIniFile ini(fileName);
    // A failed load is ignored here: an unreadable file behaves as empty, so the default is
    // returned.
    ini.Load();
    return ini.ReadString(section, key, defaultValue);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& fileName, std::string* error) {
    TIniFile ini(fileName);
    // Rewriting a file we could not read would throw its other settings away.
    if (!ini.Load(error)) return false;
    ini.WriteString(section, key, value);
    return ini.Save(error);
}

std::optional<std::int32_t> ParseSettingInteger(std::string_view text) {
    std::size_t i = 0;
    // Leading spaces and tabs are skipped, but trailing characters of any kind make the text
    // invalid.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string_view rest = text.substr(i);
    bool hex = false;
    if (rest.starts_with('$')) {
        hex = true;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = true;
        rest.remove_prefix(2);
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is not a number.
    if (rest.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : rest) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps v within 32 bits, so the uint64 never overflows and
        // longer values are rejected.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (hex) {
        // Hexadecimal text gives the 32 bits as they stand: $FFFFFFFF is -1.
        auto bits = static_cast<std::uint32_t>(v);
        // A sign on hexadecimal text negates the 32 bits: "-$1" becomes 0xFFFFFFFF, which is
        // returned as -1.
        if (negative) bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    // The decimal range is uneven so that -2147483648 is accepted, and negating through int64
    // keeps that case from overflowing.
    if (negative ? v > 2147483648ull : v > 2147483647ull) return std::nullopt;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
}

} // namespace vellorin
