// The image codec bridge: TISeeBitmap, a platform bitmap that loads and saves image files through
// libRaZaruv, with the table of the 26 image formats, the extra images of multi-image files and
// their play order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/TBitmap.h"
#include "razaruv.h"

namespace vellorin {

// Depth indices: 0 = 1 bit, 1 = 2 bits, 2 = 4 bits, 3 = 8 bits, 4 = 16 bits, 5 = 24 bits,
// 6 = 32 bits per pixel. A set of them is one byte, bit i standing for index i.
using TISeeDepthSet = std::uint8_t;
constexpr int kISeeDepthCount = 7;
constexpr TISeeDepthSet DepthBit(int index) {
    return TISeeDepthSet(1u << index);
}
constexpr bool DepthInSet(TISeeDepthSet set, int index) {
    return index >= 0 && index < 8 && (set & DepthBit(index)) != 0;
}
// Bits per pixel of a depth index (0 for an index outside 0..6).
int BitsOfDepth(int index);
// The depth index of exactly `bits` bits per pixel, or -1.
int DepthOfBits(int bits);
// The fixed mapping from a depth index to a bitmap pixel format: 0 -> 1 bit, 2 -> 4 bits,
// 3 -> 8 bits, 4 -> 16 bits, every other index -> 24 bits.
TPixelFormat PixelFormatForDepth(int index);

// The largest side of an icon page made from a picture without a size asked for (TQvIcon::
// AddPageFromBitmap reduces longer sides to it): what an importer asks the codecs to fit.
constexpr int kIconPageSide = 128;

// The library's message for a load or save result code; "Unknown error." for codes outside 1..8.
std::string ISeeErrorText(int code);

using TISeeLoadProc = int (*)(const char* filename, LPINFOSTR info);
using TISeeSaveProc = int (*)(const char* filename, LPINFOSTR info, LPSAVESTR save);

// One entry of the format table.
struct TISeeImageIO {
    std::string Ext; // upper case, no dot
    std::string Description;
    bool MultiImage = false;
    TISeeLoadProc LoadProc = nullptr;
    TISeeSaveProc SaveProc = nullptr;
    int ExtraCount = 0; // 0..5, filled from the first
    std::array<std::string, 5> ExtraExts;
    TISeeDepthSet SaveDepths = 0;
    std::uint8_t DefaultDepth = 0; // a depth index

    // True when `ext` (upper case, no dot) is Ext or one of the further extensions.
    bool Matches(const std::string& ext) const;
};

// The formats a bitmap knows, in registration order; entries are shared between tables.
using TISeeFormatTable = std::vector<std::shared_ptr<const TISeeImageIO>>;

// One extra image of a multi-image file.
struct TISeeSubImage {
    std::int32_t Left = 0, Top = 0;
    std::uint32_t Frame0 = 0, Frame1 = 0, Frame2 = 0; // carried unchanged between load and save
    std::unique_ptr<TBitmap> Bitmap;
};

class TISeeSubImageList {
  public:
    TISeeSubImage& Add(); // appends an entry with a new empty bitmap
    int Count() const { return static_cast<int>(items_.size()); }
    const TISeeSubImage& Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    TISeeSubImage& Items(int i) { return items_.at(static_cast<std::size_t>(i)); }
    const TISeeSubImage& operator[](int i) const { return Items(i); }
    TISeeSubImage& operator[](int i) { return Items(i); }
    void Delete(int i);
    void Clear() { items_.clear(); }

  private:
    std::vector<TISeeSubImage> items_;
};

// The frame play order reported by the library.
class TISeePlayOrder {
  public:
    void Add(std::uint32_t v) { items_.push_back(v); }
    int Count() const { return static_cast<int>(items_.size()); }
    std::uint32_t Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    std::uint32_t operator[](int i) const { return Items(i); }
    void Delete(int i);
    void Clear() { items_.clear(); }
    const std::vector<std::uint32_t>& Values() const { return items_; }

  private:
    std::vector<std::uint32_t> items_;
};

class TISeeBitmap : public TBitmap {
  public:
    TISeeBitmap();
    // A white bitmap of that size and format, as the exporters start from.
    TISeeBitmap(int width, int height, TPixelFormat pf = TPixelFormat::pf24bit);
    ~TISeeBitmap() override;
    TISeeBitmap(const TISeeBitmap&) = delete;
    TISeeBitmap& operator=(const TISeeBitmap&) = delete;

    std::int32_t JpegQuality = 75;  // 0..100
    std::uint8_t PnmStoredType = 0; // 0 text, 1 binary
    std::uint8_t TiffCompress = 0;  // 0 none, 1 JPEG
    std::string LastError;
    // Bits per pixel of the last loaded image after normalisation. (This field hides
    // TBitmap::BitCount(); the pixel format's depth is BitsOf(PixelFormat()).)
    std::int32_t BitCount = 0;
    std::uint32_t Info2 = 0, Info1 = 0, Info0 = 0; // carried unchanged from a load to a save
    TISeePlayOrder PlayOrder;
    TISeeSubImageList SubImages;
    std::uint32_t Info3 = 0;
    // Above 0: the next loads may give the main image already scaled down by area averaging to
    // at most this many pixels a side (each side on its own), at 24 bits, where the codec can
    // decode row by row: a picture that becomes an icon page then never exists in full.
    int FitWithin = 0;

    int FormatCount() const { return static_cast<int>(formats_->size()); }
    const TISeeImageIO& Formats(int i) const { return *formats_->at(static_cast<std::size_t>(i)); }
    // The entry for an extension (with or without the dot, any case, main or further
    // extension), or null.
    const TISeeImageIO* FindFormat(const std::string& ext) const;

    // Replaces the whole content with the file's images. Never fails outward: on failure the
    // bitmap is empty and LastError holds the message.
    void LoadFromFile(const std::string& fileName);
    // Writes the bitmap, in its current pixel format, as a file of the format `ext` names.
    // The target is replaced only when the library wrote the whole file.
    bool SaveAs(const std::string& ext, const std::string& fileName);
    // The depths a format can write and its default depth index; false for an unknown extension.
    bool GetSaveInfo(const std::string& ext, TISeeDepthSet& saveDepths, std::uint8_t& defaultDepth) const;
    // Copies the picture, and from another TISeeBitmap also its depth, info values, play order
    // and extra images. Null empties the bitmap.
    void Assign(const TBitmap* source);

  protected:
    // Called once after a load or an assignment has changed the content; held back while a
    // load or an assignment is running.
    virtual void Changed() {}
    void BeginUpdate() { ++updateDepth_; }
    void EndUpdate();

    void RegisterFormat(const std::string& ext, const std::string& description, bool multiImage,
                        TISeeLoadProc loadProc, TISeeSaveProc saveProc, TISeeDepthSet saveDepths,
                        std::uint8_t defaultDepth, const std::vector<std::string>& extraExts = {});

  private:
    static std::shared_ptr<const TISeeFormatTable> StandardFormats();
    bool LoadRecord(const std::string& fileName);

    std::shared_ptr<const TISeeFormatTable> formats_;
    int updateDepth_ = 0;
};

} // namespace vellorin
