// BMP file images in memory: writing a bitmap in its own format, and reading the common
// variants (core and info headers, 1/2/4/8/16/24/32 bits, RLE4, RLE8, bit fields, top-down).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/DibReader.h"
#include "platform/Files.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {
// Reads a BMP file image through the shared DIB reader into `result`, in the pixel format
// nearest the file's own depth.
bool ParseBmp(std::span<const std::uint8_t> bytes, TBitmap& result, std::string& error) {
    dib::TDibLayout layout;
    std::span<const std::uint8_t> dibBytes;
    if (dib::TDibResult read = dib::ReadBmpFile(bytes, layout, dibBytes); !read) {
        error = read.Message;
        return false;
    }
    const int bits = layout.BitCount;
    TPixelFormat pf = PixelFormatForBits(bits);
    if (bits == 2) pf = TPixelFormat::pf4bit;
    if (bits == 16) {
        const std::uint32_t r = layout.RedMask, g = layout.GreenMask, b = layout.BlueMask;
        if (!layout.BitFields || (r == 0x7C00 && g == 0x03E0 && b == 0x001F))
            pf = TPixelFormat::pf15bit;
        else if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
            pf = TPixelFormat::pf16bit;
        else
            pf = TPixelFormat::pf24bit;
    }

    TDibDescription desc;
    desc.Width = layout.Width;
    desc.Height = layout.TopDown ? -layout.Height : layout.Height;
    desc.BitCount = bits;
    desc.Colors.assign(layout.Table().begin(), layout.Table().end());
    desc.BitFields = layout.BitFields;
    desc.RedMask = layout.RedMask, desc.GreenMask = layout.GreenMask, desc.BlueMask = layout.BlueMask;
    std::vector<std::uint8_t> rleBits;
    std::span<const std::uint8_t> pixels;
    if (layout.Rle()) {
        // Indexes come out one per byte, top row first; the bitmap keeps the file's own depth.
        const std::size_t stride = std::size_t(TDibDescription::RowBytes(layout.Width, 8));
        rleBits.assign(stride * std::size_t(layout.Height), 0);
        if (dib::TDibResult expanded = dib::ExpandRle(dibBytes, layout, rleBits.data(), stride); !expanded) {
            error = expanded.Message;
            return false;
        }
        desc.BitCount = 8;
        desc.Height = -layout.Height;
        pixels = rleBits;
    } else {
        pixels = dibBytes.subspan(std::size_t(layout.PixelOffset), std::size_t(layout.RowBytes) * layout.Height);
    }
    TBitmap bmp(0, 0, pf);
    if (!bmp.SetSize(desc.Width, layout.Height) || !bmp.SetDIBits(desc, pixels)) {
        error = "The bitmap is too large.";
        return false;
    }
    if (bits == 32) {
        // Most writers leave the fourth byte unused, at zero: such an image is opaque, not invisible.
        bool anyAlpha = false;
        for (int y = 0; y < bmp.Height() && !anyAlpha; ++y)
            for (int x = 0; x < bmp.Width() && !anyAlpha; ++x)
                anyAlpha = bmp.ScanLine(y)[4 * x + 3] != 0;
        if (!anyAlpha)
            for (int y = 0; y < bmp.Height(); ++y)
                for (int x = 0; x < bmp.Width(); ++x)
                    bmp.ScanLine(y)[4 * x + 3] = 0xFF;
    }
    result = std::move(bmp);
    return true;
}
} // namespace

std::vector<std::uint8_t> TBitmap::SaveToBmpBytes() const {
    TDibDescription desc;
    const std::vector<std::uint8_t> bits = GetDIBits(desc, false);
    const bool fields = pf_ == TPixelFormat::pf16bit;
    const std::uint32_t tableBytes = std::uint32_t(desc.Colors.size() * 4 + (fields ? 12 : 0));
    const std::uint32_t offBits = 14 + 40 + tableBytes;
    ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.u32le(std::uint32_t(offBits + bits.size()));
    w.u16le(0);
    w.u16le(0);
    w.u32le(offBits);
    w.u32le(40);
    w.i32le(width_);
    w.i32le(height_);
    w.u16le(1);
    w.u16le(std::uint16_t(desc.BitCount));
    w.u32le(fields ? dib::kBiBitFields : dib::kBiRgb);
    w.u32le(std::uint32_t(bits.size()));
    w.i32le(2835); // 72 dpi
    w.i32le(2835);
    w.u32le(std::uint32_t(desc.Colors.size()));
    w.u32le(0);
    if (fields) {
        w.u32le(desc.RedMask);
        w.u32le(desc.GreenMask);
        w.u32le(desc.BlueMask);
    }
    for (const TRGBQuad& q : desc.Colors) {
        w.u8(q.rgbBlue);
        w.u8(q.rgbGreen);
        w.u8(q.rgbRed);
        w.u8(0);
    }
    w.bytes(bits);
    return std::move(w.buffer());
}

bool TBitmap::LoadFromBmpBytes(std::span<const std::uint8_t> bytes, std::string* error) {
    TBitmap loaded;
    std::string message;
    if (!ParseBmp(bytes, loaded, message)) {
        if (error) *error = message;
        return false;
    }
    const bool transparent = Transparent;
    const TColor transparentColor = TransparentColor;
    *this = std::move(loaded);
    Transparent = transparent; // the file says nothing about transparency
    TransparentColor = transparentColor;
    return true;
}

} // namespace vellorin
