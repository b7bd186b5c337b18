// Test helpers for the hand-written codecs: records built in memory, pixel comparison,
// temporary files, running a peer tool and reading its PPM output, and truncation checks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "razaruv.h"

namespace codec2 {

using Bytes = std::vector<std::uint8_t>;
using Loader = int (*)(const char*, LPINFOSTR);
using Saver = int (*)(const char*, LPINFOSTR, LPSAVESTR);

struct Colour {
    int r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Colour&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Colour& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// A record that frees itself.
struct Record {
    LPINFOSTR p = isirw_alloc_INFOSTR();
    ~Record() { isirw_free_INFOSTR(p); }
    Record() = default;
    Record(const Record&) = delete;
    LPINFOSTR operator->() const { return p; }
};

// One folder per test program for the files it writes, removed when the program ends.
inline std::filesystem::path TempDir() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string tmpl = (std::filesystem::temp_directory_path() / "codec2_XXXXXX").string();
            char* made = mkdtemp(tmpl.data());
            path = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
            owned = made != nullptr;
        }
        ~Folder() {
            std::error_code ec;
            if (owned) std::filesystem::remove_all(path, ec);
        }
        bool owned = false;
    };
    static Folder folder;
    return folder.path;
}
inline std::string TempFile(const std::string& name) {
    return (TempDir() / name).string();
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
inline Bytes ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Allocates a record's pixels the way the bridge does (malloc, freed by the library).
inline void Alloc(LPINFOSTR info, std::uint32_t w, std::uint32_t h, std::uint32_t bits) {
    std::uint32_t row = ((w * bits + 31) / 32) * 4;
    info->width = w;
    info->height = h;
    info->bitcount = bits;
    info->order = ORDER_TOPDOWN;
    info->p_bit_data = std::calloc(std::size_t(row) * h, 1);
    info->pp_line_addr = static_cast<void**>(std::calloc(h, sizeof(void*)));
    for (std::uint32_t y = 0; y < h; ++y)
        info->pp_line_addr[y] = static_cast<std::uint8_t*>(info->p_bit_data) + std::size_t(y) * row;
    info->imgnumbers = 1;
    info->data_state = SDT_COMPLETE;
    info->colorkey = RAZARUV_NO_COLORKEY;
    if (bits == 16) info->r_mask = 0x7C00, info->g_mask = 0x03E0, info->b_mask = 0x001F;
    if (bits >= 24) info->r_mask = 0xFF0000, info->g_mask = 0xFF00, info->b_mask = 0xFF;
    if (bits == 32) info->a_mask = 0xFF000000;
}

inline std::uint8_t* RowOf(const INFOSTR* info, std::uint32_t y) {
    return static_cast<std::uint8_t*>(info->pp_line_addr[y]);
}

// Fills a record with a deterministic picture at `bits` per pixel; indexed depths get a palette
// of distinct colours (grey when `grey`), in the library's in-byte order (low bits leftmost).
inline void FillPattern(LPINFOSTR info, std::uint32_t w, std::uint32_t h, std::uint32_t bits,
                        bool grey = false, bool opaque = false) {
    Alloc(info, w, h, bits);
    if (bits <= 8) {
        std::uint32_t n = 1u << bits;
        info->pal_count = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint8_t g = std::uint8_t(n > 1 ? i * 255 / (n - 1) : 0);
            if (grey || bits == 1)
                info->palette[i] = PALITEM{g, g, g, 0};
            else
                info->palette[i] =
                    PALITEM{std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 97 + 13), 0};
        }
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = RowOf(info, y);
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t v = (x * 7 + y * 13 + (x * y) % 5) & 0xFFFF;
            // Some runs so that run-length coders see repeats as well as literals.
            if (x >= w / 2) v = y * 3;
            switch (bits) {
            case 1:
                if (v & 1) row[x / 8] |= std::uint8_t(1u << (x % 8));
                break;
            case 4:
                row[x / 2] |= std::uint8_t((v & 15) << ((x % 2) * 4));
                break;
            case 8:
                row[x] = std::uint8_t(v * 5);
                break;
            case 16: {
                std::uint16_t p = std::uint16_t((v * 1234 + 77) & 0x7FFF);
                row[x * 2] = std::uint8_t(p), row[x * 2 + 1] = std::uint8_t(p >> 8);
                break;
            }
            default: {
                std::uint8_t* p = row + x * (bits / 8);
                p[0] = std::uint8_t(v * 3), p[1] = std::uint8_t(v * 5 + 1), p[2] = std::uint8_t(255 - v);
                if (bits == 32) p[3] = opaque ? 255 : std::uint8_t(v * 9);
            }
            }
        }
    }
}

inline Colour PixelOf(const INFOSTR* info, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* row = RowOf(info, y);
    Colour c;
    auto fromPal = [&](unsigned i) {
        c.r = info->palette[i].red, c.g = info->palette[i].green, c.b = info->palette[i].blue;
    };
    switch (info->bitcount) {
    case 1:
        fromPal((row[x / 8] >> (x % 8)) & 1);
        break;
    case 4:
        fromPal((row[x / 2] >> ((x % 2) * 4)) & 15);
        break;
    case 8:
        fromPal(row[x]);
        break;
    case 16: {
        unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
        auto s = [](unsigned v5) { return int((v5 << 3) | (v5 >> 2)); };
        c.r = s((v >> 10) & 31), c.g = s((v >> 5) & 31), c.b = s(v & 31);
        break;
    }
    case 24:
    case 32: {
        const std::uint8_t* p = row + x * (info->bitcount / 8);
        c.b = p[0], c.g = p[1], c.r = p[2];
        if (info->bitcount == 32) c.a = p[3];
        break;
    }
    }
    return c;
}

// Every pixel of `b` has the colour of the same pixel of `a` (within `tol` per channel).
inline void ExpectSamePixels(const INFOSTR* a, const INFOSTR* b, int tol = 0, bool alpha = true) {
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    int bad = 0;
    for (std::uint32_t y = 0; y < a->height; ++y)
        for (std::uint32_t x = 0; x < a->width; ++x) {
            Colour ca = PixelOf(a, x, y), cb = PixelOf(b, x, y);
            if (!alpha) ca.a = cb.a = 255;
            if (std::abs(ca.r - cb.r) > tol || std::abs(ca.g - cb.g) > tol || std::abs(ca.b - cb.b) > tol ||
                std::abs(ca.a - cb.a) > tol) {
                if (++bad <= 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << ca << " vs " << cb;
            }
        }
    EXPECT_EQ(bad, 0);
}

// A decoded picture from a peer tool.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<Colour> pixels;
    Colour at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// Reads a binary PPM/PGM as written by `convert ... -depth 8 ppm:` or netpbm; samples above
// 8 bits are scaled to 0..255.
inline bool ParsePpm(const Bytes& b, Picture& out) {
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < b.size()) {
            if (b[pos] == '#') {
                while (pos < b.size() && b[pos] != '\n')
                    ++pos;
            } else if (std::isspace(b[pos]))
                ++pos;
            else
                break;
        }
    };
    auto number = [&]() -> long {
        skipSpace();
        long v = 0;
        bool any = false;
        while (pos < b.size() && std::isdigit(b[pos]))
            v = v * 10 + (b[pos++] - '0'), any = true;
        return any ? v : -1;
    };
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '6' && b[1] != '5')) return false;
    bool colour = b[1] == '6';
    pos = 2;
    long w = number(), h = number(), max = number();
    if (w <= 0 || h <= 0 || max <= 0 || max > 65535) return false;
    ++pos;
    const int sample = max > 255 ? 2 : 1;
    std::size_t need = std::size_t(w) * h * (colour ? 3 : 1) * sample;
    if (b.size() - pos < need) return false;
    out.width = std::uint32_t(w), out.height = std::uint32_t(h);
    out.pixels.resize(std::size_t(w) * h);
    auto next = [&] {
        long v = sample == 2 ? (b[pos] << 8 | b[pos + 1]) : b[pos];
        pos += sample;
        return int((v * 255 + max / 2) / max);
    };
    for (auto& c : out.pixels) {
        if (colour)
            c.r = next(), c.g = next(), c.b = next();
        else
            c.r = c.g = c.b = next();
    }
    return true;
}

inline int Shell(const std::string& cmd) {
    return std::system((cmd + " 2>/dev/null").c_str());
}

// Decodes `file` with ImageMagick into a picture.
inline bool ConvertToPicture(const std::string& file, Picture& out, const std::string& opts = "") {
    std::string ppm = file + ".peer.ppm";
    if (Shell("convert " + opts + " '" + file + "' -depth 8 ppm:'" + ppm + "'") != 0) return false;
    return ParsePpm(ReadBytes(ppm), out);
}

inline void ExpectMatchesPicture(const INFOSTR* info, const Picture& pic, int tol = 0) {
    ASSERT_EQ(info->width, pic.width);
    ASSERT_EQ(info->height, pic.height);
    int bad = 0;
    for (std::uint32_t y = 0; y < pic.height; ++y)
        for (std::uint32_t x = 0; x < pic.width; ++x) {
            Colour a = PixelOf(info, x, y), b = pic.at(x, y);
            if (std::abs(a.r - b.r) > tol || std::abs(a.g - b.g) > tol || std::abs(a.b - b.b) > tol)
                if (++bad <= 5) ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << a << " peer " << b;
        }
    EXPECT_EQ(bad, 0);
}

// Writes a record as a binary PPM, the input for peer writers; returns its path.
inline std::string WritePpm(const INFOSTR* info, const std::string& name) {
    std::string head = "P6\n" + std::to_string(info->width) + " " + std::to_string(info->height) + "\n255\n";
    Bytes b(head.begin(), head.end());
    for (std::uint32_t y = 0; y < info->height; ++y)
        for (std::uint32_t x = 0; x < info->width; ++x) {
            Colour c = PixelOf(info, x, y);
            b.push_back(std::uint8_t(c.r)), b.push_back(std::uint8_t(c.g)), b.push_back(std::uint8_t(c.b));
        }
    std::string path = TempFile(name);
    WriteBytes(path, b);
    return path;
}

// Runs `cmd` (a shell pipeline reading stdin, writing stdout) from `in` into `out`.
inline bool Pipe(const std::string& cmd, const std::string& in, const std::string& out) {
    return Shell("( " + cmd + " ) < '" + in + "' > '" + out + "'") == 0;
}

// Our file for `src` decoded by a peer: `reader` is a netpbm pipeline to PPM, or empty for
// ImageMagick (with `magick` as an optional format prefix such as "pcx:").
inline void ExpectPeerReads(Saver save, const INFOSTR* src, const std::string& name,
                            const std::string& reader, int tol = 0, int storedType = 0) {
    SAVESTR params{};
    params.para_value[0] = storedType;
    std::string path = TempFile(name);
    ASSERT_EQ(save(path.c_str(), const_cast<LPINFOSTR>(src), &params), ER_SUCCESS) << name;
    Picture pic;
    if (reader.empty()) {
        ASSERT_TRUE(ConvertToPicture(path, pic)) << "convert cannot read " << name;
    } else {
        std::string out = path + ".ppm";
        ASSERT_TRUE(Pipe(reader, path, out)) << reader;
        ASSERT_TRUE(ParsePpm(ReadBytes(out), pic)) << reader;
    }
    ExpectMatchesPicture(src, pic, tol);
}

// A peer-written file read by us matches the peer's own decoding of it.
// `reader` is a pipeline decoding to PPM, or empty for ImageMagick.
inline void ExpectWeReadPeer(Loader load, const std::string& file, int tol = 0,
                             const std::string& reader = "") {
    Record ours;
    ASSERT_EQ(load(file.c_str(), ours.p), ER_SUCCESS) << file;
    Picture pic;
    if (reader.empty()) {
        ASSERT_TRUE(ConvertToPicture(file, pic)) << file;
    } else {
        std::string out = file + ".ref.ppm";
        ASSERT_TRUE(Pipe(reader, file, out)) << reader;
        ASSERT_TRUE(ParsePpm(ReadBytes(out), pic)) << reader;
    }
    ExpectMatchesPicture(ours.p, pic, tol);
}

// Saves, reloads with our loader and compares pixels.
inline void ExpectRoundTrip(Saver save, Loader load, const INFOSTR* src, const std::string& name,
                            int storedType = 0, bool alpha = true) {
    SAVESTR params{};
    params.para_value[0] = storedType;
    std::string path = TempFile(name);
    ASSERT_EQ(save(path.c_str(), const_cast<LPINFOSTR>(src), &params), ER_SUCCESS) << name;
    Record back;
    ASSERT_EQ(load(path.c_str(), back.p), ER_SUCCESS) << name;
    EXPECT_EQ(back->imgnumbers, 1u);
    ExpectSamePixels(src, back.p, 0, alpha);
}

// Every proper prefix of a valid file is refused with an error code (never a crash).
inline void ExpectPrefixesRefused(Loader load, const Bytes& file, const std::string& name,
                                  std::size_t step = 1) {
    std::string path = TempFile(name);
    for (std::size_t n = 0; n < file.size(); n += step) {
        WriteBytes(path, Bytes(file.begin(), file.begin() + std::ptrdiff_t(n)));
        Record r;
        int rc = load(path.c_str(), r.p);
        EXPECT_NE(rc, ER_SUCCESS) << name << " accepted a prefix of " << n << " bytes";
        if (rc == ER_SUCCESS) return;
    }
}

// Loads bytes from a temporary file; the result code.
inline int LoadBytes(Loader load, const Bytes& file, const std::string& name, Record& r) {
    std::string path = TempFile(name);
    WriteBytes(path, file);
    return load(path.c_str(), r.p);
}

} // namespace codec2
