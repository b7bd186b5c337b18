// Pixel packing shared by the bitmap, the DIB reader and the icon decoder: raw pixel access in
// packed rows, channel scaling, bit-field masks and nearest-colour search.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace vellorin::pixel {

constexpr int kMaxSide = 32768;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(1) << 30;

// Bytes of a pixel store of width x height at `bits` per pixel, or 0 when above the caps.
std::uint64_t CheckedStoreBytes(std::int64_t width, std::int64_t height, int bits);

// Reads / writes the raw value of pixel x of a packed row: indexes high bit first for 1, 2, 4
// and 8 bits, little-endian words for 16 and 32 bits, B,G,R for 24 bits.
std::uint32_t RawGet(const std::uint8_t* row, int x, int bits);
void RawSet(std::uint8_t* row, int x, int bits, std::uint32_t v);

// A w-bit channel widened to 8 bits by repeating its bits (5-bit 7 gives 57, as other readers
// do), and narrowed back with rounding.
inline std::uint8_t Widen(std::uint32_t v, int w) {
    if (w <= 0) return 0;
    if (w >= 8) return std::uint8_t(v >> (w - 8));
    std::uint32_t r = v << (8 - w);
    for (int s = w; s < 8; s *= 2)
        r |= r >> s;
    return std::uint8_t(r);
}
inline std::uint32_t Narrow(std::uint8_t c, int w) {
    const std::uint32_t max = (1u << w) - 1;
    return (std::uint32_t(c) * max + 127) / 255;
}

// One colour channel described by a bit mask.
struct MaskField {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    std::uint8_t Extract(std::uint32_t pix) const { return Widen((pix & mask) >> shift, width); }
};
MaskField MakeField(std::uint32_t mask);

// Decoder of one DIB pixel value to 0xAARRGGBB for 16 and 32 bits (bit fields or the plain
// layouts: 5-5-5 and BGRX). In 32 bits the byte no mask touches is read as alpha.
struct DirectDecoder {
    MaskField r, g, b;
    bool alphaByte = false;
    DirectDecoder(int bits, bool bitFields, std::uint32_t rm, std::uint32_t gm, std::uint32_t bm);
    std::uint32_t operator()(std::uint32_t pix) const {
        const std::uint32_t a = alphaByte ? (pix >> 24) : 255u;
        return (a << 24) | (std::uint32_t(r.Extract(pix)) << 16) | (std::uint32_t(g.Extract(pix)) << 8) |
               b.Extract(pix);
    }
};

inline std::uint32_t ArgbOf(const TRGBQuad& q) {
    return 0xFF000000u | (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}
inline std::uint32_t ArgbFromColor(TColor c, std::uint8_t a = 255) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(GetRValue(c)) << 16) |
           (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline TColor ColorFromArgb(std::uint32_t argb) {
    return RGB(std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb));
}

// Index of the palette entry nearest to the colour (squared RGB distance, first of equals).
int NearestIndex(const std::vector<TRGBQuad>& palette, std::uint32_t argb);

// The fixed palette for an indexed depth (1, 4 or 8 bits).
const std::vector<TRGBQuad>& FixedPalette(int bits);

} // namespace vellorin::pixel
