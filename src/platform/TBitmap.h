// The platform bitmap: a DIB-like pixel store in 1, 4, 8, 15, 16, 24 or 32 bits per pixel with a
// palette, a transparent colour, conversion between formats, BMP file images in memory and a
// raster canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Graphics.h"
#include "platform/PixelBuffer.h"

namespace vellorin {

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
int BitsOf(TPixelFormat pf);               // pf15bit gives 16: its 5-5-5 pixels are stored in 16-bit words
TPixelFormat PixelFormatForBits(int bits); // 1, 4, 8, 15, 16, 24, 32; anything else gives pf24bit

// Fixed palettes used when a bitmap is reduced to an indexed format and its colours do not fit.
const std::vector<TRGBQuad>& MonoPalette();     // black, white
const std::vector<TRGBQuad>& VgaPalette();      // the 16 VGA colours
const std::vector<TRGBQuad>& HalftonePalette(); // 256 entries

// The description of device-independent bits handed in or out (SetDIBits/GetDIBits alike).
struct TDibDescription {
    int Width = 0;
    int Height = 0;         // positive: bottom row first; negative: top row first
    int BitCount = 0;       // 1, 2, 4, 8, 16, 24, 32
    bool BitFields = false; // 16/32 bits: use the masks below (else 5-5-5 for 16, BGRX for 32)
    std::uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
    std::vector<TRGBQuad> Colors; // colour table for 8 bits and below
    static int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }
};

class TCanvas;

class TBitmap {
  public:
    TBitmap();
    TBitmap(int width, int height, TPixelFormat pf = TPixelFormat::pf24bit);
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    // Moving hands the pixels over without a copy (a decoded picture can be hundreds of MB);
    // the source is left empty.
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;
    virtual ~TBitmap();

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    // New pixels are white (palette index of the nearest colour to white for indexed formats);
    // kept pixels stay where they were. Returns false when the size is refused (above 32768 per
    // side or 1 GiB of pixels); the bitmap is then unchanged.
    bool SetSize(int width, int height);
    bool SetWidth(int width) { return SetSize(width, height_); }
    bool SetHeight(int height) { return SetSize(width_, height); }

    TPixelFormat PixelFormat() const { return pf_; }
    int BitCount() const { return BitsOf(pf_); }
    // Converts the pixels. Reducing to an indexed format keeps the exact colours when they fit in
    // the palette, else maps each pixel to the nearest entry of the fixed palette for that depth.
    void SetPixelFormat(TPixelFormat pf);

    const std::vector<TRGBQuad>& Palette() const { return palette_; }
    // Replaces the colour table of an indexed bitmap (indexes are kept, cut to the table size).
    void SetPalette(const std::vector<TRGBQuad>& colors);

    bool Transparent = false;
    TColor TransparentColor = clWhite;

    // Raw rows, top row first, each RowBytes() long: indexes packed high bit first (as in DIBs),
    // 15 bits 5-5-5, 16 bits 5-6-5, 24 bits B,G,R, 32 bits B,G,R,A.
    int RowBytes() const { return TDibDescription::RowBytes(width_, BitCount()); }
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;

    // The colour of one pixel (0x00BBGGRR); for 32 bits the alpha is dropped.
    TColor GetPixel(int x, int y) const;
    // Sets one pixel; indexed formats take the nearest palette entry.
    void SetPixel(int x, int y, TColor c);
    // 32-bit pixels with alpha as 0xAARRGGBB (for other formats alpha is 255).
    std::uint32_t GetPixelARGB(int x, int y) const;
    void SetPixelARGB(int x, int y, std::uint32_t argb);

    // Writes device-independent bits into this bitmap at (0, 0), converting them to the
    // bitmap's own format (as SetDIBits does). False when the description is unusable or
    // `bits` is too short for it.
    bool SetDIBits(const TDibDescription& desc, std::span<const std::uint8_t> bits);
    // Reads the bitmap as device-independent bits in its own format: top row first when
    // topDown, else bottom row first; the description gets the palette or the masks.
    std::vector<std::uint8_t> GetDIBits(TDibDescription& desc, bool topDown) const;

    // A complete BMP file image (file header, info header, colour table, rows) of the bitmap in
    // its current format.
    std::vector<std::uint8_t> SaveToBmpBytes() const;

    TCanvas& Canvas();

    // Clears to an empty bitmap (0 x 0), keeping the pixel format.
    void Clear();

    // Takes over finished pixel rows in this bitmap's own layout (top row first, RowBytes()
    // each) instead of copying them: a decoder's image becomes the bitmap's, with the result
    // SetDIBits gives for the same rows. Indexed formats take `colors` as the start of their
    // table (the rest from the fixed palette), and indexes beyond them become black. False,
    // with the bitmap unchanged, when the size is refused or `pixels` is too short.
    bool AdoptPixels(int width, int height, TPixelFormat pf, const std::vector<TRGBQuad>& colors,
                     TPixelBuffer pixels);

  private:
    void ReduceToIndexed(TPixelFormat pf);
    void CutIndexesToPalette();

    int width_ = 0;
    int height_ = 0;
    TPixelFormat pf_ = TPixelFormat::pf24bit;
    std::vector<TRGBQuad> palette_;
    TPixelBuffer pixels_;
    std::unique_ptr<TCanvas> canvas_;
};

// The raster canvas of a bitmap: fill, lines, drawing bitmaps and icons.
class TCanvas : public TIconCanvas {
  public:
    explicit TCanvas(TBitmap& target) : target_(target) {}

    TColor BrushColor = clWhite;
    TColor PenColor = clBlack;

    void FillRect(const TRect& r);
    void MoveTo(int x, int y);
    void LineTo(int x, int y); // the end point itself is not drawn
    // Copies src at (x, y); when src.Transparent, pixels of its transparent colour are skipped.
    void Draw(int x, int y, const TBitmap& src);
    // Scales src into dest: area-averaging when shrinking, nearest neighbour when enlarging.
    void StretchDraw(const TRect& dest, const TBitmap& src);

    void DrawIcon(int x, int y, const TIconImage& icon) override;
    void StretchDrawIcon(const TRect& dest, const TIconImage& icon) override;

  private:
    TBitmap& target_;
    int penX_ = 0, penY_ = 0;
};

} // namespace vellorin
