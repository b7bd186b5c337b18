// Device-independent bits in and out of a bitmap (SetDIBits / GetDIBits).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/BitmapStore.h"
#include "platform/TBitmap.h"

namespace vellorin {

using namespace pixel;

namespace {
// A negative Height marks top-down rows. INT32_MIN is refused because std::abs of it overflows,
// and BitFields masks are accepted only for 16 and 32 bits. The description is also refused when
// CheckedStoreBytes gives 0.
bool UsableDescription(const TDibDescription& d) {
    switch (d.BitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    if (d.Width <= 0 || d.Height == 0 || d.Height == INT32_MIN) return false;
    if (d.BitFields && d.BitCount != 16 && d.BitCount != 32) return false;
    return CheckedStoreBytes(d.Width, std::abs(d.Height), d.BitCount) != 0;
}
} // namespace

// Writes only the top-left overlap of the source and the bitmap, and pixels outside it keep their
// values. Returns false, changing nothing, when `bits` is shorter than RowBytes times the row
// count.
bool TBitmap::SetDIBits(const TDibDescription& desc, std::span<const std::uint8_t> bits) {
    if (!UsableDescription(desc)) return false;
    const int srcH = std::abs(desc.Height);
    const std::uint64_t srcRow = std::uint64_t(TDibDescription::RowBytes(desc.Width, desc.BitCount));
    if (srcRow * std::uint64_t(srcH) > bits.size()) return false;

    const int w = std::min(desc.Width, width_), h = std::min(srcH, height_);
    const int dstBits = BitCount();
    // A positive Height stores the rows bottom-up. With srcH = 4, top row y = 0 is read from
    // stored row 3.
    auto srcRowAt = [&](int y) { // y counts from the top
        const int stored = desc.Height > 0 ? srcH - 1 - y : y;
        return bits.data() + std::size_t(stored) * std::size_t(srcRow);
    };

    if (desc.BitCount <= 8) {
        // Adopting the source table needs an indexed bitmap that is fully covered and a table that
        // fits. For example, an 8-bit bitmap takes at most 1 << 8 = 256 colours.
        const bool adopt = IsIndexed(pf_) && desc.Width >= width_ && srcH >= height_ &&
                           !desc.Colors.empty() && desc.Colors.size() <= (std::size_t(1) << dstBits);
        if (adopt) {
            // The bits cover the whole bitmap and their colours fit: take their colour table, so
            // the indexes stay exact.
            palette_ = PaletteWithFixedFill(desc.Colors, dstBits);
            // Indexes past the end of the source table map to the palette entry nearest to colour
            // value 0.
            const std::uint32_t black = std::uint32_t(NearestIndex(palette_, 0));
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* src = srcRowAt(y);
                std::uint8_t* dst = ScanLine(y);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t idx = RawGet(src, x, desc.BitCount);
                    RawSet(dst, x, dstBits, idx < desc.Colors.size() ? idx : black);
                }
            }
            return true;
        }
        // Without adoption, each pixel goes through the source table to ARGB and is then converted
        // to this bitmap's format. An index outside the table becomes 0xFF000000, and the cache
        // keeps each colour's conversion for reuse.
        std::unordered_map<std::uint32_t, std::uint32_t> cache;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = srcRowAt(y);
            std::uint8_t* dst = ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t idx = RawGet(src, x, desc.BitCount);
                const std::uint32_t c = idx < desc.Colors.size() ? ArgbOf(desc.Colors[idx]) : 0xFF000000u;
                RawSet(dst, x, dstBits, ArgbToStored(c, pf_, palette_, &cache));
            }
        }
        return true;
    }

    // 24-bit pixels are used as RGB with full alpha. Other depths go through DirectDecoder with
    // the masks, and the cache is passed only when the bitmap is indexed.
    const DirectDecoder decode(desc.BitCount, desc.BitFields, desc.RedMask, desc.GreenMask, desc.BlueMask);
    std::unordered_map<std::uint32_t, std::uint32_t> cache;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = srcRowAt(y);
        std::uint8_t* dst = ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t raw = RawGet(src, x, desc.BitCount);
            const std::uint32_t c = desc.BitCount == 24 ? (0xFF000000u | raw) : decode(raw);
            RawSet(dst, x, dstBits, ArgbToStored(c, pf_, palette_, IsIndexed(pf_) ? &cache : nullptr));
        }
    }
    return true;
}

std::vector<std::uint8_t> TBitmap::GetDIBits(TDibDescription& desc, bool topDown) const {
    desc = TDibDescription{};
    desc.Width = width_;
    desc.Height = topDown ? -height_ : height_;
    desc.BitCount = BitCount();
    switch (pf_) {
    case TPixelFormat::pf15bit:
        desc.RedMask = 0x7C00, desc.GreenMask = 0x03E0, desc.BlueMask = 0x001F;
        break;
    case TPixelFormat::pf16bit:
        desc.BitFields = true;
        desc.RedMask = 0xF800, desc.GreenMask = 0x07E0, desc.BlueMask = 0x001F;
        break;
    case TPixelFormat::pf24bit:
    case TPixelFormat::pf32bit:
        desc.RedMask = 0xFF0000, desc.GreenMask = 0x00FF00, desc.BlueMask = 0x0000FF;
        break;
    default:
        desc.Colors = palette_;
        break;
    }
    const std::size_t row = std::size_t(RowBytes());
    std::vector<std::uint8_t> out(row * height_);
    for (int y = 0; y < height_; ++y) {
        const int to = topDown ? y : height_ - 1 - y;
        std::memcpy(out.data() + std::size_t(to) * row, ScanLine(y), row);
    }
    return out;
}

} // namespace vellorin
