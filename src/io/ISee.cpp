// TISeeBitmap: construction with the format table, format lookup, assignment, the extra-image
// and play-order lists, and the library's messages.
#include "io/ISee.h"

#include <cctype>

namespace vellorin {

namespace {

// Bits per pixel for each depth index 0..6. Depth sets and DefaultDepth store the index, not the
// bit count.
constexpr int kDepthBits[kISeeDepthCount] = {1, 2, 4, 8, 16, 24, 32};

// Strips at most one leading dot and upper-cases each byte, so ".jpeg" becomes "JPEG". This is the
// only form Matches compares against, so table entries must be stored upper case and without a
// dot.
std::string NormaliseExt(const std::string& ext) {
    std::string e = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
    for (char& c : e)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

// Builds a depth set from bit counts, so the table below reads like the format table.
constexpr TISeeDepthSet Depths(std::initializer_list<int> bits) {
    // Each listed bit count found in kDepthBits sets the bit of its index, and counts not in the
    // table are ignored. For example, {8, 24} gives indices 3 and 5, which is the set 0x28.
    TISeeDepthSet set = 0;
    for (int b : bits)
        for (int i = 0; i < kISeeDepthCount; ++i)
            if (kDepthBits[i] == b) set |= DepthBit(i);
    return set;
}

// Depth indices, not bit counts: D1 is 1 bit, D8 is 8 bits, D24 is 24 bits and D32 is 32 bits. The
// table below uses them as each format's DefaultDepth.
constexpr std::uint8_t D1 = 0, D8 = 3, D24 = 5, D32 = 6;

} // namespace

int BitsOfDepth(int index) {
    // Any index outside 0..6 gives 0 rather than reading past the table.
    return index >= 0 && index < kISeeDepthCount ? kDepthBits[index] : 0;
}

int DepthOfBits(int bits) {
    // A linear search for an exact bit count, so 24 gives 5 while 3 or 12 give -1.
    for (int i = 0; i < kISeeDepthCount; ++i)
        if (kDepthBits[i] == bits) return i;
    return -1;
}

TPixelFormat PixelFormatForDepth(int index) {
    // Index 1 (2 bits), index 6 (32 bits) and any out-of-range index all fall to the default and
    // become 24-bit formats.
    switch (index) {
    case 0:
        return TPixelFormat::pf1bit;
    case 2:
        return TPixelFormat::pf4bit;
    case 3:
        return TPixelFormat::pf8bit;
    case 4:
        return TPixelFormat::pf16bit;
    default:
        return TPixelFormat::pf24bit;
    }
}

std::string ISeeErrorText(int code) {
    // Codes not listed here give "Unknown error.", including the -1 that LoadRecord passes after a
    // failed depth conversion.
    switch (code) {
    case ER_USERBREAK:
        return "Canceled by user.";
    case ER_BADIMAGE:
        return "The file is bad image.";
    case ER_NONIMAGE:
        return "The file is not image file.";
    case ER_MEMORYERR:
        return "Out of system resource.";
    case ER_FILERWERR:
        return "File read/write failed.";
    case ER_SYSERR:
        return "OS failed.";
    case ER_NOTSUPPORT:
        return "Not support this command.";
    case ER_NSIMGFOR:
        return "Not support this file type.";
    default:
        return "Unknown error.";
    }
}

bool TISeeImageIO::Matches(const std::string& ext) const {
    // `ext` must already be normalised, because the comparison is exact and case-sensitive. It
    // checks Ext first, then only the first ExtraCount further extensions.
    if (Ext == ext) return true;
    for (int i = 0; i < ExtraCount; ++i)
        if (ExtraExts[static_cast<std::size_t>(i)] == ext) return true;
    return false;
}

TISeeSubImage& TISeeSubImageList::Add() {
    // The new entry is moved into the vector. The returned reference becomes invalid after the
    // next Add or Delete, since the vector may reallocate or shift.
    TISeeSubImage entry;
    entry.Bitmap = std::make_unique<TBitmap>();
    items_.push_back(std::move(entry));
    return items_.back();
}

void TISeeSubImageList::Delete(int i) {
    // Items(i) goes through at(), so an index out of range throws before the iterator is formed.
    // The pointer difference then turns the checked element back into its position.
    items_.erase(items_.begin() + (&Items(i) - items_.data()));
}

void TISeePlayOrder::Delete(int i) {
    (void)Items(i); // range check
    // Erasing at a bad index would be undefined, so the checked access above must come first.
    items_.erase(items_.begin() + i);
}

// Both constructors point at the one static standard table; a private copy is made only when
// RegisterFormat is called.
TISeeBitmap::TISeeBitmap() : formats_(StandardFormats()) {}

TISeeBitmap::TISeeBitmap(int width, int height, TPixelFormat pf)
    : TBitmap(width, height, pf), formats_(StandardFormats()) {}

TISeeBitmap::~TISeeBitmap() = default;

namespace {

std::shared_ptr<const TISeeImageIO> MakeFormat(const std::string& ext, const std::string& description,
                                               bool multiImage, TISeeLoadProc loadProc,
                                               TISeeSaveProc saveProc, TISeeDepthSet saveDepths,
                                               std::uint8_t defaultDepth,
                                               const std::vector<std::string>& extraExts) {
    auto entry = std::make_shared<TISeeImageIO>();
    entry->Ext = ext;
    entry->Description = description;
    entry->MultiImage = multiImage;
    entry->LoadProc = loadProc;
    entry->SaveProc = saveProc;
    entry->SaveDepths = saveDepths;
    entry->DefaultDepth = defaultDepth;
    // Further extensions are taken in order until the first absent one.
    for (const auto& e : extraExts) {
        // Copying stops at the first empty name or once all five slots are full, and any further
        // names are dropped without notice.
        if (e.empty() || entry->ExtraCount == static_cast<int>(entry->ExtraExts.size())) break;
        entry->ExtraExts[static_cast<std::size_t>(entry->ExtraCount++)] = e;
    }
    return entry;
}

} // namespace

void TISeeBitmap::RegisterFormat(const std::string& ext, const std::string& description, bool multiImage,
                                 TISeeLoadProc loadProc, TISeeSaveProc saveProc, TISeeDepthSet saveDepths,
                                 std::uint8_t defaultDepth, const std::vector<std::string>& extraExts) {
    // The table may be shared with other bitmaps: this one gets its own copy of it first.
    auto table = std::make_shared<TISeeFormatTable>(*formats_);
    table->push_back(
        MakeFormat(ext, description, multiImage, loadProc, saveProc, saveDepths, defaultDepth, extraExts));
    // Only this bitmap sees the added format, while other bitmaps keep the old table. The copy
    // duplicates the shared_ptrs, so existing entries stay shared.
    formats_ = std::move(table);
}

// The 26 formats in table order, built once and shared by every bitmap: making a bitmap then
// costs no more than the bitmap itself.
std::shared_ptr<const TISeeFormatTable> TISeeBitmap::StandardFormats() {
    // A function-local static is initialised once, even with concurrent first calls. The local
    // lambda shadows the member RegisterFormat, so the table is built without any bitmap instance.
    static const std::shared_ptr<const TISeeFormatTable> table = [] {
        auto t = std::make_shared<TISeeFormatTable>();
        auto RegisterFormat = [&t](const std::string& ext, const std::string& description, bool multiImage,
                                   TISeeLoadProc loadProc, TISeeSaveProc saveProc, TISeeDepthSet saveDepths,
                                   std::uint8_t defaultDepth,
                                   const std::vector<std::string>& extraExts = {}) {
            t->push_back(MakeFormat(ext, description, multiImage, loadProc, saveProc, saveDepths,
                                    defaultDepth, extraExts));
        };
        // Entries with a null SaveProc and an empty depth set can only be loaded; GetSaveInfo
        // still reports them, with no depths.
        RegisterFormat("ANI", "Animated Cursor", true, ani_load_image, nullptr, 0, D32);
        RegisterFormat("BMP", "Windows Bitmap", false, bmp_load_image, bmp_save_image,
                       Depths({1, 4, 8, 16, 24, 32}), D32, {"DIB"});
        RegisterFormat("BW", "Black and White image", false, bw_load_image, nullptr, 0, D32);
        RegisterFormat("CUR", "Cursor", false, cur_load_image, nullptr, 0, D32);
        RegisterFormat("EMF", "Enhanced Metafile Format", false, emf_load_image, nullptr, 0, D32);
        RegisterFormat("GIF", "Graphics Interchange Format", true, gif_load_image, nullptr, 0, D32);
        RegisterFormat("ICO", "Icon", true, ico_load_image, nullptr, 0, D32);
        RegisterFormat("JBG", "JBIG", false, jbig_load_image, nullptr, 0, D32, {"JBIG"});
        RegisterFormat("JPG", "JPEG", false, jpeg_load_image, jpeg_save_image, Depths({8, 24}), D24,
                       {"JPEG"});
        RegisterFormat("PCD", "Kodak PhotoCD format", false, pcd_load_image, nullptr, 0, D32, {"PCDS"});
        RegisterFormat("PCT", "Macintosh PICT", false, pct_load_image, nullptr, 0, D32, {"PICT"});
        RegisterFormat("PCX", "PCX", false, pcx_load_image, pcx_save_image, Depths({1, 4, 8, 24}), D24);
        RegisterFormat("PIC", "SoftImage PIC", false, pics_load_image, pics_save_image, Depths({24}), D24);
        RegisterFormat("PIX", "Alias PIX", false, pix_load_image, pix_save_image, Depths({24}), D24,
                       {"MATTE", "ALPHA", "MASK"});
        RegisterFormat("PBM", "Portable Bitmap format", false, pnm_load_image, pnm_save_image,
                       Depths({1, 8, 24}), D24, {"PGM", "PPM"});
        RegisterFormat("PNG", "Portable Network Graphics", false, png_load_image, png_save_image,
                       Depths({1, 2, 4, 8, 24}), D24);
        RegisterFormat("PSD", "Adobe Photoshop File", false, psd_load_image, nullptr, 0, D32);
        RegisterFormat("RAS", "Sun Rasterfile Format", false, ras_load_image, ras_save_image, Depths({24}),
                       D24);
        RegisterFormat("RLA", "Advanced Visualizer file", false, rla_load_image, rla_save_image, Depths({24}),
                       D24);
        RegisterFormat("RLE", "ULAH RLE Format", false, rle_load_image, rle_save_image, Depths({8, 24}), D24);
        RegisterFormat("SGI", "SGI Image File Format", false, sgi_load_image, sgi_save_image, Depths({24}),
                       D24, {"RGB", "RGBA"});
        RegisterFormat("TGA", "Targa image file format", false, tga_load_image, tga_save_image,
                       Depths({8, 16, 24, 32}), D32);
        RegisterFormat("TIF", "Tagged Image File Format", false, tiff_load_image, tiff_save_image,
                       Depths({1, 4, 8, 24}), D24, {"TIFF"});
        RegisterFormat("WMF", "Windows Metafile Format", false, wmf_load_image, nullptr, 0, D24, {"APM"});
        RegisterFormat("XBM", "X BitMap Format", false, xbm_load_image, xbm_save_image, Depths({1}), D1);
        RegisterFormat("XPM", "X PIxMap Format", false, xpm_load_image, xpm_save_image, Depths({1, 4, 8}),
                       D8);
        // Handing the table out as pointer-to-const keeps every bitmap from changing it in place;
        // changes go through the copy in RegisterFormat.
        return std::shared_ptr<const TISeeFormatTable>(std::move(t));
    }();
    return table;
}

const TISeeImageIO* TISeeBitmap::FindFormat(const std::string& ext) const {
    std::string e = NormaliseExt(ext);
    // An empty or dot-only extension returns null without scanning the table.
    if (e.empty()) return nullptr;
    // The first match in table order wins. A format added later by RegisterFormat with an
    // extension already in the table is therefore never found.
    for (const auto& f : *formats_)
        if (f->Matches(e)) return f.get();
    return nullptr;
}

bool TISeeBitmap::GetSaveInfo(const std::string& ext, TISeeDepthSet& saveDepths,
                              std::uint8_t& defaultDepth) const {
    const TISeeImageIO* f = FindFormat(ext);
    // On failure both outputs are left as they were.
    if (!f) return false;
    saveDepths = f->SaveDepths;
    defaultDepth = f->DefaultDepth;
    return true;
}

void TISeeBitmap::EndUpdate() {
    // The guard keeps an unmatched EndUpdate from driving the depth negative. Changed fires only
    // when the outermost update closes, so LoadFromFile's two nested Assign calls notify once.
    if (updateDepth_ > 0 && --updateDepth_ == 0) Changed();
}

void TISeeBitmap::Assign(const TBitmap* source) {
    BeginUpdate();
    if (source == this) { // nothing to copy; clearing first would lose the content
        EndUpdate();
        return;
    }
    // The extra fields are reset before the type check, so a plain TBitmap source leaves them all
    // zero.
    SubImages.Clear();
    PlayOrder.Clear();
    BitCount = 0;
    Info0 = Info1 = Info2 = Info3 = 0;
    // Only another TISeeBitmap supplies these fields. JpegQuality, PnmStoredType, TiffCompress,
    // LastError and FitWithin are not copied.
    if (const auto* src = dynamic_cast<const TISeeBitmap*>(source)) {
        BitCount = src->BitCount;
        Info0 = src->Info0;
        Info1 = src->Info1;
        Info2 = src->Info2;
        Info3 = src->Info3;
        for (std::uint32_t v : src->PlayOrder.Values())
            PlayOrder.Add(v);
        for (int i = 0; i < src->SubImages.Count(); ++i) {
            const TISeeSubImage& from = src->SubImages[i];
            TISeeSubImage& to = SubImages.Add();
            to.Left = from.Left;
            to.Top = from.Top;
            to.Frame0 = from.Frame0;
            to.Frame1 = from.Frame1;
            to.Frame2 = from.Frame2;
            // Add gave this entry its own new bitmap, so the pixels are copied into it rather than
            // shared. A source entry with a null Bitmap leaves the copy empty.
            if (from.Bitmap) *to.Bitmap = *from.Bitmap;
        }
    }
    if (source) {
        // The picture itself is copied last, after the extra images, through the base class
        // assignment.
        TBitmap::operator=(*source);
    } else {
        // A null source empties the picture and also drops transparency, as LoadFromFile relies on
        // before and after a failed load.
        Clear();
        Transparent = false;
    }
    // This fires Changed only when no outer BeginUpdate, such as the one in LoadFromFile, is still
    // open.
    EndUpdate();
}

} // namespace vellorin
