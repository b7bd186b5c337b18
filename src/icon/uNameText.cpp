// Conversions between stored icon names (Windows-1252 or UTF-8 bytes) and UTF-8 text.
#include "icon/uNameText.h"

#include <array>
#include <cstdint>

namespace vellorin {

namespace {
// Code points of the bytes 0x80..0x9F in Windows-1252; the five unassigned bytes map to the
// C1 control of the same value, as the platform's own conversion does.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252ToCodePoint(std::uint8_t b) {
    return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char32_t(b);
}

// The Windows-1252 byte of a code point, or -1 when it has none.
int CodePointToCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c) return int(0x80 + i);
    return -1;
}

} // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, char32_t* cp) {
    const auto b0 = std::uint8_t(s[i]);
    std::size_t len;
    char32_t c, min;
    if (b0 < 0x80) {
        if (cp) *cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (len > s.size() - i) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = std::uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    if (cp) *cp = c;
    return len;
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Utf8SequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string NameToUtf8(std::string_view name) {
    if (IsValidUtf8(name)) return std::string(name);
    std::string out;
    out.reserve(name.size() * 2);
    for (char ch : name)
        AppendUtf8(out, Cp1252ToCodePoint(std::uint8_t(ch)));
    return out;
}

std::string NameFromUtf8(std::string_view text) {
    if (!IsValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        i += Utf8SequenceLength(text, i, &c);
        const int b = CodePointToCp1252(c);
        if (b < 0) return std::string(text);
        out += char(b);
    }
    // Windows-1252 bytes that happen to form valid UTF-8 would be shown as other text; such a
    // name keeps its UTF-8 form.
    if (out != text && IsValidUtf8(out)) return std::string(text);
    return out;
}

std::string CutName(std::string_view name, std::size_t maxBytes) {
    if (name.size() <= maxBytes) return std::string(name);
    if (!IsValidUtf8(name)) return std::string(name.substr(0, maxBytes));
    std::size_t end = maxBytes;
    while (end > 0 && (std::uint8_t(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

} // namespace vellorin
