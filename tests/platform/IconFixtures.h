// Builders for icon pages and ICO files in test code, plus running ImageMagick on them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "platform/Files.h"
#include "platform/Graphics.h"

namespace vellorin::testing {

// Packs pixel value v at x into a row of `bits` per pixel (DIB order: high bits first).
inline void PackPixel(std::vector<std::uint8_t>& row, int x, int bits, std::uint32_t v) {
    if (bits < 8) {
        const int perByte = 8 / bits;
        const int shift = (perByte - 1 - x % perByte) * bits;
        row[x / perByte] |= std::uint8_t((v & ((1u << bits) - 1)) << shift);
    } else {
        for (int i = 0; i < bits / 8; ++i)
            row[x * (bits / 8) + i] = std::uint8_t(v >> (8 * i));
    }
}

struct PageSpec {
    int width = 16, height = 16, bits = 8;
    std::vector<std::uint32_t> raw; // top row first: index or packed value per pixel
    std::vector<std::uint8_t> mask; // top row first: 1 = mask bit set
    std::vector<TRGBQuad> palette;  // colour table for 8 bits and below
    std::uint32_t clrUsed = 0;
    bool bitFields = false; // 16/32 bits: write masks after the header
    std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
};

// The page block: info header with doubled height, colour table, colour rows, mask rows.
inline std::vector<std::uint8_t> BuildPage(const PageSpec& s) {
    ByteWriter w;
    w.u32le(40);
    w.i32le(s.width);
    w.i32le(s.height * 2);
    w.u16le(1);
    w.u16le(std::uint16_t(s.bits));
    w.u32le(s.bitFields ? 3 : 0);
    w.u32le(0);
    w.i32le(0);
    w.i32le(0);
    w.u32le(s.clrUsed);
    w.u32le(0);
    if (s.bitFields)
        for (std::uint32_t m : s.masks)
            w.u32le(m);
    for (const TRGBQuad& q : s.palette)
        w.bytes(&q, 4);
    const int colorRow = ((s.width * s.bits + 31) / 32) * 4, maskRow = ((s.width + 31) / 32) * 4;
    for (int y = s.height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(std::size_t(colorRow), 0);
        for (int x = 0; x < s.width; ++x)
            PackPixel(row, x, s.bits, s.raw[std::size_t(y) * s.width + x]);
        w.bytes(row);
    }
    for (int y = s.height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(std::size_t(maskRow), 0);
        for (int x = 0; x < s.width; ++x)
            PackPixel(row, x, 1, s.mask[std::size_t(y) * s.width + x]);
        w.bytes(row);
    }
    return std::move(w.buffer());
}

// A one-image ICO file around a page.
inline std::vector<std::uint8_t> WrapIco(const std::vector<std::uint8_t>& page, int width, int height,
                                         int bits) {
    ByteWriter w;
    w.u16le(0);
    w.u16le(1);
    w.u16le(1);
    w.u8(std::uint8_t(width));
    w.u8(std::uint8_t(height));
    w.u8(0);
    w.u8(0);
    w.u16le(1);
    w.u16le(std::uint16_t(bits));
    w.u32le(std::uint32_t(page.size()));
    w.u32le(22);
    w.bytes(page);
    return std::move(w.buffer());
}

// A PNG image of straight-alpha 0xAARRGGBB pixels.
inline std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& argb) {
    std::vector<std::uint8_t> bgra(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i)
        for (int c = 0; c < 4; ++c)
            bgra[4 * i + c] = std::uint8_t(argb[i] >> (8 * c));
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = std::uint32_t(width);
    img.height = std::uint32_t(height);
    img.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, bgra.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, bgra.data(), 0, nullptr)) out.clear();
    out.resize(size);
    return out;
}

// A scratch folder removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/vellorin-platform-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// Runs a command and returns its standard output (binary).
inline std::vector<std::uint8_t> RunCapture(const std::string& command) {
    std::vector<std::uint8_t> out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<std::uint8_t, 65536> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.insert(out.end(), buf.data(), buf.data() + n);
    pclose(p);
    return out;
}

// A binary PPM (P6, maxval 255) as 0x00RRGGBB pixels; empty when it is not one.
struct Ppm {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
};
inline Ppm ParsePpm(const std::vector<std::uint8_t>& bytes) {
    Ppm p;
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size() && (isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        std::string t;
        while (pos < bytes.size() && !isspace(bytes[pos]))
            t += char(bytes[pos++]);
        return t;
    };
    if (token() != "P6") return p;
    const int w = std::stoi(token()), h = std::stoi(token()), max = std::stoi(token());
    ++pos;
    if (max != 255 || bytes.size() < pos + std::size_t(w) * h * 3) return p;
    p.width = w;
    p.height = h;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        const std::uint8_t* q = bytes.data() + pos + 3 * i;
        p.rgb.push_back((std::uint32_t(q[0]) << 16) | (std::uint32_t(q[1]) << 8) | q[2]);
    }
    return p;
}

} // namespace vellorin::testing
