// The fixed palettes an indexed bitmap falls back to, and nearest-colour search.
#include <array>

#include "platform/PixelCodec.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {
TRGBQuad Quad(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TRGBQuad{b, g, r, 0};
}

std::vector<TRGBQuad> BuildVga() {
    return {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
            Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
            Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
            Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
}

// The 16 VGA colours first (so a 4-bit image keeps its indexes), then a 6x6x6 colour cube, then
// greys between the cube's levels.
std::vector<TRGBQuad> BuildHalftone() {
    std::vector<TRGBQuad> p = BuildVga();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back(Quad(std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51)));
    // 8, 18, ... 248 without 128 (a VGA grey): 24 greys, none on the cube's levels.
    for (int v = 8; v < 256; v += 10)
        if (v != 128) p.push_back(Quad(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
    return p;
}
} // namespace

const std::vector<TRGBQuad>& MonoPalette() {
    static const std::vector<TRGBQuad> p = {Quad(0, 0, 0), Quad(255, 255, 255)};
    return p;
}
const std::vector<TRGBQuad>& VgaPalette() {
    static const std::vector<TRGBQuad> p = BuildVga();
    return p;
}
const std::vector<TRGBQuad>& HalftonePalette() {
    static const std::vector<TRGBQuad> p = BuildHalftone();
    return p;
}

namespace pixel {

const std::vector<TRGBQuad>& FixedPalette(int bits) {
    if (bits <= 1) return MonoPalette();
    if (bits <= 4) return VgaPalette();
    return HalftonePalette();
}

int NearestIndex(const std::vector<TRGBQuad>& palette, std::uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    int best = 0;
    int bestDist = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = r - palette[i].rgbRed, dg = g - palette[i].rgbGreen, db = b - palette[i].rgbBlue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = int(i);
            if (d == 0) break;
        }
    }
    return best;
}

} // namespace pixel
} // namespace vellorin
