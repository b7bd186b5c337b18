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

// Reads whole rows of stored pixels as 0xAARRGGBB colours (StoredToArgb for each pixel), with
// the palette looked up once instead of per pixel.
class RowDecoder {
  public:
    RowDecoder(TPixelFormat pf, const std::vector<TRGBQuad>& palette);
    void operator()(const std::uint8_t* row, int width, std::uint32_t* argb) const;
    // Writes the row straight into a direct-colour row of format `to` when that pair has a
    // short way (indexes and 24/32 bits into 24/32 bits); false when it has none.
    bool ToDirect(const std::uint8_t* row, int width, TPixelFormat to, std::uint8_t* out) const;

  private:
    TPixelFormat pf_;
    int bits_;
    std::uint32_t table_[256] = {};
};

// Stores colours into a row of a direct-colour format (15, 16, 24 or 32 bits).
void StoreDirectRow(const std::uint32_t* argb, int width, TPixelFormat pf, std::uint8_t* row);

// The palette for an indexed format: `exact` colours first, then the fixed palette's colours
// that are missing, up to 2^bits entries.
std::vector<TRGBQuad> PaletteWithFixedFill(const std::vector<TRGBQuad>& exact, int bits);

} // namespace vellorin::pixel
