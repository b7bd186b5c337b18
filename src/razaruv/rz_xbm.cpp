// X BitMap: the C-source text form (X11 char arrays and X10 short arrays); writing 1-bit images.
// A set bit is the foreground (black); the lowest bit of each byte is the leftmost pixel, which
// is the library's own in-byte order.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rz_codec2.h"

namespace razaruv::c2 {
namespace {

// Finds "#define <anything>_<suffix> <number>" and returns the number, or -1.
long DefineValue(const std::string& text, const char* suffix) {
    // Each #define is checked in turn; a name that does not match moves the search on past it.
    std::size_t pos = 0;
    while ((pos = text.find("#define", pos)) != std::string::npos) {
        pos += 7;
        std::size_t nameStart = text.find_first_not_of(" \t", pos);
        if (nameStart == std::string::npos) return -1;
        std::size_t nameEnd = text.find_first_of(" \t\r\n", nameStart);
        if (nameEnd == std::string::npos) return -1;
        std::string name = text.substr(nameStart, nameEnd - nameStart);
        std::string want = std::string("_") + suffix;
        // A name matches when it is the suffix itself or ends in an underscore followed by the
        // suffix. With suffix width, both foo_width and width match, but foowidth does not.
        bool match = name == suffix || (name.size() > want.size() &&
                                        name.compare(name.size() - want.size(), want.size(), want) == 0);
        if (!match) continue;
        std::size_t v = text.find_first_not_of(" \t", nameEnd);
        // The first matching name decides: a value that does not start with a digit ends the
        // search rather than trying later defines.
        if (v == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[v]))) return -1;
        long n = 0;
        while (v < text.size() && std::isdigit(static_cast<unsigned char>(text[v]))) {
            n = n * 10 + (text[v++] - '0');
            // Values above 1000000 are refused, which also keeps n from overflowing.
            if (n > 1000000) return -1;
        }
        return n;
    }
    return -1;
}

int LoadXbm(LPINFOSTR info, std::span<const std::uint8_t> data) {
    const std::string text(data.begin(), data.end());
    long width = DefineValue(text, "width"), height = DefineValue(text, "height");
    std::size_t brace = text.find('{');
    if (width < 0 || height < 0 || brace == std::string::npos) {
        // Text without any #define is not taken for an XBM; text with defines but no sizes or
        // array is treated as damaged.
        return text.find("#define") == std::string::npos ? ER_NONIMAGE : ER_BADIMAGE;
    }
    if (!DimensionsAcceptable(std::uint32_t(width), std::uint32_t(height))) return ER_BADIMAGE;
    // X10 bitmaps hold 16-bit words.
    const std::string decl = text.substr(0, brace);
    // Only the text before the opening brace is searched, so data inside the array cannot change
    // the unit size.
    const std::uint32_t unitBits = decl.find("short") != std::string::npos ? 16 : 8;
    // Rows are padded to whole units: width 10 in bytes takes 2 units, with the last 6 bits
    // unused.
    const std::uint32_t unitsPerRow = (std::uint32_t(width) + unitBits - 1) / unitBits;
    // Each value takes at least two characters ("0," at the shortest).
    if (std::uint64_t(unitsPerRow) * std::uint64_t(height) > (text.size() - brace) / 2) return ER_BADIMAGE;
    int rc = StartImage(info, std::uint32_t(width), std::uint32_t(height), 1);
    if (rc != ER_SUCCESS) return rc;
    info->pal_count = 2;
    // Index 0 is the white background and index 1 the black foreground, so set bits can be stored
    // as they come.
    info->palette[0] = PALITEM{255, 255, 255, 0};
    info->palette[1] = PALITEM{0, 0, 0, 0};

    std::size_t pos = brace + 1;
    auto nextValue = [&](std::uint32_t& v) -> bool {
        while (pos < text.size() && (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == ','))
            ++pos;
        if (pos >= text.size() || text[pos] == '}') return false;
        const char* start = text.c_str() + pos;
        char* end = nullptr;
        // Base 0 lets strtoul take hex (0x), octal (leading 0) and decimal values. Anything above
        // 16 bits fails the load.
        unsigned long n = std::strtoul(start, &end, 0);
        if (end == start || n > 0xFFFF) return false;
        pos += std::size_t(end - start);
        v = static_cast<std::uint32_t>(n);
        return true;
    };
    for (std::uint32_t y = 0; y < std::uint32_t(height); ++y) {
        std::uint8_t* row = Row(info, y);
        for (std::uint32_t u = 0; u < unitsPerRow; ++u) {
            std::uint32_t v;
            if (!nextValue(v)) return ER_BADIMAGE;
            // Bit b of a unit is pixel u × unitBits + b, lowest bit leftmost, so 0x05 as the first
            // byte sets pixels 0 and 2. Bits past the width are padding and are dropped.
            for (std::uint32_t b = 0; b < unitBits; ++b) {
                std::uint32_t x = u * unitBits + b;
                if (x < std::uint32_t(width)) SetBit(row, x, (v >> b) & 1);
            }
        }
    }
    // The closing brace proves the last value was read whole.
    while (pos < text.size() && (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == ','))
        ++pos;
    return pos < text.size() && text[pos] == '}' ? ER_SUCCESS : ER_BADIMAGE;
}

// The identifier for the file's declarations, from its base name.
std::string BaseName(const char* filename) {
    std::string s = filename ? filename : "";
    std::size_t slash = s.find_last_of('/');
    if (slash != std::string::npos) s = s.substr(slash + 1);
    // The name is cut at its first dot, so a.b.xbm gives a.
    std::size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    std::string id;
    for (char c : s)
        id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // An identifier may not begin with a digit or be empty, so 9x becomes image9x and an empty
    // name becomes image.
    if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "image" + id;
    return id;
}

int SaveXbm(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    const std::string id = BaseName(filename);
    vellorin::ByteWriter out;
    out.text("#define " + id + "_width " + std::to_string(w) + "\n#define " + id + "_height " +
             std::to_string(h) + "\nstatic char " + id + "_bits[] = {\n");
    // Output is always the X11 char form: one byte per eight pixels, with rows padded to whole
    // bytes.
    const std::uint32_t perRow = (w + 7) / 8;
    std::uint64_t count = 0, total = std::uint64_t(perRow) * h;
    char hex[8];
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t b = 0; b < perRow; ++b) {
            std::uint32_t v = 0;
            for (std::uint32_t k = 0; k < 8 && b * 8 + k < w; ++k)
                if (IsDark(PixelColour(info, b * 8 + k, y))) v |= 1u << k;
            std::snprintf(hex, sizeof hex, "0x%02x", v);
            // Values go twelve to a line, and the first value of each line is indented three
            // spaces.
            out.text(count % 12 == 0 ? "   " : " ");
            out.text(hex);
            ++count;
            // The last value closes the array; otherwise each twelfth value ends its line.
            out.text(count == total ? " };\n" : count % 12 == 0 ? ",\n" : ",");
        }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

// LoadSingleImageFile is handed LoadXbm as the parser for the file's bytes.
int xbm_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadXbm);
}

// The save options are not used.
int xbm_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SaveXbm(filename, info);
}

} // extern "C"
