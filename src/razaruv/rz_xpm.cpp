// X PixMap (XPM3): reading any number of characters per pixel, colours given as #hex, grey
// levels or names, "None" as the transparent colour; writing 1-, 4- and 8-bit images.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "rz_codec2.h"

namespace razaruv::c2 {
namespace {

// The string literals of the C source, in order; comments skipped.
std::vector<std::string> Strings(std::span<const std::uint8_t> d) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < d.size()) {
        if (d[i] == '/' && i + 1 < d.size() && d[i + 1] == '*') {
            i += 2;
            while (i + 1 < d.size() && !(d[i] == '*' && d[i + 1] == '/'))
                ++i;
            i += 2;
        } else if (d[i] == '"') {
            std::string s;
            ++i;
            while (i < d.size() && d[i] != '"') {
                // A backslash keeps the next byte as it is, with no escape translation, so a
                // backslash before a quote yields the quote without ending the string.
                if (d[i] == '\\' && i + 1 < d.size()) ++i;
                s += char(d[i++]);
            }
            if (i >= d.size()) break; // an unterminated string is dropped
            ++i;
            out.push_back(std::move(s));
        } else {
            ++i;
        }
    }
    return out;
}

struct Named {
    const char* name;
    std::uint8_t r, g, b;
};
// The colour names met in icon-sized pixmaps.
const Named kNames[] = {
    {"black", 0, 0, 0},           {"white", 255, 255, 255},     {"red", 255, 0, 0},
    {"green", 0, 255, 0},         {"blue", 0, 0, 255},          {"yellow", 255, 255, 0},
    {"cyan", 0, 255, 255},        {"magenta", 255, 0, 255},     {"gray", 190, 190, 190},
    {"grey", 190, 190, 190},      {"darkgray", 169, 169, 169},  {"darkgrey", 169, 169, 169},
    {"lightgray", 211, 211, 211}, {"lightgrey", 211, 211, 211}, {"orange", 255, 165, 0},
    {"brown", 165, 42, 42},       {"purple", 160, 32, 240},     {"pink", 255, 192, 203},
    {"navy", 0, 0, 128},          {"maroon", 176, 48, 96},      {"darkred", 139, 0, 0},
    {"darkgreen", 0, 100, 0},     {"darkblue", 0, 0, 139},      {"gold", 255, 215, 0},
    {"silver", 192, 192, 192},    {"olive", 128, 128, 0},       {"teal", 0, 128, 128},
    {"violet", 238, 130, 238},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses a colour value; false for "None".
bool ParseColour(const std::string& v, Rgba& c) {
    // Spaces are dropped and case folded before any test, so "Dark Gray" matches darkgray and
    // "NONE" means transparent.
    std::string lower;
    for (char ch : v)
        if (ch != ' ') lower += char(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "none") return false;
    // Every opaque result starts as black, which is what a malformed hex value or an unknown name
    // leaves.
    c = Rgba{0, 0, 0, 255};
    if (!lower.empty() && lower[0] == '#') {
        std::string hex = lower.substr(1);
        // n is the number of digits per channel: "#f00" gives 1 and "#ff0000" gives 2; a digit
        // count not divisible by 3, or above 12, keeps black.
        std::size_t n = hex.size() / 3;
        if (n == 0 || n > 4 || hex.size() % 3) return true;
        // Scaling to 8 bits: one digit f is 15*17 = 255; two digits pass through; fff is 4095 >> 4
        // = 255; 8000 is 32768 >> 8 = 128.
        std::uint8_t parts[3];
        for (int k = 0; k < 3; ++k) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < n; ++i) {
                int d = HexDigit(hex[k * n + i]);
                if (d < 0) return true;
                value = value * 16 + std::uint32_t(d);
            }
            // Scale n hex digits to 8 bits.
            parts[k] = std::uint8_t(n == 1 ? value * 17 : n == 2 ? value : value >> (4 * (n - 2)));
        }
        c.r = parts[0], c.g = parts[1], c.b = parts[2];
        return true;
    }
    if ((lower.rfind("gray", 0) == 0 || lower.rfind("grey", 0) == 0) && lower.size() > 4 &&
        std::isdigit(static_cast<unsigned char>(lower[4]))) {
        // The number after gray or grey is a percentage, capped at 100 and rounded to 0..255:
        // gray50 gives (50*255+50)/100 = 128.
        int percent = std::min(100, std::atoi(lower.c_str() + 4));
        auto g = std::uint8_t((percent * 255 + 50) / 100);
        c.r = c.g = c.b = g;
        return true;
    }
    for (const Named& n : kNames)
        if (lower == n.name) {
            c.r = n.r, c.g = n.g, c.b = n.b;
            return true;
        }
    return true; // unknown names show as black
}

// The colour of one colour line: the "c" key first, then grey and mono keys.
bool LineColour(const std::string& spec, Rgba& c) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < spec.size()) {
        while (i < spec.size() && std::isspace(static_cast<unsigned char>(spec[i])))
            ++i;
        std::size_t s = i;
        while (i < spec.size() && !std::isspace(static_cast<unsigned char>(spec[i])))
            ++i;
        if (i > s) words.push_back(spec.substr(s, i - s));
    }
    auto isKey = [](const std::string& w) {
        // s counts as a key so that its symbolic name is not joined to another key's value, but
        // its rank of 99 never beats bestRank, so it never supplies the colour.
        return w == "c" || w == "m" || w == "g" || w == "g4" || w == "s";
    };
    std::string best;
    int bestRank = 99;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (!isKey(words[k])) continue;
        std::string value;
        std::size_t j = k + 1;
        // A value is every word up to the next key, joined by single spaces, so "c dark gray"
        // yields "dark gray".
        for (; j < words.size() && !isKey(words[j]); ++j)
            value += (value.empty() ? "" : " ") + words[j];
        int rank = words[k] == "c"    ? 0
                   : words[k] == "g"  ? 1
                   : words[k] == "g4" ? 2
                   : words[k] == "m"  ? 3
                                      : 99;
        // The lowest rank wins whatever the order, so "m white c #FF0000" takes #FF0000; a key
        // with no words after it is skipped.
        if (rank < bestRank && !value.empty()) best = value, bestRank = rank;
        // Moves to the word before the next key, so the loop's ++k lands on that key.
        k = j - 1;
    }
    if (bestRank == 99) {
        // A line without keys: take the whole rest as the colour.
        best = spec;
    }
    return ParseColour(best, c);
}

// Parsing only goes on when the first 64 bytes contain XPM, static or char; with none of them the
// data is reported as not an image at all.
int LoadXpm(LPINFOSTR info, std::span<const std::uint8_t> data) {
    std::string head(data.begin(), data.begin() + std::min<std::size_t>(data.size(), 64));
    if (head.find("XPM") == std::string::npos && head.find("static") == std::string::npos &&
        head.find("char") == std::string::npos)
        return ER_NONIMAGE;
    std::vector<std::string> s = Strings(data);
    if (s.empty()) return ER_BADIMAGE;
    unsigned long width = 0, height = 0, ncolors = 0, cpp = 0;
    // The first string holds width, height, colour count and characters per pixel; anything after
    // the fourth number is ignored.
    if (std::sscanf(s[0].c_str(), "%lu %lu %lu %lu", &width, &height, &ncolors, &cpp) != 4)
        return ER_BADIMAGE;
    if (width > kMaxSide || height > kMaxSide ||
        !DimensionsAcceptable(std::uint32_t(width), std::uint32_t(height)))
        return ER_BADIMAGE;
    // Codes wider than 64 characters would name more colours than any file holds.
    if (cpp == 0 || cpp > 64 || ncolors == 0 || ncolors > s.size() || 1 + ncolors + height > s.size())
        return ER_BADIMAGE;

    // colours[i] and none[i] describe colour line i, and lookup maps its code to i; when two lines
    // share a code, emplace keeps the first.
    std::vector<Rgba> colours(ncolors);
    std::vector<bool> none(ncolors, false);
    std::unordered_map<std::string, std::uint32_t> lookup;
    for (std::uint32_t i = 0; i < ncolors; ++i) {
        const std::string& line = s[1 + i];
        // The code is the first cpp characters, spaces included; the rest of the line is the
        // colour spec.
        if (line.size() < cpp) return ER_BADIMAGE;
        none[i] = !LineColour(line.substr(cpp), colours[i]);
        lookup.emplace(line.substr(0, cpp), i);
    }
    // The transparent colour gets a value no other entry uses.
    bool hasNone = std::find(none.begin(), none.end(), true) != none.end();
    // The candidate transparent colour, packed as r | g<<8 | b<<16, the same packing the colour
    // key uses.
    Rgba key{255, 0, 255, 255};
    if (hasNone) {
        std::unordered_set<std::uint32_t> used;
        for (std::uint32_t i = 0; i < ncolors; ++i)
            if (!none[i])
                used.insert(colours[i].r | (std::uint32_t(colours[i].g) << 8) |
                            (std::uint32_t(colours[i].b) << 16));
        // More colours than candidates cannot all be taken, so this ends.
        while (used.count(key.r | (std::uint32_t(key.g) << 8) | (std::uint32_t(key.b) << 16))) {
            // Candidates step green upward; when green wraps to 0, blue steps down, and when both
            // are 0, red steps down as well.
            key.g = std::uint8_t(key.g + 1);
            if (key.g == 0) key.b = std::uint8_t(key.b - 1);
            if (key.g == 0 && key.b == 0) key.r = std::uint8_t(key.r - 1);
        }
        for (std::uint32_t i = 0; i < ncolors; ++i)
            if (none[i]) colours[i] = key;
    }

    // Every pixel is written out as its code of `cpp` characters.
    if (!PixelsFitInput(data.size(), width, std::uint64_t(height) * cpp, 1)) return ER_BADIMAGE;
    // The smallest depth that indexes every colour: 2 colours give 1 bit, 3 to 16 give 4 and up to
    // 256 give 8; more colours are stored as 24-bit RGB without a palette.
    const std::uint32_t bits = ncolors <= 2 ? 1 : ncolors <= 16 ? 4 : ncolors <= 256 ? 8 : 24;
    int rc = StartImage(info, std::uint32_t(width), std::uint32_t(height), bits);
    if (rc != ER_SUCCESS) return rc;
    if (bits <= 8) {
        // The palette size is the full power of two for the depth (3 colours in 4 bits give 16);
        // only the first ncolors slots are filled here.
        info->pal_count = 1u << bits;
        for (std::uint32_t i = 0; i < ncolors; ++i)
            info->palette[i] = PALITEM{colours[i].b, colours[i].g, colours[i].r, 0};
    }
    if (hasNone) info->colorkey = key.r | (std::uint32_t(key.g) << 8) | (std::uint32_t(key.b) << 16);

    std::vector<std::int32_t> fast; // one or two characters index a table directly
    if (cpp <= 2) {
        // One code character indexes a 256-entry table. Two characters index a 65536-entry table
        // by first*256+second, so "ab" gives 0x61*256+0x62 = 24930. An entry of -1 marks a code
        // that no colour line defines.
        fast.assign(cpp == 1 ? 256 : 65536, -1);
        for (const auto& [chars, index] : lookup) {
            std::uint32_t k = std::uint8_t(chars[0]);
            if (cpp == 2) k = k << 8 | std::uint8_t(chars[1]);
            fast[k] = std::int32_t(index);
        }
    }
    std::string chars(cpp, ' ');
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::string& line = s[1 + ncolors + y];
        // A row with fewer than width codes rejects the file; extra characters at the end of a row
        // are ignored.
        if (line.size() < width * cpp) return ER_BADIMAGE;
        std::uint8_t* row = Row(info, y);
        for (std::uint32_t x = 0; x < width; ++x) {
            std::int32_t index;
            if (cpp == 1) {
                index = fast[std::uint8_t(line[x])];
            } else if (cpp == 2) {
                index = fast[std::uint32_t(std::uint8_t(line[2 * x])) << 8 | std::uint8_t(line[2 * x + 1])];
            } else {
                chars.assign(line, std::size_t(x) * cpp, cpp);
                auto it = lookup.find(chars);
                index = it == lookup.end() ? -1 : std::int32_t(it->second);
            }
            // One pixel with an undefined code fails the whole load.
            if (index < 0) return ER_BADIMAGE;
            if (bits <= 8) {
                // Indexed images store the position of the colour line, which is also the palette
                // slot filled above.
                SetIndex(row, bits, x, std::uint8_t(index));
            } else {
                const Rgba& c = colours[std::size_t(index)];
                PutRGB(row, 24, x, c.r, c.g, c.b);
            }
        }
    }
    return ER_SUCCESS;
}

// Pixel characters: printable, without the quote and the backslash.
const char kChars[] =
    " .XoO+@#$%&*=-;:>,<1234567890qwertyuipasdfghjklzxcvbnmMNBVCZASDFGHJKLPIUYTREWQ!~^/()_`'][{}|";

// Writes i in base n, the length of kChars, least significant digit first, one character per
// digit: with cpp 2, i = n+1 gives "..".
std::string CodeFor(std::uint32_t i, std::uint32_t cpp) {
    const std::uint32_t n = sizeof kChars - 1;
    std::string s;
    for (std::uint32_t k = 0; k < cpp; ++k) {
        s += kChars[i % n];
        i /= n;
    }
    return s;
}

int SaveXpm(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    // Only palette images are written; deeper images are refused.
    if (info->bitcount > 8) return ER_NOTSUPPORT;
    const std::uint32_t w = info->width, h = info->height;
    // Every slot of the bit depth is written, up to 256, whether or not a pixel uses it.
    const std::uint32_t ncolors = std::min<std::uint32_t>(1u << info->bitcount, 256);
    const std::uint32_t cpp = ncolors <= sizeof kChars - 1 ? 1 : 2;
    vellorin::ByteWriter out;
    out.text("/* XPM */\nstatic char *image[] = {\n\"" + std::to_string(w) + " " + std::to_string(h) + " " +
             std::to_string(ncolors) + " " + std::to_string(cpp) + "\",\n");
    char hex[16];
    for (std::uint32_t i = 0; i < ncolors; ++i) {
        // Slots at or past pal_count are written as black.
        PALITEM p = i < info->pal_count ? info->palette[i] : PALITEM{0, 0, 0, 0};
        std::uint32_t colour = p.red | (std::uint32_t(p.green) << 8) | (std::uint32_t(p.blue) << 16);
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", p.red, p.green, p.blue);
        // Any slot whose packed colour equals the colour key is written as None, so a later load
        // makes it transparent again.
        out.text("\"" + CodeFor(i, cpp) + " c " + (colour == info->colorkey ? std::string("None") : hex) +
                 "\",\n");
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = Row(info, y);
        std::string line = "\"";
        for (std::uint32_t x = 0; x < w; ++x)
            line += CodeFor(GetIndex(row, info->bitcount, x), cpp);
        out.text(line + (y + 1 == h ? "\"\n};\n" : "\",\n"));
    }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int xpm_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadXpm);
}

// The save options argument is not used.
int xpm_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SaveXpm(filename, info);
}

} // extern "C"
