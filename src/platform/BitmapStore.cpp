// Conversions between a bitmap's stored pixel values and 0xAARRGGBB colours.
#include "platform/BitmapStore.h"

#include <algorithm>

namespace vellorin::pixel {

std::uint32_t StoredToArgb(std::uint32_t raw, TPixelFormat pf, const std::vector<TRGBQuad>& palette) {
    switch (pf) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
        return raw < palette.size() ? ArgbOf(palette[raw]) : 0xFF000000u;
    case TPixelFormat::pf15bit:
        return 0xFF000000u | (std::uint32_t(Widen((raw >> 10) & 31, 5)) << 16) |
               (std::uint32_t(Widen((raw >> 5) & 31, 5)) << 8) | Widen(raw & 31, 5);
    case TPixelFormat::pf16bit:
        return 0xFF000000u | (std::uint32_t(Widen((raw >> 11) & 31, 5)) << 16) |
               (std::uint32_t(Widen((raw >> 5) & 63, 6)) << 8) | Widen(raw & 31, 5);
    case TPixelFormat::pf24bit:
        return 0xFF000000u | raw;
    case TPixelFormat::pf32bit:
        return raw;
    }
    return raw;
}

std::uint32_t ArgbToStored(std::uint32_t argb, TPixelFormat pf, const std::vector<TRGBQuad>& palette,
                           std::unordered_map<std::uint32_t, std::uint32_t>* cache) {
    const std::uint8_t r = std::uint8_t(argb >> 16), g = std::uint8_t(argb >> 8), b = std::uint8_t(argb);
    switch (pf) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
        const std::uint32_t key = argb & 0xFFFFFFu;
        if (cache) {
            if (auto it = cache->find(key); it != cache->end()) return it->second;
        }
        const std::uint32_t idx = std::uint32_t(NearestIndex(palette, key));
        if (cache) cache->emplace(key, idx);
        return idx;
    }
    case TPixelFormat::pf15bit:
        return (Narrow(r, 5) << 10) | (Narrow(g, 5) << 5) | Narrow(b, 5);
    case TPixelFormat::pf16bit:
        return (Narrow(r, 5) << 11) | (Narrow(g, 6) << 5) | Narrow(b, 5);
    case TPixelFormat::pf24bit:
        return argb & 0xFFFFFFu;
    case TPixelFormat::pf32bit:
        return argb;
    }
    return argb;
}

std::vector<TRGBQuad> PaletteWithFixedFill(const std::vector<TRGBQuad>& exact, int bits) {
    const std::size_t cap = std::size_t(1) << bits;
    std::vector<TRGBQuad> out(exact.begin(), exact.begin() + std::min(exact.size(), cap));
    for (const TRGBQuad& q : FixedPalette(bits)) {
        if (out.size() >= cap) break;
        const bool present = std::any_of(out.begin(), out.end(), [&](const TRGBQuad& o) {
            return o.rgbRed == q.rgbRed && o.rgbGreen == q.rgbGreen && o.rgbBlue == q.rgbBlue;
        });
        if (!present) out.push_back(q);
    }
    return out;
}

} // namespace vellorin::pixel
