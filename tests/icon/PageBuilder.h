// Builds image pages (DIB with doubled height, colour table, XOR bits, AND mask) for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Files.h"

namespace vellorin::test {

struct PageSpec {
    int Width = 16;
    int Height = 16;
    int Bits = 8;
    // Fills colour byte i of the XOR bits; default gives a pattern from the index.
    std::function<std::uint8_t(std::size_t)> Fill{};
    std::uint8_t MaskByte = 0;
};

inline std::vector<std::uint8_t> MakePage(const PageSpec& s) {
    ByteWriter w;
    int colors = s.Bits <= 8 ? (1 << s.Bits) : 0;
    int colorRow = ((s.Width * s.Bits + 31) / 32) * 4;
    int maskRow = ((s.Width + 31) / 32) * 4;
    w.u32le(40);
    w.i32le(s.Width);
    w.i32le(s.Height * 2);
    w.u16le(1);
    w.u16le(static_cast<std::uint16_t>(s.Bits));
    w.u32le(0);
    w.u32le(static_cast<std::uint32_t>((colorRow + maskRow) * s.Height));
    w.i32le(0);
    w.i32le(0);
    w.u32le(0);
    w.u32le(0);
    for (int i = 0; i < colors; ++i) {
        w.u8(static_cast<std::uint8_t>(i * 37));
        w.u8(static_cast<std::uint8_t>(i * 91));
        w.u8(static_cast<std::uint8_t>(i * 13));
        w.u8(0);
    }
    std::size_t n = static_cast<std::size_t>(colorRow) * s.Height;
    for (std::size_t i = 0; i < n; ++i)
        w.u8(s.Fill ? s.Fill(i) : static_cast<std::uint8_t>(i * 7 + 3));
    for (int i = 0; i < maskRow * s.Height; ++i)
        w.u8(s.MaskByte);
    return w.buffer();
}

// A page of the given header fields and exactly `size` bytes (the rest zero).
inline std::vector<std::uint8_t> MakeHeaderPage(int width, int doubledHeight, int bits, std::size_t size) {
    ByteWriter w;
    w.u32le(40);
    w.i32le(width);
    w.i32le(doubledHeight);
    w.u16le(1);
    w.u16le(static_cast<std::uint16_t>(bits));
    std::vector<std::uint8_t> out = w.buffer();
    out.resize(size < out.size() ? out.size() : size, 0);
    return out;
}

} // namespace vellorin::test
