// Decoding of device-independent bitmaps (the body of BMP files and of ICO/CUR pages):
// core and info headers, colour tables, bit fields, RLE4 and RLE8, and the icon AND mask.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/DibReader.h"
#include "rz_codec1.h"

namespace razaruv {

namespace {

struct RecordDeleter {
    void operator()(LPINFOSTR p) const { isirw_free_INFOSTR(p); }
};
using RecordPtr = std::unique_ptr<INFOSTR, RecordDeleter>;

int CodeOf(vellorin::dib::TDibFault fault) {
    switch (fault) {
    case vellorin::dib::TDibFault::None:
        return ER_SUCCESS;
    case vellorin::dib::TDibFault::NotDib:
        return ER_NONIMAGE;
    case vellorin::dib::TDibFault::Unsupported:
        return ER_NSIMGFOR;
    default:
        return ER_BADIMAGE;
    }
}

// Decodes the colour part of a DIB into a record at its own depth (library order); the shared
// DIB reader checks the header, the table and the caps.
int DecodeColour(LPINFOSTR out, std::span<const std::uint8_t> dib, std::uint64_t pixelOffset, bool iconPage,
                 vellorin::dib::TDibLayout& layout) {
    namespace d = vellorin::dib;
    if (d::TDibResult read = d::ReadDibLayout(dib, pixelOffset, iconPage, layout); !read)
        return CodeOf(read.Fault);
    const auto w = static_cast<std::uint32_t>(layout.Width), h = static_cast<std::uint32_t>(layout.Height);
    const auto bits = static_cast<std::uint32_t>(layout.BitCount);
    out->pal_count = static_cast<std::uint32_t>(layout.ColorCount);
    for (std::size_t i = 0; i < layout.ColorCount; ++i) {
        const vellorin::TRGBQuad& q = layout.Colors[i];
        out->palette[i] = PALITEM{q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
    }

    if (layout.Rle()) {
        int rc = AllocImage(out, w, h, 8, ORDER_TOPDOWN);
        if (rc != ER_SUCCESS) return rc;
        return CodeOf(
            d::ExpandRle(dib, layout, static_cast<std::uint8_t*>(out->p_bit_data), RowBytes(w, 8)).Fault);
    }

    // Every byte is copied from the file, so the block needs no clearing; rows are stored top
    // row first whatever the file's order, which is the order the bitmaps use.
    int rc = AllocImage(out, w, h, bits, ORDER_TOPDOWN, /*zeroed=*/false);
    if (rc != ER_SUCCESS) return rc;
    const std::uint64_t rowBytes = layout.RowBytes;
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(Row(out, y), d::Row(dib, layout, static_cast<int>(y)), rowBytes);
    if (bits < 8) CrossBytes(static_cast<std::uint8_t*>(out->p_bit_data), rowBytes * h, bits);
    if (bits == 16 || bits == 32) {
        if (layout.BitFields) {
            out->r_mask = layout.RedMask, out->g_mask = layout.GreenMask, out->b_mask = layout.BlueMask;
            out->a_mask = layout.AlphaMask;
        } else {
            SetStandardMasks(out);
        }
        if (bits == 32 && !layout.BitFields) {
            // A plain 32-bit DIB often leaves the fourth byte at zero: alpha only when used.
            bool anyAlpha = false;
            const auto* p = static_cast<const std::uint8_t*>(out->p_bit_data);
            for (std::uint64_t i = 3; i < rowBytes * h && !anyAlpha; i += 4)
                anyAlpha = p[i] != 0;
            if (!anyAlpha) out->a_mask = 0;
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
    vellorin::dib::TDibLayout layout;
    int rc = DecodeColour(tmp.get(), dib, pixelOffset, iconPage, layout);
    if (rc != ER_SUCCESS) return rc;
    if (!iconPage) {
        MovePixels(img, tmp.get());
        img->colorkey = RAZARUV_NO_COLORKEY;
        return ER_SUCCESS;
    }
    // Icon page: colour and AND mask become B,G,R,A. A 32-bit page that carries alpha keeps it;
    // otherwise a set mask bit makes the pixel transparent (screen-inverting pixels included).
    const std::uint32_t w = tmp->width, h = tmp->height;
    const std::uint64_t maskRow = RowBytes(w, 1), end = layout.MaskOffset;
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
