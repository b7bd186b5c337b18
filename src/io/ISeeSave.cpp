// TISeeBitmap::SaveAs: filling the library's record (and its chain of extra images) from bitmaps,
// the save-parameter block, and writing through an atomic save (TAtomicFile).
#include "io/ISee.h"
#include "platform/BlankText.h"
#include "platform/Files.h"

namespace vellorin {

namespace {

// Buffers the bridge allocates for one save; the record points into them until it is freed.
struct SaveBuffers {
    std::vector<std::vector<std::uint8_t>> pixels;
    std::vector<std::vector<void*>> lines;
    std::vector<std::uint32_t> playOrder;
};

// The record being saved. The pointers into our own buffers are cleared before the library
// frees the record, so it frees only what it allocated itself (the record and the blocks).
class SaveRecord {
  public:
    SaveRecord() : rec_(isirw_alloc_INFOSTR()) {}
    ~SaveRecord() {
        if (!rec_) return;
        rec_->pp_line_addr = nullptr;
        rec_->p_bit_data = nullptr;
        rec_->play_order = nullptr;
        for (LPSUBIMGBLOCK b = rec_->psubimg; b; b = b->next) {
            b->pp_line_addr = nullptr;
            b->p_bit_data = nullptr;
        }
        isirw_free_INFOSTR(rec_);
    }
    SaveRecord(const SaveRecord&) = delete;
    SaveRecord& operator=(const SaveRecord&) = delete;
    LPINFOSTR get() const { return rec_; }
    SaveBuffers& buffers() { return buffers_; }

  private:
    LPINFOSTR rec_;
    SaveBuffers buffers_;
};

// Describes rows for the library in the image part of a record or block: size, depth, row
// order, the colour table (for 8 bits and below) or the channel masks (0 for the standard
// ones), the transparent colour; `lines` (entry 0 the top row) is kept in `buffers`.
template <typename Image>
void Describe(Image& img, std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t order,
              const std::vector<TRGBQuad>& colors, std::uint32_t redMask, std::uint32_t greenMask,
              std::uint32_t blueMask, const TBitmap& source, std::uint8_t* data, std::vector<void*> lines,
              SaveBuffers& buffers) {
    img.width = width;
    img.height = height;
    img.bitcount = bits;
    img.order = order;
    std::uint32_t palCount = bits == 1 ? 2 : bits == 2 ? 4 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    img.pal_count = palCount;
    for (std::uint32_t i = 0; i < palCount; ++i) {
        TRGBQuad c = i < colors.size() ? colors[i] : TRGBQuad{};
        img.palette[i] = PALITEM{c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
    }
    if (palCount == 0) {
        bool is16 = bits == 16;
        img.r_mask = redMask ? redMask : (is16 ? 0x7C00u : 0xFF0000u);
        img.g_mask = greenMask ? greenMask : (is16 ? 0x03E0u : 0x00FF00u);
        img.b_mask = blueMask ? blueMask : (is16 ? 0x001Fu : 0x0000FFu);
        img.a_mask = bits == 32 ? 0xFF000000u : 0;
    }
    img.colorkey = source.Transparent ? source.TransparentColor : RAZARUV_NO_COLORKEY;
    buffers.lines.push_back(std::move(lines));
    img.p_bit_data = data;
    img.pp_line_addr = buffers.lines.back().data();
}

// Fills the image part of a record or block from a bitmap. Its own rows, top row first, go to
// the library as they are where they already are what it takes (8-bit indexes, 5-5-5, B,G,R
// and B,G,R,A; the savers only read them); other depths are handed over as a converted copy,
// bottom row first.
template <typename Image> bool FillImage(Image& img, const TBitmap& source, SaveBuffers& buffers) {
    if (source.Empty()) return false;
    const TPixelFormat pf = source.PixelFormat();
    if (pf == TPixelFormat::pf8bit || pf == TPixelFormat::pf15bit || pf == TPixelFormat::pf24bit ||
        pf == TPixelFormat::pf32bit) {
        const std::uint32_t height = static_cast<std::uint32_t>(source.Height());
        // The library takes non-const pointers, but a saver never writes through them.
        std::vector<void*> lines(height);
        for (std::uint32_t y = 0; y < height; ++y)
            lines[y] = const_cast<std::uint8_t*>(source.ScanLine(int(y)));
        auto* base = static_cast<std::uint8_t*>(lines[0]);
        Describe(img, static_cast<std::uint32_t>(source.Width()), height,
                 static_cast<std::uint32_t>(source.BitCount()), ORDER_TOPDOWN, source.Palette(), 0, 0, 0,
                 source, base, std::move(lines), buffers);
        return true;
    }
    // The library's 16-bit pixels are 5-5-5; a 5-6-5 bitmap is handed over in that form.
    const TBitmap* bmp = &source;
    TBitmap as555;
    if (pf == TPixelFormat::pf16bit) {
        as555 = source;
        as555.SetPixelFormat(TPixelFormat::pf15bit);
        bmp = &as555;
    }
    TDibDescription desc;
    std::vector<std::uint8_t> data = bmp->GetDIBits(desc, /*topDown=*/false);
    if (desc.Width <= 0 || desc.Height == 0) return false;
    std::uint32_t height = static_cast<std::uint32_t>(desc.Height < 0 ? -desc.Height : desc.Height);
    std::size_t row = std::size_t(TDibDescription::RowBytes(desc.Width, desc.BitCount));
    if (data.size() < row * height) return false;
    const std::uint32_t order = desc.Height > 0 ? ORDER_BOTTOMUP : ORDER_TOPDOWN;

    buffers.pixels.push_back(std::move(data));
    std::uint8_t* base = buffers.pixels.back().data();
    std::vector<void*> lines(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint32_t memRow = order == ORDER_BOTTOMUP ? height - 1 - y : y;
        lines[y] = base + memRow * row;
    }
    Describe(img, static_cast<std::uint32_t>(desc.Width), height, static_cast<std::uint32_t>(desc.BitCount),
             order, desc.Colors, desc.RedMask, desc.GreenMask, desc.BlueMask, source, base, std::move(lines),
             buffers);
    return true;
}

} // namespace

bool TISeeBitmap::SaveAs(const std::string& ext, const std::string& fileName) {
    if (std::int64_t(Width()) * Height() == 0 || Empty()) {
        LastError = "The image is empty.";
        return false;
    }
    if (IsBlank(fileName)) {
        LastError = "The file name is empty.";
        return false;
    }
    SAVESTR save{};
    const TISeeImageIO* format = FindFormat(ext);
    if (!format || !format->SaveProc) {
        LastError = "No support this file type.";
        return false;
    }
    if (format->Ext == "JPG")
        save.para_value[0] = JpegQuality;
    else if (format->Ext == "PBM")
        save.para_value[0] = PnmStoredType;
    else if (format->Ext == "TIF")
        save.para_value[0] = TiffCompress;

    SaveRecord record;
    LPINFOSTR rec = record.get();
    if (!rec || !FillImage(*rec, *this, record.buffers())) {
        LastError = ISeeErrorText(ER_MEMORYERR);
        return false;
    }
    rec->data_state = SDT_COMPLETE;
    rec->info0 = Info0;
    rec->info1 = Info1;
    rec->info2 = Info2;
    rec->info3 = Info3;

    if (format->MultiImage) {
        SaveBuffers& buffers = record.buffers();
        buffers.playOrder = PlayOrder.Values();
        rec->play_number = static_cast<std::uint32_t>(buffers.playOrder.size());
        rec->play_order = buffers.playOrder.empty() ? nullptr : buffers.playOrder.data();
        rec->imgnumbers = static_cast<std::uint32_t>(SubImages.Count()) + 1;
        LPSUBIMGBLOCK prev = nullptr;
        for (int i = 0; i < SubImages.Count(); ++i) {
            const TISeeSubImage& entry = SubImages[i];
            LPSUBIMGBLOCK block = isirw_alloc_SUBIMGBLOCK();
            if (!block) {
                LastError = ISeeErrorText(ER_MEMORYERR);
                return false;
            }
            // Linked at once, so the record frees it whatever happens next.
            if (prev)
                prev->next = block;
            else
                rec->psubimg = block;
            block->prev = prev;
            block->parents = rec;
            block->number = static_cast<std::uint32_t>(i + 1);
            block->left = entry.Left;
            block->top = entry.Top;
            block->frame0 = entry.Frame0;
            block->frame1 = entry.Frame1;
            block->frame2 = entry.Frame2;
            prev = block;
            if (!entry.Bitmap || entry.Bitmap->Empty() || !FillImage(*block, *entry.Bitmap, buffers)) {
                LastError = "The image is empty.";
                return false;
            }
        }
    } else {
        rec->play_number = 0;
        rec->imgnumbers = 1;
    }

    if (rec->bitcount == 1)
        _1_to_cross(rec);
    else if (rec->bitcount == 4)
        _4_to_cross(rec);

    // The library writes the temporary file of an atomic save by its name; the target is
    // replaced only when that file is complete, so a failed save never spoils a good file.
    TAtomicFile file(fileName);
    if (!file.Open()) {
        LastError = ISeeErrorText(ER_FILERWERR);
        return false;
    }
    int code = format->SaveProc(file.TempPath().c_str(), rec, &save);
    if (code == ER_SUCCESS && !file.Commit()) code = ER_FILERWERR;
    if (code != ER_SUCCESS) {
        LastError = ISeeErrorText(code);
        return false; // the temporary file goes with `file`
    }
    return true;
}

} // namespace vellorin
