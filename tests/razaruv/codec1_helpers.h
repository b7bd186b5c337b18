// Shared helpers for the codec tests: records built in memory, pixels read back as RGBA,
// temporary folders, and peer tools (ImageMagick, netpbm) run through the shell.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "razaruv/razaruv.h"

namespace codec1 {

struct RecordDeleter {
    void operator()(LPINFOSTR p) const { isirw_free_INFOSTR(p); }
};
using Record = std::unique_ptr<INFOSTR, RecordDeleter>;

inline Record NewRecord() {
    return Record(isirw_alloc_INFOSTR());
}

inline std::uint32_t RowBytes(std::uint32_t w, std::uint32_t bits) {
    return ((w * bits + 31) / 32) * 4;
}

// Gives a record (or block) zeroed pixels, top row first, as the library's callers do.
template <typename Image>
void Allocate(Image* img, std::uint32_t w, std::uint32_t h, std::uint32_t bits,
              std::uint32_t order = ORDER_TOPDOWN) {
    std::uint32_t row = RowBytes(w, bits);
    auto* data = static_cast<std::uint8_t*>(std::calloc(std::size_t(row) * h, 1));
    auto** lines = static_cast<void**>(std::calloc(h, sizeof(void*)));
    for (std::uint32_t y = 0; y < h; ++y)
        lines[y] = data + std::size_t(order == ORDER_BOTTOMUP ? h - 1 - y : y) * row;
    img->width = w;
    img->height = h;
    img->bitcount = bits;
    img->order = order;
    img->p_bit_data = data;
    img->pp_line_addr = lines;
}

template <typename Image> std::uint8_t* RowOf(Image* img, std::uint32_t y) {
    return static_cast<std::uint8_t*>(img->pp_line_addr[y]);
}

// Pixel x of a row in the library's order (low bits first inside a byte).
inline std::uint32_t Packed(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
    std::uint64_t bit = std::uint64_t(x) * bits, v = 0;
    std::uint32_t need = static_cast<std::uint32_t>((bit % 8 + bits + 7) / 8);
    for (std::uint32_t i = 0; i < need; ++i)
        v |= std::uint64_t(row[bit / 8 + i]) << (8 * i);
    return static_cast<std::uint32_t>((v >> (bit % 8)) & ((std::uint64_t(1) << bits) - 1));
}
inline void SetPacked(std::uint8_t* row, std::uint32_t x, std::uint32_t bits, std::uint32_t value) {
    for (std::uint32_t b = 0; b < bits; ++b) {
        std::uint64_t bit = std::uint64_t(x) * bits + b;
        if ((value >> b) & 1)
            row[bit / 8] |= std::uint8_t(1u << (bit % 8));
        else
            row[bit / 8] &= std::uint8_t(~(1u << (bit % 8)));
    }
}

inline std::uint32_t Scale(std::uint32_t v, std::uint32_t mask) {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    std::uint64_t m = mask >> shift;
    return static_cast<std::uint32_t>(((((v & mask) >> shift) * 255ull) + m / 2) / m);
}

// The image as 0xAARRGGBB values, top row first, read independently of the library's helpers.
template <typename Image> std::vector<std::uint32_t> Pixels(const Image* img) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t y = 0; y < img->height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(img->pp_line_addr[y]);
        for (std::uint32_t x = 0; x < img->width; ++x) {
            std::uint32_t a = 255, r, g, b;
            if (img->bitcount <= 8) {
                const PALITEM& p = img->palette[Packed(row, x, img->bitcount)];
                r = p.red, g = p.green, b = p.blue;
            } else if (img->bitcount == 24) {
                b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            } else {
                std::uint32_t v = Packed(row, x, img->bitcount);
                r = Scale(v, img->r_mask), g = Scale(v, img->g_mask), b = Scale(v, img->b_mask);
                if (img->a_mask) a = Scale(v, img->a_mask);
            }
            out.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return out;
}

// A test pattern of distinct colours for w x h pixels (alpha 255 unless `alpha`).
inline std::uint32_t PatternColour(std::uint32_t x, std::uint32_t y, bool alpha = false) {
    std::uint32_t r = (x * 37 + y * 11) & 0xFF, g = (x * 13 + y * 71) & 0xFF,
                  b = (x * 91 + y * 29 + 7) & 0xFF;
    std::uint32_t a = alpha ? ((x * 53 + y * 17) % 254) + 1 : 255; // never 0: peers may drop hidden colours
    return a << 24 | r << 16 | g << 8 | b;
}

// Fills a record with the pattern: indices x+y mod palette size with a distinct palette for
// 8 bits and below, colours for the rest (16 bits as 5-5-5).
inline void FillPattern(INFOSTR* info, std::uint32_t w, std::uint32_t h, std::uint32_t bits,
                        bool alpha = false) {
    Allocate(info, w, h, bits);
    info->colorkey = RAZARUV_NO_COLORKEY;
    if (bits <= 8) {
        std::uint32_t n = 1u << bits;
        info->pal_count = n;
        for (std::uint32_t i = 0; i < n; ++i)
            info->palette[i] =
                PALITEM{std::uint8_t(i * 47 + 3), std::uint8_t(255 - i * 5), std::uint8_t(i * 97 + 1), 0};
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                SetPacked(RowOf(info, y), x, bits, (x * 3 + y * 5) % n);
        return;
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = RowOf(info, y);
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t c = PatternColour(x, y, alpha);
            std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (bits == 16) {
                std::uint32_t v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
                row[2 * x] = std::uint8_t(v), row[2 * x + 1] = std::uint8_t(v >> 8);
            } else if (bits == 24) {
                row[3 * x] = std::uint8_t(b), row[3 * x + 1] = std::uint8_t(g),
                        row[3 * x + 2] = std::uint8_t(r);
            } else {
                row[4 * x] = std::uint8_t(b), row[4 * x + 1] = std::uint8_t(g),
                        row[4 * x + 2] = std::uint8_t(r);
                row[4 * x + 3] = std::uint8_t(c >> 24);
            }
        }
    }
    if (bits == 16)
        info->r_mask = 0x7C00, info->g_mask = 0x03E0, info->b_mask = 0x001F;
    else
        info->r_mask = 0xFF0000, info->g_mask = 0xFF00, info->b_mask = 0xFF;
    info->a_mask = bits == 32 && alpha ? 0xFF000000u : 0;
}

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "codec1-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command (test-controlled arguments only) and returns its standard output.
inline std::string Shell(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

// An image as a peer decodes it: width, height and 0xAARRGGBB pixels, top row first.
struct PeerImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Parses a PAM stream (what `convert ... pam:-` writes) with 1 to 4 channels of 8 bits.
inline PeerImage ParsePam(const std::string& s) {
    PeerImage img;
    std::size_t end = s.find("ENDHDR\n");
    if (s.rfind("P7\n", 0) != 0 || end == std::string::npos) return img;
    std::istringstream hdr(s.substr(3, end - 3));
    std::string key;
    std::uint32_t depth = 0, maxval = 0;
    while (hdr >> key) {
        if (key == "WIDTH")
            hdr >> img.width;
        else if (key == "HEIGHT")
            hdr >> img.height;
        else if (key == "DEPTH")
            hdr >> depth;
        else if (key == "MAXVAL")
            hdr >> maxval;
        else
            std::getline(hdr, key);
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data()) + end + 7;
    std::size_t need = std::size_t(img.width) * img.height * depth;
    if (maxval != 255 || depth < 1 || depth > 4 || s.size() - end - 7 < need) return PeerImage{};
    for (std::size_t i = 0; i < std::size_t(img.width) * img.height; ++i, p += depth) {
        std::uint32_t r, g, b, a = 255;
        if (depth <= 2)
            r = g = b = p[0], a = depth == 2 ? p[1] : 255;
        else
            r = p[0], g = p[1], b = p[2], a = depth == 4 ? p[3] : 255;
        img.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
    }
    return img;
}

// The first image of a file as ImageMagick decodes it.
inline PeerImage ConvertRead(const std::string& file, const std::string& options = "") {
    return ParsePam(Shell("convert '" + file + "[0]' " + options + " -depth 8 pam:- 2>/dev/null"));
}

// Largest difference of one channel between two pixel lists of equal length.
inline int MaxChannelDiff(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                          bool withAlpha = false) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int s = 0; s < (withAlpha ? 32 : 24); s += 8)
            worst = std::max(worst, std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF)));
    return worst;
}

// Drops alpha so that opaque images compare by colour only.
inline std::vector<std::uint32_t> Opaque(std::vector<std::uint32_t> v) {
    for (auto& p : v)
        p |= 0xFF000000u;
    return v;
}

} // namespace codec1

namespace codec1 {

// Writes the test pattern as a PAM file (RGB, or RGBA with `alpha`) for peers to convert.
inline void WritePatternPam(const std::string& path, std::uint32_t w, std::uint32_t h, bool alpha = false) {
    std::string s = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) + "\nDEPTH " +
                    (alpha ? "4" : "3") + "\nMAXVAL 255\nTUPLTYPE " + (alpha ? "RGB_ALPHA" : "RGB") +
                    "\nENDHDR\n";
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t c = PatternColour(x, y, alpha);
            s += char((c >> 16) & 0xFF);
            s += char((c >> 8) & 0xFF);
            s += char(c & 0xFF);
            if (alpha) s += char(c >> 24);
        }
    std::ofstream(path, std::ios::binary) << s;
}

// Loads a file with a loader entry; returns the code and keeps the record.
using Loader = int (*)(const char*, LPINFOSTR);
using Saver = int (*)(const char*, LPINFOSTR, LPSAVESTR);

inline Record Load(Loader load, const std::string& file, int* rc) {
    Record r = NewRecord();
    *rc = load(file.c_str(), r.get());
    return r;
}

} // namespace codec1
