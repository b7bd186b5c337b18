// Decoding of device-independent bitmaps (the body of BMP files and of ICO/CUR pages):
// core and info headers, colour tables, bit fields, RLE4 and RLE8, and the icon AND mask.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rz_codec1.h"

namespace razaruv {

using vellorin::ByteReader;
using vellorin::RangeFits;

namespace {

enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

struct RecordDeleter {
    void operator()(LPINFOSTR p) const { isirw_free_INFOSTR(p); }
};
using RecordPtr = std::unique_ptr<INFOSTR, RecordDeleter>;

// Expands RLE8 or RLE4 data into 8-bit indices. Rows run bottom-up in the file; pixels that
// fall outside the image are dropped, a short stream leaves the rest at index 0.
int DecodeRle(LPINFOSTR out, ByteReader r, bool rle4) {
    std::uint32_t x = 0, y = 0; // y counted from the bottom
    const std::uint32_t w = out->width, h = out->height;
    auto put = [&](std::uint8_t v) {
        if (x < w && y < h) Row(out, h - 1 - y)[x] = v;
        ++x;
    };
    while (y < h) {
        std::uint8_t n = r.u8();
        std::uint8_t c = r.u8();
        if (!r.ok()) return ER_BADIMAGE;
        if (n > 0) {
            for (std::uint32_t i = 0; i < n; ++i)
                put(rle4 ? ((i & 1) ? (c & 0x0F) : (c >> 4)) : c);
        } else if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            break;
        } else if (c == 2) {
            x += r.u8();
            y += r.u8();
            if (!r.ok()) return ER_BADIMAGE;
        } else {
            std::uint32_t bytes = rle4 ? (c + 1u) / 2 : c;
            auto data = r.bytes(bytes);
            if (!r.ok()) return ER_BADIMAGE;
            for (std::uint32_t i = 0; i < c; ++i)
                put(rle4 ? ((i & 1) ? (data[i / 2] & 0x0F) : (data[i / 2] >> 4)) : data[i]);
            if (bytes & 1) r.skip(1);
        }
    }
    return ER_SUCCESS;
}

// Decodes the colour part of a DIB into a record at its own depth (library order).
int DecodeColour(LPINFOSTR out, std::span<const std::uint8_t> dib, std::uint64_t pixelOffset, bool iconPage,
                 std::uint64_t* endOfPixels) {
    ByteReader r(dib);
    std::uint32_t biSize = r.u32le();
    std::int64_t width, height;
    std::uint32_t bits, compression = BI_RGB, clrUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::uint32_t palEntrySize = 4;
    std::uint64_t palOffset;
    if (biSize == 12) {
        width = r.u16le();
        height = r.i16le();
        r.u16le();
        bits = r.u16le();
        palEntrySize = 3;
        palOffset = 12;
    } else if (biSize >= 40 && biSize <= 1024) {
        width = r.i32le();
        height = r.i32le();
        r.u16le();
        bits = r.u16le();
        compression = r.u32le();
        r.u32le();
        r.u32le();
        r.u32le();
        clrUsed = r.u32le();
        palOffset = biSize;
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            // A plain 40-byte header keeps its masks right after it; longer headers hold them.
            ByteReader m =
                biSize >= 52 ? r.sub(40, 16) : r.sub(40, compression == BI_ALPHABITFIELDS ? 16 : 12);
            masks[0] = m.u32le();
            masks[1] = m.u32le();
            masks[2] = m.u32le();
            if (compression == BI_ALPHABITFIELDS || biSize >= 56) masks[3] = m.u32le();
            if (!m.ok() && compression == BI_BITFIELDS && biSize < 56 && masks[2] == 0) return ER_BADIMAGE;
            if (biSize == 40) palOffset += compression == BI_ALPHABITFIELDS ? 16 : 12;
        }
    } else {
        return ER_NONIMAGE;
    }
    if (!r.ok()) return ER_BADIMAGE;
    if (iconPage) height /= 2;
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return ER_BADIMAGE;
    if (!DimensionsAcceptable(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)))
        return ER_BADIMAGE;
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);

    bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (rle && (topDown || iconPage || bits != (compression == BI_RLE8 ? 8u : 4u))) return ER_BADIMAGE;
    if (!rle && compression != BI_RGB && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS)
        return ER_NSIMGFOR;
    if (compression != BI_RGB && !rle && bits != 16 && bits != 32) return ER_BADIMAGE;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return ER_BADIMAGE;

    // Colour table: up to 256 entries are used; a larger count only moves the pixel start.
    std::uint64_t palEntries = 0;
    if (bits <= 8)
        palEntries = clrUsed ? clrUsed : (1u << bits);
    else
        palEntries = clrUsed;
    if (palEntries > 65536) return ER_BADIMAGE;
    if (bits <= 8) {
        std::uint32_t used =
            static_cast<std::uint32_t>(palEntries > (1u << bits) ? (1u << bits) : palEntries);
        ByteReader p = r.sub(palOffset, std::uint64_t(used) * palEntrySize);
        if (!p.ok()) return ER_BADIMAGE;
        out->pal_count = used;
        for (std::uint32_t i = 0; i < used; ++i) {
            out->palette[i].blue = p.u8();
            out->palette[i].green = p.u8();
            out->palette[i].red = p.u8();
            out->palette[i].reserved = 0;
            if (palEntrySize == 4) p.u8();
        }
    }
    std::uint64_t start = pixelOffset ? pixelOffset : palOffset + palEntries * palEntrySize;

    if (rle) {
        int rc = AllocImage(out, w, h, 8, ORDER_BOTTOMUP);
        if (rc != ER_SUCCESS) return rc;
        if (start > dib.size()) return ER_BADIMAGE;
        rc = DecodeRle(out, r.sub(start, dib.size() - start), compression == BI_RLE4);
        *endOfPixels = dib.size();
        return rc;
    }

    std::uint64_t rowBytes = RowBytes(w, bits);
    if (!RangeFits(start, rowBytes * h, dib.size())) return ER_BADIMAGE;
    // Every byte is copied from the file, so the block needs no clearing; rows are stored top
    // row first whatever the file's order, which is the order the bitmaps use.
    int rc = AllocImage(out, w, h, bits, ORDER_TOPDOWN, /*zeroed=*/false);
    if (rc != ER_SUCCESS) return rc;
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(Row(out, y), dib.data() + start + rowBytes * (topDown ? y : h - 1 - y), rowBytes);
    *endOfPixels = start + rowBytes * h;
    if (bits < 8) CrossBytes(static_cast<std::uint8_t*>(out->p_bit_data), rowBytes * h, bits);
    if (bits == 16) {
        if (compression == BI_RGB)
            SetStandardMasks(out);
        else
            out->r_mask = masks[0], out->g_mask = masks[1], out->b_mask = masks[2], out->a_mask = masks[3];
    } else if (bits == 32) {
        if (compression == BI_RGB) {
            SetStandardMasks(out);
            // A plain 32-bit DIB often leaves the fourth byte at zero: alpha only when used.
            bool anyAlpha = false;
            const auto* d = static_cast<const std::uint8_t*>(out->p_bit_data);
            for (std::uint64_t i = 3; i < rowBytes * h && !anyAlpha; i += 4)
                anyAlpha = d[i] != 0;
            if (!anyAlpha) out->a_mask = 0;
        } else {
            out->r_mask = masks[0], out->g_mask = masks[1], out->b_mask = masks[2], out->a_mask = masks[3];
        }
    } else if (bits == 24) {
        SetStandardMasks(out);
    }
    return ER_SUCCESS;
}

} // namespace

template <typename Image>
int DecodeDib(Image* img, std::span<const std::uint8_t> dib, std::uint64_t pixelOffset, bool iconPage) {
    RecordPtr tmp(isirw_alloc_INFOSTR());
    if (!tmp) return ER_MEMORYERR;
    std::uint64_t end = 0;
    int rc = DecodeColour(tmp.get(), dib, pixelOffset, iconPage, &end);
    if (rc != ER_SUCCESS) return rc;
    if (!iconPage) {
        MovePixels(img, tmp.get());
        img->colorkey = RAZARUV_NO_COLORKEY;
        return ER_SUCCESS;
    }
    // Icon page: colour and AND mask become B,G,R,A. A 32-bit page that carries alpha keeps it;
    // otherwise a set mask bit makes the pixel transparent (screen-inverting pixels included).
    const std::uint32_t w = tmp->width, h = tmp->height;
    std::uint64_t maskRow = RowBytes(w, 1);
    if (!RangeFits(end, maskRow * h, dib.size())) return ER_BADIMAGE;
    rc = AllocImage(img, w, h, 32, ORDER_BOTTOMUP);
    if (rc != ER_SUCCESS) return rc;
    SetStandardMasks(img);
    img->pal_count = 0;
    img->colorkey = RAZARUV_NO_COLORKEY;
    bool useAlpha = tmp->bitcount == 32 && tmp->a_mask != 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* dst = Row(img, y);
        RowToBgra(tmp.get(), y, dst);
        const std::uint8_t* mask = dib.data() + end + maskRow * (h - 1 - y); // mask rows run bottom-up
        for (std::uint32_t x = 0; x < w; ++x) {
            bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            if (!useAlpha) dst[4 * x + 3] = transparent ? 0 : 255;
        }
    }
    return ER_SUCCESS;
}

template int DecodeDib<INFOSTR>(INFOSTR*, std::span<const std::uint8_t>, std::uint64_t, bool);
template int DecodeDib<SUBIMGBLOCK>(SUBIMGBLOCK*, std::span<const std::uint8_t>, std::uint64_t, bool);

} // namespace razaruv
