// TQvIcon: one icon, a name and up to 51 raw image pages exactly as ICO files and icon resources
// store them. Validates pages by their header, compares bytes, picks the best page for a size,
// draws it and writes ICO files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ByteReader.h"
#include "platform/Graphics.h"

namespace vellorin {

class TBitmap;
class TIconCanvas;

// What the model reads of a page: the BITMAPINFOHEADER of a DIB page, or the IHDR of a
// PNG-compressed page (whose height is not doubled).
struct TPageInfo {
    int Width = 0;
    double Height = 0; // real: biHeight / 2 for DIB pages
    int BitCount = 0;
    int Planes = 0;
    std::uint32_t ClrUsed = 0;
    std::uint32_t SizeImage = 0;
    bool Png = false;
    int HeightTruncated() const { return static_cast<int>(Height); }
    int HeightRounded() const; // to nearest, halves to even
};

// Reads the header of a page; false when fewer bytes than a header are present.
bool ReadPageInfo(std::span<const std::uint8_t> page, TPageInfo& info);
// A page is acceptable when its width and height are above 0 and its bit count is not 0.
bool IsAcceptablePage(std::span<const std::uint8_t> page);

std::string ColorFormatName(int bitCount);
std::string PageCaption(const TPageInfo& info); // "%dx%d, %s"

// A system icon as the platform hands it over: a colour bitmap and a mask bitmap of one size.
struct TIconHandle {
    const TBitmap* Color = nullptr;
    const TBitmap* Mask = nullptr; // 1 = transparent
};

class TQvIcon {
  public:
    static constexpr int MaxPages = 51;

    TQvIcon() = default;
    TQvIcon(const TQvIcon&) = delete;
    TQvIcon& operator=(const TQvIcon&) = delete;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::uint8_t* PageData(std::uint16_t index) const { return pages_.at(index).data(); }
    int PageSize(std::uint16_t index) const { return static_cast<int>(pages_.at(index).size()); }
    std::span<const std::uint8_t> Page(std::uint16_t index) const { return pages_.at(index); }
    TPageInfo PageInfo(std::uint16_t index) const;

    bool AddPage(const void* data, std::size_t size);
    bool AddPage(std::span<const std::uint8_t> bytes) { return AddPage(bytes.data(), bytes.size()); }
    bool AddPageFromIconHandle(const TIconHandle& icon);
    // A page made from a picture: 24 bits, masked where the picture is transparent (alpha below
    // 128, or its transparent colour) with black colour bits there. With keepAlpha, a picture
    // with partly transparent pixels gives a 32-bit page with its alpha instead.
    bool AddPageFromBitmap(TBitmap& bitmap, bool useSize, std::uint16_t width, std::uint16_t height,
                           bool keepAlpha = false);
    void DeletePage(std::uint16_t index);
    void ClearPages();

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name); // cut to 255 bytes; sets Modified

    void Assign(const TQvIcon& source);
    bool SameAs(const TQvIcon& other) const;
    // A hash of the page bytes: equal icons (SameAs) have equal hashes.
    std::uint64_t ContentHash() const;

    int FindPage(std::uint16_t width, std::uint16_t height, std::uint16_t bitCount) const;
    void DrawPage(TIconCanvas& canvas, const TRect& rect, int& width, int& height, int& bitCount,
                  bool stretch) const;
    bool HasPageOfSize(std::uint16_t width, int height) const;
    bool HasNonStandardPage() const;
    bool HasBitCount(int bitCount) const;

    // Replaces pages and name by one icon record of an .ilb library.
    bool LoadFromStream(ByteReader& stream);
    bool SaveToIconFile(const std::string& fileName, bool singleSize, int width, int height);
    bool SaveToIconFileAtSize(const std::string& fileName, int width, int height);

    // The ICO file image of the pages (directory and pages), as SaveToIconFile writes it.
    std::vector<std::uint8_t> IconFileImage() const;

    bool Modified = false;
    std::string LastError;

  private:
    bool WriteIconFile(const std::string& fileName, std::span<const std::uint8_t> image);

    std::vector<std::vector<std::uint8_t>> pages_;
    std::string name_;
};

// The ICO/CUR directory entry written for one page.
void WriteIconDirEntry(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> page,
                       std::uint32_t offset);

} // namespace vellorin
