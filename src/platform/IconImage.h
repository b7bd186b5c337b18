// The platform's icon object: one image page decoded to colour (XOR) pixels and a mask (AND),
// plus the rule by which Windows puts such an icon on a surface.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vellorin {

struct TIconImage {
    int Width = 0;
    int Height = 0;
    // Colour pixels, top row first, as 0xAARRGGBB.
    std::vector<std::uint32_t> Xor;
    // One byte per pixel, top row first: 1 where the mask bit is set (transparent or inverting).
    std::vector<std::uint8_t> And;
    // A 32-bit page with any non-zero alpha is blended by alpha instead of AND/XOR.
    bool AlphaBlend = false;

    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Decodes one image page (a DIB with doubled height and mask, 1/4/8/16/24/32 bits, or a
// PNG-compressed page). False on anything it cannot decode; never reads past `page`.
bool DecodeIconPage(std::span<const std::uint8_t> page, TIconImage& out);

// The icon as premultiplied 0xAARRGGBB pixels, top row first, for scaling: transparent where the
// mask clears a pixel; a pixel that inverts the screen counts as opaque in its own colour.
std::vector<std::uint32_t> IconToPremultiplied(const TIconImage& icon);

// Puts one icon pixel onto a destination pixel (both 0xAARRGGBB; the destination's alpha is kept).
// AND with the mask, then XOR the colour; or blend by alpha for AlphaBlend icons.
std::uint32_t CompositeIconPixel(std::uint32_t dst, const TIconImage& icon, std::size_t index);

} // namespace vellorin
