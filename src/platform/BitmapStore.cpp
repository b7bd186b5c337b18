// Conversions between a bitmap's stored pixel values and 0xAARRGGBB colours.
#include "platform/BitmapStore.h"

#include <algorithm>

namespace vellorin::pixel {

// Indexed formats look the raw value up in the palette; a value past the palette's end yields
// opaque black, so a short palette is never read out of range. Every result except the 32-bit case
// gets alpha 255.
std::uint32_t StoredToArgb(std::uint32_t raw, TPixelFormat pf, const std::vector<TRGBQuad>& palette) {
    switch (pf) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
        return raw < palette.size() ? ArgbOf(palette[raw]) : 0xFF000000u;
    case TPixelFormat::pf15bit:
        return 0xFF000000u | (std::uint32_t(Widen((raw >> 10) & 31, 5)) << 16) |
               (std::uint32_t(Widen((raw >> 5) & 31, 5)) << 8) | Widen(raw & 31, 5);
    // 16-bit gives green six bits (RRRRRGGGGGGBBBBB), while 15-bit gives five each; for example
    // 16-bit 0xF800 has red field 31 and zero green and blue, so only red is widened to a non-zero
    // value.
    case TPixelFormat::pf16bit:
        return 0xFF000000u | (std::uint32_t(Widen((raw >> 11) & 31, 5)) << 16) |
               (std::uint32_t(Widen((raw >> 5) & 63, 6)) << 8) | Widen(raw & 31, 5);
    // A 24-bit value carries no alpha, so opaque alpha is ORed in; a 32-bit value is taken as
    // already 0xAARRGGBB.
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
        // The key drops alpha, so colours that differ only in alpha share one cache entry and one
        // palette index.
        const std::uint32_t key = argb & 0xFFFFFFu;
        if (cache) {
            if (auto it = cache->find(key); it != cache->end()) return it->second;
        }
        const std::uint32_t idx = std::uint32_t(NearestIndex(palette, key));
        if (cache) cache->emplace(key, idx);
        return idx;
    }
    case TPixelFormat::pf15bit:
        // Red goes into bits 10 to 14, green into 5 to 9 and blue into 0 to 4, each cut down to
        // five bits by Narrow.
        return (Narrow(r, 5) << 10) | (Narrow(g, 5) << 5) | Narrow(b, 5);
    case TPixelFormat::pf16bit:
        return (Narrow(r, 5) << 11) | (Narrow(g, 6) << 5) | Narrow(b, 5);
    case TPixelFormat::pf24bit:
        // The alpha byte is dropped, since 24-bit storage has no room for it.
        return argb & 0xFFFFFFu;
    case TPixelFormat::pf32bit:
        return argb;
    }
    return argb;
}

RowDecoder::RowDecoder(TPixelFormat pf, const std::vector<TRGBQuad>& palette) : pf_(pf), bits_(BitsOf(pf)) {
    // The table is filled for all 256 values even when the palette is shorter; those extra entries
    // decode to opaque black. Formats of 1 and 4 bits use only the first 2 or 16 entries.
    if (IsIndexed(pf))
        for (std::uint32_t i = 0; i < 256; ++i)
            table_[i] = StoredToArgb(i, pf, palette);
}

void RowDecoder::operator()(const std::uint8_t* row, int width, std::uint32_t* argb) const {
    switch (pf_) {
    case TPixelFormat::pf8bit:
        for (int x = 0; x < width; ++x)
            argb[x] = table_[row[x]];
        return;
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
        for (int x = 0; x < width; ++x)
            argb[x] = table_[RawGet(row, x, bits_)];
        return;
    // Direct rows store their bytes as blue, green, red (then alpha for 32 bits), lowest byte
    // first.
    case TPixelFormat::pf24bit:
        for (int x = 0; x < width; ++x, row += 3)
            argb[x] = 0xFF000000u | std::uint32_t(row[0]) | (std::uint32_t(row[1]) << 8) |
                      (std::uint32_t(row[2]) << 16);
        return;
    case TPixelFormat::pf32bit:
        for (int x = 0; x < width; ++x, row += 4)
            argb[x] = std::uint32_t(row[0]) | (std::uint32_t(row[1]) << 8) | (std::uint32_t(row[2]) << 16) |
                      (std::uint32_t(row[3]) << 24);
        return;
    // 15- and 16-bit pixels are decoded one by one with an empty palette, which these formats
    // never read.
    default:
        for (int x = 0; x < width; ++x)
            argb[x] = StoredToArgb(RawGet(row, x, bits_), pf_, {});
        return;
    }
}

bool RowDecoder::ToDirect(const std::uint8_t* row, int width, TPixelFormat to, std::uint8_t* out) const {
    const bool to24 = to == TPixelFormat::pf24bit, to32 = to == TPixelFormat::pf32bit;
    if (!to24 && !to32) return false;
    if (pf_ == TPixelFormat::pf8bit) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = table_[row[x]];
            out[0] = std::uint8_t(c), out[1] = std::uint8_t(c >> 8), out[2] = std::uint8_t(c >> 16);
            if (to32)
                out[3] = 0xFF, out += 4;
            else
                out += 3;
        }
        return true;
    }
    // Turning 24 bits into 32 adds alpha 255; turning 32 into 24 drops alpha. Pairs such as 1-bit,
    // 4-bit, 15-bit, 16-bit or an unchanged format return false, leaving the caller to its general
    // path.
    if (pf_ == TPixelFormat::pf24bit && to32) {
        for (int x = 0; x < width; ++x, row += 3, out += 4)
            out[0] = row[0], out[1] = row[1], out[2] = row[2], out[3] = 0xFF;
        return true;
    }
    if (pf_ == TPixelFormat::pf32bit && to24) {
        for (int x = 0; x < width; ++x, row += 4, out += 3)
            out[0] = row[0], out[1] = row[1], out[2] = row[2];
        return true;
    }
    return false;
}

// An empty palette is passed, so this suits direct formats only; RawSet writes each value bits
// wide.
void StoreDirectRow(const std::uint32_t* argb, int width, TPixelFormat pf, std::uint8_t* row) {
    const int bits = BitsOf(pf);
    for (int x = 0; x < width; ++x)
        RawSet(row, x, bits, ArgbToStored(argb[x], pf, {}));
}

// With bits 4 the cap is 16: ten exact colours leave room for up to six fixed colours. A fixed
// colour is added only if no entry already matches its red, green and blue, with the reserved byte
// ignored.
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
