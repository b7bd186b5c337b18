// RGB to HSL, system colour values and the caption colour rule.
#include "view/uRaZaruvics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vellorin {

namespace {
// Rounds to nearest with ties to even (the default floating-point rounding mode).
int RoundEven(double v) {
    // nearbyint follows the current rounding mode, to nearest with ties to even unless changed:
    // 12.5 becomes 12 and 13.5 becomes 14.
    return static_cast<int>(std::nearbyint(v));
}

constexpr TColor kSystemColorFlag = 0xFF000000u;

// The standard values of the system colours, by index.
constexpr std::array<TColor, 31> kSystemColors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(51, 153, 255),
    RGB(240, 240, 240)};
} // namespace

// Lightness is the mean of the largest and smallest channel. Saturation is their difference over
// their sum, or over its complement when light. Hue depends on which channel is largest.
void RGBToHSL(std::uint8_t R, std::uint8_t G, std::uint8_t B, int& H, int& S, int& L) {
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    // Greys keep hue and saturation 0, which also keeps d, the divisor below, from being zero.
    if (mx != mn) {
        const double d = mx - mn;
        s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        if (mx == r)
            h = (g - b) / d;
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
        // A negative hue (red largest, blue above green) is brought back into 0..1.
        if (h < 0) h += 1;
    }
    H = RoundEven(h * 360);
    S = RoundEven(s * 100);
    L = RoundEven(l * 100);
}

TColor ResolveColor(TColor color) {
    if ((color & 0xFF000000u) == kSystemColorFlag) {
        const std::size_t index = color & 0xFFu;
        // A system index past the table resolves to black.
        return index < kSystemColors.size() ? kSystemColors[index] : clBlack;
    }
    return color & 0x00FFFFFFu;
}

TColor CaptionTextColor(TColor background) {
    const TColor c = ResolveColor(background);
    int h = 0, s = 0, l = 0;
    RGBToHSL(GetRValue(c), GetGValue(c), GetBValue(c), h, s, l);
    // L is already rounded: RGB(128,128,128) has L 50 and gets white; RGB(130,130,130) has L 51
    // and gets black.
    return l < 51 ? clWhite : clBlack;
}

} // namespace vellorin
