// The converters of libRaZaruv: pixel order within a byte (1 and 4 bits), row order, and the
// depth converters that bring odd depths to 4, 8, 16, 24 or 32 bits. Also the row helpers
// the savers share.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "rz_codec1.h"

namespace razaruv {

namespace {

// Reverses the order of the `bits`-wide groups inside a byte.
std::uint8_t ReverseGroups(std::uint8_t b, std::uint32_t bits) {
    // Group i counted from the low bits moves to position groups-1-i: for bits 4, 0x12 becomes
    // 0x21, and for bits 1 the byte is bit-reversed, e.g. 0x01 becomes 0x80.
    std::uint8_t out = 0;
    std::uint32_t groups = 8 / bits;
    std::uint8_t mask = static_cast<std::uint8_t>((1u << bits) - 1);
    for (std::uint32_t i = 0; i < groups; ++i) {
        std::uint8_t g = (b >> (i * bits)) & mask;
        out |= static_cast<std::uint8_t>(g << ((groups - 1 - i) * bits));
    }
    return out;
}

// One lookup table per group width, indexed by the byte value, so crossing a buffer costs one
// table read per byte.
struct CrossTables {
    std::uint8_t t1[256], t2[256], t4[256];
    CrossTables() {
        for (int i = 0; i < 256; ++i) {
            t1[i] = ReverseGroups(static_cast<std::uint8_t>(i), 1);
            t2[i] = ReverseGroups(static_cast<std::uint8_t>(i), 2);
            t4[i] = ReverseGroups(static_cast<std::uint8_t>(i), 4);
        }
    }
};

const CrossTables& Tables() {
    // Built once on first use; a function-local static is initialised once even when several
    // threads call in together.
    static const CrossTables tables;
    return tables;
}

// Nothing happens when the record's depth differs from `bits` or it has no pixels; the whole
// buffer, row padding included, is crossed: RowBytes times height bytes.
void CrossRecord(LPINFOSTR info, std::uint32_t bits) {
    if (!info || info->bitcount != bits || !info->p_bit_data) return;
    std::size_t size = std::size_t(RowBytes(info->width, bits)) * info->height;
    CrossBytes(static_cast<std::uint8_t*>(info->p_bit_data), size, bits);
}

// A colour field `mask` of a pixel value scaled to `outBits` bits.
std::uint32_t Field(std::uint32_t v, std::uint32_t mask, std::uint32_t outBits) {
    // The field is shifted down to bit 0 and rescaled with rounding: for mask 0x7C00 the shift is
    // 10 and m is 31, so field 16 gives (16*255 + 15) / 31 = 132 and field 31 gives 255.
    if (!mask) return 0;
    std::uint32_t shift = static_cast<std::uint32_t>(std::countr_zero(mask));
    std::uint64_t m = mask >> shift;
    std::uint64_t x = (v & mask) >> shift;
    std::uint64_t top = (std::uint64_t(1) << outBits) - 1;
    return static_cast<std::uint32_t>((x * top + m / 2) / m);
}

struct Masks {
    std::uint32_t r, g, b, a;
};

// The record's masks, or an even split of the pixel bits (blue lowest) when none are given.
Masks MasksOf(const INFOSTR* info) {
    // Any non-zero colour mask means the record's own masks are used, its alpha mask included.
    if (info->r_mask || info->g_mask || info->b_mask)
        return {info->r_mask, info->g_mask, info->b_mask, info->a_mask};
    std::uint32_t bits = info->bitcount;
    // At 32 bits with no masks the fourth byte gets no alpha mask; at 25 to 31 bits the bits above
    // 24 become alpha, e.g. 28 bits gives 0x0F000000.
    if (bits >= 24) {
        std::uint32_t a =
            bits > 24 ? static_cast<std::uint32_t>(((std::uint64_t(1) << (bits - 24)) - 1) << 24) : 0;
        return {0xFF0000, 0x00FF00, 0x0000FF, bits == 32 ? 0u : a};
    }
    // Below 24 bits each channel takes bits/3 bits and the remainder stays unused: 15 and 16 bits
    // both give 5-5-5 (0x7C00, 0x03E0, 0x001F), 18 bits gives 6-6-6.
    std::uint32_t n = bits / 3;
    std::uint32_t f = (1u << n) - 1;
    return {f << (2 * n), f << n, f, 0};
}

// A new record with the old one's non-pixel content moved over (chain, play order, values).
LPINFOSTR NewRecordLike(LPINFOSTR old, std::uint32_t bits) {
    // Allocates a zeroed top-down buffer at the new depth; on failure it returns null with `old`
    // untouched. The palette is not copied here.
    LPINFOSTR out = isirw_alloc_INFOSTR();
    if (!out) return nullptr;
    if (AllocImage(out, old->width, old->height, bits, ORDER_TOPDOWN) != ER_SUCCESS) {
        isirw_free_INFOSTR(out);
        return nullptr;
    }
    out->info0 = old->info0;
    out->info1 = old->info1;
    out->info2 = old->info2;
    out->info3 = old->info3;
    out->colorkey = old->colorkey;
    out->data_state = old->data_state;
    out->imgnumbers = old->imgnumbers;
    // The chain and play order change owner, so each extra block's parents is pointed at the new
    // record and the old record's pointers are cleared; the old record keeps its pixels and counts
    // one image.
    out->psubimg = old->psubimg;
    for (LPSUBIMGBLOCK b = out->psubimg; b; b = b->next)
        b->parents = out;
    out->play_number = old->play_number;
    out->play_order = old->play_order;
    old->psubimg = nullptr;
    old->play_order = nullptr;
    old->play_number = 0;
    old->imgnumbers = 1;
    // Masks follow the new depth, since every converter writes its pixels in the standard layout.
    SetStandardMasks(out);
    return out;
}

// Both bounds are inclusive; the 16-, 24- and 32-bit converters also take records already at that
// depth and re-encode them.
bool Readable(LPINFOSTR info, std::uint32_t lo, std::uint32_t hi) {
    return info && info->pp_line_addr && info->p_bit_data && info->bitcount >= lo && info->bitcount <= hi &&
           DimensionsAcceptable(info->width, info->height);
}

// Re-packs palette indices from the record's depth into `bits` (4 or 8), palette kept.
LPINFOSTR RepackIndices(LPINFOSTR info, std::uint32_t bits) {
    LPINFOSTR out = NewRecordLike(info, bits);
    if (!out) return nullptr;
    // The whole palette array is copied and pal_count held to 256; index values pass unchanged, so
    // a 3-bit index 5 stays 5 at 4 bits.
    out->pal_count = info->pal_count > 256 ? 256 : info->pal_count;
    std::memcpy(out->palette, info->palette, sizeof out->palette);
    for (std::uint32_t y = 0; y < info->height; ++y) {
        const std::uint8_t* src = Row(info, y);
        std::uint8_t* dst = Row(out, y);
        // GetPackedPixel reads the library's low-bits-first order, so a 3-bit pixel 2 starts at
        // bit 6 of byte 0 and runs into byte 1.
        for (std::uint32_t x = 0; x < info->width; ++x)
            SetPackedPixel(dst, x, bits, GetPackedPixel(src, x, info->bitcount));
    }
    return out;
}

} // namespace

void CrossBytes(std::uint8_t* data, std::size_t size, std::uint32_t bits) {
    // Only depths 1, 2 and 4 have a table; any other depth, or null data, leaves the buffer as it
    // is. Crossing twice restores the original bytes.
    const std::uint8_t* t = bits == 1   ? Tables().t1
                            : bits == 2 ? Tables().t2
                            : bits == 4 ? Tables().t4
                                        : nullptr;
    if (!t || !data) return;
    for (std::size_t i = 0; i < size; ++i)
        data[i] = t[data[i]];
}

bool IsGreyPalette(const INFOSTR* info) {
    std::uint32_t n = info->pal_count;
    // Fewer than two entries never count as grey. The expected values use the same integer formula
    // as SetGreyPalette, so with n = 16 they step by 17 from 0 to 255; the fourth field is not
    // compared.
    if (n < 2 || n > 256) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto g = static_cast<std::uint8_t>(i * 255 / (n - 1));
        const PALITEM& p = info->palette[i];
        if (p.red != g || p.green != g || p.blue != g) return false;
    }
    return true;
}

void RowToBgra(const INFOSTR* info, std::uint32_t y, std::uint8_t* out) {
    const std::uint8_t* row = Row(info, y);
    std::uint32_t bits = info->bitcount;
    // Index depths go through the palette and always come out opaque.
    if (bits <= 8) {
        for (std::uint32_t x = 0; x < info->width; ++x) {
            std::uint32_t i = GetPackedPixel(row, x, bits);
            PALITEM p = i < 256 ? info->palette[i] : PALITEM{0, 0, 0, 0};
            out[4 * x] = p.blue;
            out[4 * x + 1] = p.green;
            out[4 * x + 2] = p.red;
            out[4 * x + 3] = 255;
        }
        return;
    }
    Masks m = MasksOf(info);
    // `standard` means the record's masks, or the default ones, put blue, green and red in the low
    // three bytes.
    const bool standard = m.r == 0xFF0000u && m.g == 0x00FF00u && m.b == 0x0000FFu;
    // The common layouts are already B, G, R bytes: copy them without unpacking each pixel.
    if (standard && bits == 24) {
        for (std::uint32_t x = 0; x < info->width; ++x) {
            out[4 * x] = row[3 * x];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 2];
            out[4 * x + 3] = 255;
        }
        return;
    }
    // Copied whole only when alpha sits in the top byte or there is none; with no alpha the fourth
    // byte is then forced to 255.
    if (standard && bits == 32 && (m.a == 0xFF000000u || m.a == 0)) {
        std::memcpy(out, row, std::size_t(info->width) * 4);
        if (m.a == 0)
            for (std::uint32_t x = 0; x < info->width; ++x)
                out[4 * x + 3] = 255;
        return;
    }
    // Every other layout is unpacked pixel by pixel and each field rescaled to 8 bits; a 15-bit
    // pixel 0x7FFF gives 255, 255, 255 and, lacking an alpha mask, alpha 255.
    for (std::uint32_t x = 0; x < info->width; ++x) {
        std::uint32_t v = GetPackedPixel(row, x, bits);
        out[4 * x] = static_cast<std::uint8_t>(Field(v, m.b, 8));
        out[4 * x + 1] = static_cast<std::uint8_t>(Field(v, m.g, 8));
        out[4 * x + 2] = static_cast<std::uint8_t>(Field(v, m.r, 8));
        out[4 * x + 3] = m.a ? static_cast<std::uint8_t>(Field(v, m.a, 8)) : 255;
    }
}

void RowToDibOrder(const INFOSTR* info, std::uint32_t y, std::uint8_t* out) {
    // `out` must hold RowBytes for the width and depth, padding included; only 1-, 2- and 4-bit
    // rows are reordered, other depths below 8 are copied as they are.
    std::uint32_t n = RowBytes(info->width, info->bitcount);
    std::memcpy(out, Row(info, y), n);
    if (info->bitcount < 8) CrossBytes(out, n, info->bitcount);
}

// A null record, missing buffers, refused dimensions or a depth outside this list each make a
// record unsavable.
bool RecordSavable(const INFOSTR* info) {
    if (!info || !info->p_bit_data || !info->pp_line_addr) return false;
    if (!DimensionsAcceptable(info->width, info->height)) return false;
    switch (info->bitcount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

} // namespace razaruv

using namespace razaruv;

extern "C" {

void _1_to_cross(LPINFOSTR info) {
    // Acts only on a 1-bit record; calling it twice returns the pixels to their first order.
    CrossRecord(info, 1);
}

void _4_to_cross(LPINFOSTR info) {
    CrossRecord(info, 4);
}

// Only a top-down record is flipped; any other order returns success untouched, so a second call
// changes nothing.
int _v_conv(LPINFOSTR info) {
    if (!info || !info->p_bit_data || !info->pp_line_addr) return ER_BADIMAGE;
    if (info->order != ORDER_TOPDOWN) return ER_SUCCESS;
    std::size_t row = RowBytes(info->width, info->bitcount);
    auto* data = static_cast<std::uint8_t*>(info->p_bit_data);
    std::vector<std::uint8_t> tmp(row);
    // Swaps memory rows pairwise from both ends through one row of scratch, e.g. with height 4
    // rows 0 and 3, then 1 and 2; with height 0 or 1 nothing moves.
    for (std::uint32_t top = 0, bottom = info->height ? info->height - 1 : 0; top < bottom; ++top, --bottom) {
        std::memcpy(tmp.data(), data + top * row, row);
        std::memcpy(data + top * row, data + bottom * row, row);
        std::memcpy(data + bottom * row, tmp.data(), row);
    }
    // The addresses are rebuilt so entry y still names the same picture row: after the swap the
    // top row lies last in memory, hence entry 0 points at memory row height-1.
    for (std::uint32_t y = 0; y < info->height; ++y)
        info->pp_line_addr[y] = data + std::size_t(info->height - 1 - y) * row;
    info->order = ORDER_BOTTOMUP;
    return ER_SUCCESS;
}

LPINFOSTR _23to4(LPINFOSTR info) {
    // On success returns a new 4-bit record that has taken over the chain and play order, the
    // original keeping its own pixels; null, with nothing moved, when the depth is not 2 or 3 or
    // memory runs out.
    if (!Readable(info, 2, 3)) return nullptr;
    return RepackIndices(info, 4);
}

LPINFOSTR _567to8(LPINFOSTR info) {
    // The same contract for 5 to 7 bits, repacked to 8.
    if (!Readable(info, 5, 7)) return nullptr;
    return RepackIndices(info, 8);
}

LPINFOSTR _9_10_11_12_13_14_15to16(LPINFOSTR info) {
    if (!Readable(info, 9, 16)) return nullptr;
    // Each field found through MasksOf is rescaled to 5 bits and packed little-endian as 5-5-5
    // with the top bit zero; with masks for 5-6-5, a green of 63 becomes (63*31 + 31) / 63 = 31.
    Masks m = MasksOf(info);
    LPINFOSTR out = NewRecordLike(info, 16);
    if (!out) return nullptr;
    for (std::uint32_t y = 0; y < info->height; ++y) {
        const std::uint8_t* src = Row(info, y);
        std::uint8_t* dst = Row(out, y);
        for (std::uint32_t x = 0; x < info->width; ++x) {
            std::uint32_t v = GetPackedPixel(src, x, info->bitcount);
            std::uint32_t o = (Field(v, m.r, 5) << 10) | (Field(v, m.g, 5) << 5) | Field(v, m.b, 5);
            dst[2 * x] = static_cast<std::uint8_t>(o);
            dst[2 * x + 1] = static_cast<std::uint8_t>(o >> 8);
        }
    }
    return out;
}

LPINFOSTR _17_18_19_20_21_22_23to24(LPINFOSTR info) {
    if (!Readable(info, 17, 24)) return nullptr;
    // Fields are rescaled to 8 bits and written in B, G, R order; any alpha is dropped.
    Masks m = MasksOf(info);
    LPINFOSTR out = NewRecordLike(info, 24);
    if (!out) return nullptr;
    for (std::uint32_t y = 0; y < info->height; ++y) {
        const std::uint8_t* src = Row(info, y);
        std::uint8_t* dst = Row(out, y);
        for (std::uint32_t x = 0; x < info->width; ++x) {
            std::uint32_t v = GetPackedPixel(src, x, info->bitcount);
            dst[3 * x] = static_cast<std::uint8_t>(Field(v, m.b, 8));
            dst[3 * x + 1] = static_cast<std::uint8_t>(Field(v, m.g, 8));
            dst[3 * x + 2] = static_cast<std::uint8_t>(Field(v, m.r, 8));
        }
    }
    return out;
}

LPINFOSTR _25_26_27_28_29_30_31to32(LPINFOSTR info) {
    if (!Readable(info, 25, 32)) return nullptr;
    LPINFOSTR out = NewRecordLike(info, 32);
    // RowToBgra does the work, so alpha is kept where a mask gives it and set to 255 otherwise, as
    // for a 32-bit record without masks.
    if (!out) return nullptr;
    for (std::uint32_t y = 0; y < info->height; ++y)
        RowToBgra(info, y, Row(out, y));
    return out;
}

} // extern "C"
