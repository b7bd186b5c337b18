// Conversions between a bitmap's stored pixel values and 0xAARRGGBB colours.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/PixelCodec.h"
#include "platform/TBitmap.h"

namespace vellorin::pixel {

// The colour of a stored value in format pf (alpha 255 except for 32-bit pixels).
std::uint32_t StoredToArgb(std::uint32_t raw, TPixelFormat pf, const std::vector<TRGBQuad>& palette);

// The stored value for a colour in format pf; indexed formats take the nearest palette entry,
// remembered in `cache` when one is given (conversions of whole images repeat colours a lot).
std::uint32_t ArgbToStored(std::uint32_t argb, TPixelFormat pf, const std::vector<TRGBQuad>& palette,
                           std::unordered_map<std::uint32_t, std::uint32_t>* cache = nullptr);

inline bool IsIndexed(TPixelFormat pf) {
    return BitsOf(pf) <= 8;
}

// The palette for an indexed format: `exact` colours first, then the fixed palette's colours
// that are missing, up to 2^bits entries.
std::vector<TRGBQuad> PaletteWithFixedFill(const std::vector<TRGBQuad>& exact, int bits);

} // namespace vellorin::pixel
