// TISeeBitmap::LoadFromFile: the library's load entry, depth normalisation, and drawing the
// record and its extra images into bitmaps.
#include <array>
#include <cstring>
#include <memory>

#include "io/ISee.h"
#include "platform/BlankText.h"
#include "platform/PathNames.h"

namespace vellorin {

namespace {

struct RecordDeleter {
    void operator()(INFOSTR* p) const { isirw_free_INFOSTR(p); }
};
using RecordPtr = std::unique_ptr<INFOSTR, RecordDeleter>;

// The parts of a record or an extra-image block that drawing needs.
struct ImageView {
    std::uint32_t width = 0, height = 0, bitcount = 0, order = 0;
    std::uint32_t rMask = 0, gMask = 0, bMask = 0;
    std::uint32_t colorkey = RAZARUV_NO_COLORKEY;
    std::uint32_t palCount = 0;
    const PALITEM* palette = nullptr;
    const void* data = nullptr;
};

template <typename Image> ImageView ViewOf(const Image& img) {
    ImageView v;
    v.width = img.width;
    v.height = img.height;
    v.bitcount = img.bitcount;
    v.order = img.order;
    v.rMask = img.r_mask;
    v.gMask = img.g_mask;
    v.bMask = img.b_mask;
    v.colorkey = img.colorkey;
    v.palCount = img.pal_count;
    v.palette = img.palette;
    v.data = img.p_bit_data;
    return v;
}

bool IsStandardMasks(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r == 0xFF0000u && g == 0x00FF00u && b == 0x0000FFu;
}

// Draws one image into `bmp`: pixel format by depth (1-bit and 4-bit images both become 4-bit
// bitmaps), then the pixel data as device-independent bits at (0, 0).
bool DrawImage(TBitmap& bmp, const ImageView& img) {
    TPixelFormat pf;
    if (img.bitcount >= 1 && img.bitcount <= 4)
        pf = TPixelFormat::pf4bit;
    else if (img.bitcount == 8)
        pf = TPixelFormat::pf8bit;
    else if (img.bitcount == 16)
        pf = TPixelFormat::pf16bit;
    else if (img.bitcount == 24)
        pf = TPixelFormat::pf24bit;
    else if (img.bitcount == 32)
        pf = TPixelFormat::pf32bit;
    else
        return false;
    if (img.bitcount == 3 || !img.data || img.width == 0 || img.height == 0 || img.width > 32768 ||
        img.height > 32768)
        return false;

    TDibDescription desc;
    desc.Width = static_cast<int>(img.width);
    desc.Height = img.order != 0 ? static_cast<int>(img.height) : -static_cast<int>(img.height);
    desc.BitCount = static_cast<int>(img.bitcount);
    if (img.bitcount <= 8) {
        std::uint32_t n = img.palCount;
        if (n == 0 || n > (1u << img.bitcount)) n = 1u << img.bitcount;
        for (std::uint32_t i = 0; i < n; ++i) {
            const PALITEM& p = img.palette[i];
            desc.Colors.push_back(TRGBQuad{p.blue, p.green, p.red, 0});
        }
    } else {
        desc.RedMask = img.rMask;
        desc.GreenMask = img.gMask;
        desc.BlueMask = img.bMask;
        // Main images arrive in the plain layouts (5-5-5, B-G-R-A); extra images are not
        // normalised and may carry other masks, which the bitmap then honours.
        bool plain = img.bitcount == 16
                         ? (img.rMask == 0x7C00u && img.gMask == 0x03E0u && img.bMask == 0x001Fu)
                         : IsStandardMasks(img.rMask, img.gMask, img.bMask);
        bool anyMask = (img.rMask | img.gMask | img.bMask) != 0;
        desc.BitFields = (img.bitcount == 16 || img.bitcount == 32) && anyMask && !plain;
    }

    bmp.Clear();
    bmp.SetPixelFormat(pf);
    if (!bmp.SetSize(desc.Width, static_cast<int>(img.height))) return false;
    if (!desc.Colors.empty()) bmp.SetPalette(desc.Colors);
    bmp.Transparent = img.colorkey != RAZARUV_NO_COLORKEY;
    if (bmp.Transparent) bmp.TransparentColor = img.colorkey;
    const std::size_t row = std::size_t(TDibDescription::RowBytes(desc.Width, desc.BitCount));
    const auto* data = static_cast<const std::uint8_t*>(img.data);
    // Rows already in the bitmap's own layout (B,G,R; B,G,R,A; 8-bit indexes into a full table of
    // 256 colours, all of them valid) are copied as they are: the same pixels SetDIBits gives,
    // without converting each pixel.
    const bool sameLayout = (img.bitcount == 24 || img.bitcount == 32) && !desc.BitFields;
    const bool fullTable = img.bitcount == 8 && desc.Colors.size() == 256;
    if ((sameLayout || fullTable) && std::size_t(bmp.RowBytes()) == row) {
        for (std::uint32_t y = 0; y < img.height; ++y) {
            const std::uint32_t stored = img.order != 0 ? img.height - 1 - y : y;
            std::memcpy(bmp.ScanLine(static_cast<int>(y)), data + stored * row, row);
        }
        return true;
    }
    return bmp.SetDIBits(desc, std::span<const std::uint8_t>(data, row * img.height));
}

// A 32-bit image whose record names no alpha channel leaves its fourth bytes undefined (often
// zero), while a 32-bit bitmap's fourth byte is its alpha: such a picture is opaque.
void MakeOpaqueUnlessAlpha(TBitmap& bmp, std::uint32_t bitcount, std::uint32_t alphaMask) {
    if (bitcount != 32 || alphaMask != 0 || bmp.PixelFormat() != TPixelFormat::pf32bit) return;
    for (int y = 0; y < bmp.Height(); ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < bmp.Width(); ++x)
            row[4 * x + 3] = 255;
    }
}

// Reverses the order of `height` rows of `row` bytes in place.
void FlipRows(std::uint8_t* data, std::size_t row, std::uint32_t height) {
    std::vector<std::uint8_t> tmp(row);
    for (std::uint32_t top = 0, bottom = height ? height - 1 : 0; top < bottom; ++top, --bottom) {
        std::uint8_t* a = data + top * row;
        std::uint8_t* b = data + bottom * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

// A 1-bit image becomes a 4-bit bitmap, as drawing would make it, but byte by byte from the
// record's rows (already in DIB order): each byte of eight pixels gives four bytes of two.
// False when the palette does not hold both colours (drawing then maps the missing one).
bool ExpandOneBitImage(TBitmap& bmp, const INFOSTR& rec, bool& failed) {
    if (rec.pal_count != 2) return false;
    static const auto table = [] {
        std::array<std::array<std::uint8_t, 4>, 256> t{};
        for (int v = 0; v < 256; ++v)
            for (int k = 0; k < 4; ++k)
                t[std::size_t(v)][std::size_t(k)] =
                    std::uint8_t((((v >> (7 - 2 * k)) & 1) << 4) | ((v >> (6 - 2 * k)) & 1));
        return t;
    }();
    const std::uint32_t w = rec.width, h = rec.height;
    const std::size_t row = std::size_t(TDibDescription::RowBytes(int(w), 4));
    const std::size_t sourceBytes = (std::size_t(w) + 7) / 8;
    // Pixels after the last one of a row are cleared, not taken from the source's padding.
    const std::uint8_t lastMask = std::uint8_t(0xFF << ((8 - w % 8) % 8));
    TPixelBuffer block = TPixelBuffer::Allocate(row * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        const auto* src = static_cast<const std::uint8_t*>(rec.pp_line_addr[y]);
        std::uint8_t* dst = block.data() + std::size_t(y) * row;
        for (std::size_t i = 0; i < sourceBytes; ++i) {
            const std::uint8_t v = i + 1 == sourceBytes ? std::uint8_t(src[i] & lastMask) : src[i];
            std::memcpy(dst + 4 * i, table[v].data(), 4);
        }
        std::memset(dst + 4 * sourceBytes, 0, row - 4 * sourceBytes);
    }
    const std::vector<TRGBQuad> colors = {
        TRGBQuad{rec.palette[0].blue, rec.palette[0].green, rec.palette[0].red, 0},
        TRGBQuad{rec.palette[1].blue, rec.palette[1].green, rec.palette[1].red, 0}};
    bmp.Clear();
    failed = !bmp.AdoptPixels(int(w), int(h), TPixelFormat::pf4bit, colors, std::move(block));
    bmp.Transparent = rec.colorkey != RAZARUV_NO_COLORKEY;
    if (bmp.Transparent) bmp.TransparentColor = rec.colorkey;
    return true;
}

// The record's pixels become the bitmap's without a copy when they are already in its layout:
// 4-bit and 8-bit indexes, 24-bit B,G,R or 32-bit B,G,R,A rows. The library allocates pixel data
// with malloc, so the block changes owner as it is. False, with the record untouched, when the
// layout differs; `failed` is set when the block was taken but the bitmap refused it.
bool AdoptImage(TBitmap& bmp, INFOSTR& rec, bool& failed) {
    TPixelFormat pf;
    switch (rec.bitcount) {
    case 4:
        pf = TPixelFormat::pf4bit;
        break;
    case 8:
        pf = TPixelFormat::pf8bit;
        break;
    case 24:
    case 32:
        if (!IsStandardMasks(rec.r_mask, rec.g_mask, rec.b_mask)) return false;
        pf = rec.bitcount == 24 ? TPixelFormat::pf24bit : TPixelFormat::pf32bit;
        break;
    default:
        return false;
    }
    if (!rec.p_bit_data || !rec.pp_line_addr || rec.width == 0 || rec.height == 0 || rec.width > 32768 ||
        rec.height > 32768)
        return false;
    const std::size_t row = std::size_t(TDibDescription::RowBytes(int(rec.width), int(rec.bitcount)));
    auto* data = static_cast<std::uint8_t*>(rec.p_bit_data);
    // Only one block with the rows in plain order, top or bottom row first, can change owner.
    const bool topDown = rec.order == ORDER_TOPDOWN;
    if (rec.pp_line_addr[0] != data + (topDown ? 0 : (rec.height - 1) * row)) return false;
    if (!topDown) FlipRows(data, row, rec.height);

    std::vector<TRGBQuad> colors;
    if (rec.bitcount <= 8) {
        std::uint32_t n = rec.pal_count;
        if (n == 0 || n > (1u << rec.bitcount)) n = 1u << rec.bitcount;
        colors.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            colors.push_back(TRGBQuad{rec.palette[i].blue, rec.palette[i].green, rec.palette[i].red, 0});
    }
    rec.p_bit_data = nullptr;
    bmp.Clear();
    failed = !bmp.AdoptPixels(int(rec.width), int(rec.height), pf, colors,
                              TPixelBuffer::Adopt(data, row * rec.height));
    bmp.Transparent = rec.colorkey != RAZARUV_NO_COLORKEY;
    if (bmp.Transparent) bmp.TransparentColor = rec.colorkey;
    return true;
}

// Extra images keep their depth, but 1-bit and 4-bit ones come in the library's in-byte pixel
// order like the main image; they are turned into the bitmap order on a copy through the
// library's own converters, else their pixels would be drawn out of order.
bool DrawBlock(TBitmap& bmp, const SUBIMGBLOCK& block) {
    ImageView view = ViewOf(block);
    if ((block.bitcount != 1 && block.bitcount != 4) || !block.p_bit_data) return DrawImage(bmp, view);
    if (block.width == 0 || block.height == 0 || block.width > 32768 || block.height > 32768) return false;
    std::size_t row = std::size_t(
        TDibDescription::RowBytes(static_cast<int>(block.width), static_cast<int>(block.bitcount)));
    std::vector<std::uint8_t> copy(row * block.height);
    std::memcpy(copy.data(), block.p_bit_data, copy.size());
    std::vector<void*> lines(block.height);
    for (std::uint32_t y = 0; y < block.height; ++y) {
        std::uint32_t memRow = block.order != 0 ? block.height - 1 - y : y;
        lines[y] = copy.data() + memRow * row;
    }
    RecordPtr tmp(isirw_alloc_INFOSTR());
    if (!tmp) return false;
    tmp->width = block.width;
    tmp->height = block.height;
    tmp->bitcount = block.bitcount;
    tmp->order = block.order;
    tmp->p_bit_data = copy.data();
    tmp->pp_line_addr = lines.data();
    if (block.bitcount == 1)
        _1_to_cross(tmp.get());
    else
        _4_to_cross(tmp.get());
    tmp->p_bit_data = nullptr;
    tmp->pp_line_addr = nullptr;
    view.data = copy.data();
    return DrawImage(bmp, view);
}

// Replaces the record by the converter's new one; false when the converter gave nothing.
bool Replace(RecordPtr& rec, LPINFOSTR (*converter)(LPINFOSTR)) {
    LPINFOSTR converted = converter(rec.get());
    if (converted == rec.get()) return true;
    rec.reset(converted);
    return converted != nullptr;
}

// Brings the record to one of the depths a bitmap holds: 1, 4, 8, 16 (5-5-5), 24 or 32 bits
// in the bitmap's in-byte pixel order.
bool NormaliseDepth(RecordPtr& rec) {
    std::uint32_t bits = rec->bitcount;
    bool standard = IsStandardMasks(rec->r_mask, rec->g_mask, rec->b_mask);
    if (bits == 1) {
        _1_to_cross(rec.get());
    } else if (bits == 2 || bits == 3) {
        if (!Replace(rec, _23to4)) return false;
        _4_to_cross(rec.get());
    } else if (bits == 4) {
        _4_to_cross(rec.get());
    } else if (bits >= 5 && bits <= 7) {
        return Replace(rec, _567to8);
    } else if (bits >= 9 && bits <= 16) {
        return Replace(rec, _9_10_11_12_13_14_15to16);
    } else if ((bits >= 17 && bits <= 23) || (bits == 24 && !standard)) {
        return Replace(rec, _17_18_19_20_21_22_23to24);
    } else if ((bits >= 25 && bits <= 31) || (bits == 32 && !standard)) {
        return Replace(rec, _25_26_27_28_29_30_31to32);
    }
    return true;
}

} // namespace

void TISeeBitmap::LoadFromFile(const std::string& fileName) {
    BeginUpdate();
    Assign(nullptr);
    if (!LoadRecord(fileName)) Assign(nullptr);
    EndUpdate();
}

bool TISeeBitmap::LoadRecord(const std::string& fileName) {
    if (IsBlank(fileName)) {
        LastError = "File name is empty.";
        return false;
    }
    const TISeeImageIO* format = FindFormat(ExtractExt(fileName));
    if (!format || !format->LoadProc) {
        LastError = "Not support this file type.";
        return false;
    }
    RecordPtr rec(isirw_alloc_INFOSTR());
    if (!rec) {
        LastError = ISeeErrorText(ER_MEMORYERR);
        return false;
    }
    if (FitWithin > 0) isirw_request_fit(rec.get(), std::uint32_t(FitWithin), std::uint32_t(FitWithin));
    int code = format->LoadProc(fileName.c_str(), rec.get());
    if (code != ER_SUCCESS) {
        LastError = ISeeErrorText(code);
        return false;
    }
    if (!NormaliseDepth(rec)) {
        LastError = ISeeErrorText(-1);
        return false;
    }

    Info0 = rec->info0;
    Info1 = rec->info1;
    Info2 = rec->info2;
    Info3 = rec->info3;
    BitCount = static_cast<std::int32_t>(rec->bitcount);
    PlayOrder.Clear();
    if (rec->play_order)
        for (std::uint32_t i = 0; i < rec->play_number; ++i)
            PlayOrder.Add(rec->play_order[i]);

    // The bitmap takes the pixels over when their layout is its own; otherwise they are drawn
    // into it from the bottom-up form the library's row flip gives.
    bool failed = false;
    const bool taken =
        rec->bitcount == 1 ? ExpandOneBitImage(*this, *rec, failed) : AdoptImage(*this, *rec, failed);
    if (!taken) {
        if (rec->order == ORDER_TOPDOWN) {
            code = _v_conv(rec.get());
            if (code != ER_SUCCESS) {
                LastError = ISeeErrorText(code);
                return false;
            }
        }
        failed = !DrawImage(*this, ViewOf(*rec));
    }
    if (failed) {
        LastError = ISeeErrorText(ER_BADIMAGE);
        return false;
    }
    MakeOpaqueUnlessAlpha(*this, rec->bitcount, rec->a_mask);

    SubImages.Clear();
    if (rec->imgnumbers > 1) {
        const SUBIMGBLOCK* block = rec->psubimg;
        for (std::uint32_t k = 0; k + 1 < rec->imgnumbers && block; ++k, block = block->next) {
            TISeeSubImage& entry = SubImages.Add();
            entry.Left = block->left;
            entry.Top = block->top;
            entry.Frame0 = block->frame0;
            entry.Frame1 = block->frame1;
            entry.Frame2 = block->frame2;
            // A frame of a depth no bitmap holds stays an empty bitmap; the rest of the file is kept.
            if (!DrawBlock(*entry.Bitmap, *block)) entry.Bitmap->Clear();
            MakeOpaqueUnlessAlpha(*entry.Bitmap, block->bitcount, block->a_mask);
        }
    }
    return true;
}

} // namespace vellorin
