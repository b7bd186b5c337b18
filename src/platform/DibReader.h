// The one reader of device-independent bitmaps: BMP file images, packed DIBs and the colour part
// of icon pages, with one set of caps. The platform bitmap, the codec library and the icon-image
// conversion library all read DIBs through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/Graphics.h"

namespace vellorin::dib {

enum : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiAlphaBitFields = 6 };

// The caps: no side above 32768 pixels, no more than 1 GiB of pixel bits at the stored depth (an
// RLE picture counts at 8 bits, the depth it is expanded to), and no RLE picture of more pixels
// than its bytes can describe (see kRlePixelsPerByte).
constexpr int kMaxSide = 32768;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(1) << 30;
// An RLE pair of two bytes paints at most 255 pixels, so a DIB of n bytes paints at most 128·n.
// A picture that claims more is mostly left to deltas and an early end, which no writer does
// for large pictures; refusing it keeps a tiny file from claiming gigabytes.
constexpr std::uint64_t kRlePixelsPerByte = 128;

enum class TDibFault { None, NotDib, Damaged, Unsupported, TooLarge };

struct TDibResult {
    TDibFault Fault = TDibFault::None;
    std::string Message; // our own words, for a message box or a log
    explicit operator bool() const { return Fault == TDibFault::None; }
};

struct TDibLayout {
    std::uint32_t HeaderSize = 0; // 12 for the old core header
    int Width = 0;
    int Height = 0; // rows of the picture (an icon page stores twice as many)
    bool TopDown = false;
    int BitCount = 0; // as stored: 1, 2, 4, 8, 16, 24 or 32
    std::uint32_t Compression = kBiRgb;
    bool BitFields = false; // 16 and 32 bits: the masks below give the channels
    std::uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0, AlphaMask = 0;
    // The colour-table entries an index can reach (at most 256; kept here, not on the heap: icon
    // pages are decoded each time they are drawn).
    std::array<TRGBQuad, 256> Colors{};
    std::size_t ColorCount = 0;
    std::uint64_t PixelOffset = 0; // where the pixel bits start in the DIB
    std::uint64_t RowBytes = 0;    // stored bytes per row of uncompressed bits
    std::uint64_t MaskOffset = 0;  // icon pages: where the AND mask starts (rows of RowBytesOf(Width, 1))

    bool Rle() const { return Compression == kBiRle8 || Compression == kBiRle4; }
    std::span<const TRGBQuad> Table() const { return {Colors.data(), ColorCount}; }
};

// Bytes of one row at `bits` per pixel, padded to 4 bytes.
inline std::uint64_t RowBytesOf(std::uint64_t width, std::uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// Reads the header, masks and colour table of a packed DIB and checks that the pixel bits (and an
// icon page's mask) lie inside `dib`. `pixelOffset` 0 means the bits follow the colour table.
// For an icon page the stored height counts the mask rows too and the rows run bottom up.
TDibResult ReadDibLayout(std::span<const std::uint8_t> dib, std::uint64_t pixelOffset, bool iconPage,
                         TDibLayout& out);

// Reads a BMP file image: the file header, then the DIB after it, which `dib` receives (the
// offsets of `out` count within it).
TDibResult ReadBmpFile(std::span<const std::uint8_t> file, TDibLayout& out,
                       std::span<const std::uint8_t>& dib);

// Row `y`, counted from the top, of uncompressed bits.
inline const std::uint8_t* Row(std::span<const std::uint8_t> dib, const TDibLayout& layout, int y) {
    const int stored = layout.TopDown ? y : layout.Height - 1 - y;
    return dib.data() + layout.PixelOffset + layout.RowBytes * std::uint64_t(stored);
}

// Expands RLE8 or RLE4 bits into 8-bit indexes: row y (top row first) goes to out + y * stride,
// whose Width bytes the caller has cleared. Pixels painted outside the picture are dropped.
TDibResult ExpandRle(std::span<const std::uint8_t> dib, const TDibLayout& layout, std::uint8_t* out,
                     std::size_t stride);

} // namespace vellorin::dib
