// Pixel formats, raw packed-pixel access and channel masks.
#include "platform/PixelCodec.h"
#include "platform/TBitmap.h"

namespace vellorin {

// 15-bit pixels are stored in 16-bit words, so their rows are laid out as 16 bits per pixel.
int BitsOf(TPixelFormat pf) {
    switch (pf) {
    case TPixelFormat::pf1bit:
        return 1;
    case TPixelFormat::pf4bit:
        return 4;
    case TPixelFormat::pf8bit:
        return 8;
    case TPixelFormat::pf15bit:
        return 16;
    case TPixelFormat::pf16bit:
        return 16;
    case TPixelFormat::pf24bit:
        return 24;
    case TPixelFormat::pf32bit:
        return 32;
    }
    // A value outside the listed formats falls through to 24 bits, the same depth that
    // PixelFormatForBits gives for a count it does not list.
    return 24;
}

TPixelFormat PixelFormatForBits(int bits) {
    // Any count not listed here, 2 and 24 included, gives pf24bit, and 15 gives pf15bit even
    // though BitsOf(pf15bit) reports 16.
    switch (bits) {
    case 1:
        return TPixelFormat::pf1bit;
    case 4:
        return TPixelFormat::pf4bit;
    case 8:
        return TPixelFormat::pf8bit;
    case 15:
        return TPixelFormat::pf15bit;
    case 16:
        return TPixelFormat::pf16bit;
    case 32:
        return TPixelFormat::pf32bit;
    default:
        return TPixelFormat::pf24bit;
    }
}

namespace pixel {

std::uint64_t CheckedStoreBytes(std::int64_t width, std::int64_t height, int bits) {
    // Both sides are bounded before they are multiplied. A width or height of 0 also gives 0, so 0
    // means either an empty store or a refusal.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return 0;
    const std::uint64_t row = std::uint64_t(TDibDescription::RowBytes(int(width), bits));
    const std::uint64_t total = row * std::uint64_t(height);
    // Example: 32768 x 32768 at 32 bits would need 4 GiB, which is over the 1 GiB cap, so the
    // result is 0.
    if (total > kMaxPixelBytes) return 0;
    return total;
}

std::uint32_t RawGet(const std::uint8_t* row, int x, int bits) {
    switch (bits) {
    case 1:
        // Bit pixels fill each byte from the high bit down. For x = 10 the value is in byte 1,
        // shifted right by 7 - 2 = 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2:
        return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4:
        // An even x sits in the high nibble and an odd x in the low nibble.
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8:
        return row[x];
    case 16:
        return std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
    case 24: {
        const std::uint8_t* p = row + 3 * x;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    }
    // 32 bits and any other depth not listed are read as four little-endian bytes.
    default: {
        const std::uint8_t* p = row + 4 * x;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    }
}

void RawSet(std::uint8_t* row, int x, int bits, std::uint32_t v) {
    switch (bits) {
    case 1: {
        const int s = 7 - (x & 7);
        // Only this pixel's bit is cleared and then set, so the other seven pixels that share the
        // byte keep their values.
        row[x >> 3] = std::uint8_t((row[x >> 3] & ~(1 << s)) | ((v & 1) << s));
        break;
    }
    case 2: {
        const int s = 6 - 2 * (x & 3);
        row[x >> 2] = std::uint8_t((row[x >> 2] & ~(3 << s)) | ((v & 3) << s));
        break;
    }
    case 4: {
        const int s = (x & 1) ? 0 : 4;
        row[x >> 1] = std::uint8_t((row[x >> 1] & ~(0xF << s)) | ((v & 0xF) << s));
        break;
    }
    case 8:
        row[x] = std::uint8_t(v);
        break;
    case 16:
        row[2 * x] = std::uint8_t(v);
        row[2 * x + 1] = std::uint8_t(v >> 8);
        break;
    case 24:
        row[3 * x] = std::uint8_t(v);
        row[3 * x + 1] = std::uint8_t(v >> 8);
        row[3 * x + 2] = std::uint8_t(v >> 16);
        break;
    // As in RawGet, every depth not listed is written as four bytes, low byte first.
    default:
        for (int i = 0; i < 4; ++i)
            row[4 * x + i] = std::uint8_t(v >> (8 * i));
        break;
    }
}

MaskField MakeField(std::uint32_t mask) {
    MaskField f;
    f.mask = mask;
    if (!mask) return f;
    // The loop stops at the lowest set bit, and it always ends because the mask is not zero.
    while (!((mask >> f.shift) & 1))
        ++f.shift;
    // Only the contiguous run from the lowest set bit counts; stray higher bits are ignored.
    while (f.shift + f.width < 32 && ((mask >> (f.shift + f.width)) & 1))
        ++f.width;
    // The mask is rebuilt from the run alone. 0x7C00 gives shift 10, width 5 and mask 0x7C00,
    // while 0x0F0F gives shift 0, width 4 and mask 0x000F. A full 32-bit run is handled on its own
    // because 1u << 32 is undefined.
    f.mask = f.width >= 32 ? 0xFFFFFFFFu : (((1u << f.width) - 1) << f.shift);
    return f;
}

DirectDecoder::DirectDecoder(int bits, bool bitFields, std::uint32_t rm, std::uint32_t gm, std::uint32_t bm) {
    if (!bitFields) {
        if (bits == 16) {
            // The plain 16-bit layout is 5-5-5 and the top bit is left unused.
            rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
        } else {
            rm = 0xFF0000, gm = 0x00FF00, bm = 0x0000FF;
        }
    }
    r = MakeField(rm);
    g = MakeField(gm);
    b = MakeField(bm);
    // Only 32-bit pixels can carry alpha, and only when no colour mask reaches into the top byte.
    // With the plain BGRX masks that byte is alpha, while a red mask of 0xFF000000 makes every
    // pixel opaque.
    alphaByte = bits == 32 && !((r.mask | g.mask | b.mask) & 0xFF000000u);
}

} // namespace pixel
} // namespace vellorin
