// Escaping for the generated pages.
#include "html/uHTMLText.h"

#include <cstdint>

#include <sys/stat.h>

#include "icon/uNameText.h"

namespace vellorin {

namespace {

// Decodes one character of well-formed UTF-8 at text[i] and moves i past it.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // The lead byte's high bits tell how many continuation bytes follow, and only the lead byte's
    // payload bits are kept.
    const auto b0 = static_cast<std::uint8_t>(text[i++]);
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3 ? (b0 & 0x07) : extra == 2 ? (b0 & 0x0F) : extra == 1 ? (b0 & 0x1F) : b0;
    // Each continuation byte adds 6 bits. For example "é" as C3 A9: C3 gives 0x03, then (0x03 <<
    // 6) | 0x29 = 0xE9, which HtmlText writes as "&#233;". Reading stops at the end of the text.
    for (; extra > 0 && i < text.size(); --extra)
        c = (c << 6) | (static_cast<std::uint8_t>(text[i++]) & 0x3F);
    return c;
}

} // namespace

std::string HtmlText(std::string_view bytes) {
    // Decoding works on the UTF-8 form of the name, so HtmlText decodes even Windows-1252 input as
    // UTF-8.
    const std::string utf8 = NameToUtf8(bytes);
    std::string out;
    out.reserve(utf8.size() + 16);
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, i);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (c < 0x80)
                out += static_cast<char>(c);
            else
                out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
        }
    }
    return out;
}

std::string UrlFileName(std::string_view fileName) {
    return PercentEncodePath(fileName, false);
}

// lstat does not follow links, so a dangling symbolic link also counts as an existing name.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace vellorin
