// TQvIcon pages made from other pictures: a system icon (colour and mask bitmaps) as a
// 16-colour page, and any bitmap through libZaRedir, its transparency becoming the page's mask.
#include <algorithm>
#include <cstring>

#include "ZaRedir.h"
#include "icon/uIcon.h"
#include "platform/ByteWriter.h"
#include "platform/PixelCodec.h"
#include "platform/Resample.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;

// A DIB header with biSizeImage filled in when the platform leaves it 0.
void WriteInfoHeader(ByteWriter& w, int width, int height, int bits, std::uint32_t clrUsed) {
    std::uint32_t sizeImage = static_cast<std::uint32_t>(TDibDescription::RowBytes(width, bits)) *
                              static_cast<std::uint32_t>(height < 0 ? -height : height);
    w.u32le(kInfoHeaderSize);
    w.i32le(width);
    w.i32le(height);
    w.u16le(1);
    w.u16le(static_cast<std::uint16_t>(bits));
    w.u32le(0);
    w.u32le(sizeImage);
    w.i32le(0);
    w.i32le(0);
    w.u32le(clrUsed);
    w.u32le(0); // biClrImportant capped at biClrUsed
}

// How much of a picture is transparent: none of it, only whole pixels (alpha 0 or 255, which a
// mask holds exactly), or some pixels partly (alpha between the two).
enum class TPictureAlpha { Opaque, Whole, Partial };

TPictureAlpha AlphaOf(const TBitmap& picture) {
    TPictureAlpha found = TPictureAlpha::Opaque;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint8_t a = row[4 * x + 3];
            if (a != 0 && a != 255) return TPictureAlpha::Partial;
            if (a == 0) found = TPictureAlpha::Whole;
        }
    }
    return found;
}

} // namespace

bool TQvIcon::AddPageFromIconHandle(const TIconHandle& icon) {
    if (!icon.Color || !icon.Mask || icon.Color->Empty() || icon.Mask->Width() != icon.Color->Width() ||
        icon.Mask->Height() != icon.Color->Height()) {
        LastError = "The icon has no colour or mask bitmap.";
        return false;
    }
    const int width = icon.Color->Width(), height = icon.Color->Height();
    const auto& vga = VgaPalette();
    const int colorRow = TDibDescription::RowBytes(width, 4), maskRow = TDibDescription::RowBytes(width, 1);

    ByteWriter page;
    WriteInfoHeader(page, width, height * 2, 4, 16);
    // biSizeImage stays that of the colour bits alone, as read from the colour bitmap.
    page.patch32le(20, static_cast<std::uint32_t>(colorRow * height));
    for (const auto& q : vga)
        page.bytes(&q, 4);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(colorRow) * height, 0);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskRow) * height, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* c = &rows[static_cast<std::size_t>(height - 1 - y) * colorRow];
        std::uint8_t* m = &mask[static_cast<std::size_t>(height - 1 - y) * maskRow];
        for (int x = 0; x < width; ++x) {
            int index = pixel::NearestIndex(vga, pixel::ArgbFromColor(icon.Color->GetPixel(x, y)));
            c[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
            TColor mc = icon.Mask->GetPixel(x, y);
            if (GetRValue(mc) + GetGValue(mc) + GetBValue(mc) >= 384) m[x / 8] |= 0x80 >> (x % 8);
        }
    }
    page.bytes(rows);
    page.bytes(mask);
    return AddPage(page.buffer());
}

bool TQvIcon::AddPageFromBitmap(TBitmap& bitmap, bool useSize, std::uint16_t width, std::uint16_t height,
                                bool keepAlpha) {
    // Pictures larger than 128 pixels on a side are scaled down on that side only; with the
    // use-size flag the page has the size asked for.
    const int sourceWidth = bitmap.Width(), sourceHeight = bitmap.Height();
    const int pageWidth = useSize ? width : std::min(sourceWidth, 128);
    const int pageHeight = useSize ? height : std::min(sourceHeight, 128);
    const bool resize = useSize || sourceWidth > 128 || sourceHeight > 128;

    // The picture is brought to the page's size first, straight from its own rows: a picture of
    // any size then costs the page's memory on top of itself, not a 24-bit copy, a BMP image of
    // that and the converter's copies (A4 and A1 then work on the page-sized picture). A picture
    // that can be transparent (a 32-bit one, or one with a transparent colour) is reduced with its
    // alpha; when none of it is left transparent it goes on as the 24-bit picture it would have
    // been, so a picture without transparency gives the page it always gave.
    const bool mayBeTransparent = bitmap.Transparent || bitmap.PixelFormat() == TPixelFormat::pf32bit;
    TBitmap picture(0, 0, mayBeTransparent ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    if (sourceWidth > 0 && sourceHeight > 0 && pageWidth > 0 && pageHeight > 0) {
        if (!picture.SetSize(pageWidth, pageHeight)) {
            LastError = "The icon size is not supported.";
            return false;
        }
        auto rowAt = [&](int y) { return picture.ScanLine(y); };
        if (mayBeTransparent)
            pixel::ReduceToBgra(bitmap, pageWidth, pageHeight, rowAt);
        else
            pixel::ReduceToBgr(bitmap, pageWidth, pageHeight, rowAt);
    }
    const TPictureAlpha alpha = mayBeTransparent ? AlphaOf(picture) : TPictureAlpha::Opaque;
    if (alpha == TPictureAlpha::Opaque) picture.SetPixelFormat(TPixelFormat::pf24bit);
    // A 24-bit page keeps transparency in its mask alone; a 32-bit page (when asked for) keeps
    // the partly transparent pixels that a mask cannot hold.
    const std::uint16_t pageBits = keepAlpha && alpha == TPictureAlpha::Partial ? 32 : 24;
    const std::vector<std::uint8_t> bmp = picture.SaveToBmpBytes();

    char message[256] = {0};
    std::uint32_t size = 0;
    if (!A4(bmp.data(), &size, nullptr, message)) {
        LastError = message;
        return false;
    }
    std::vector<std::uint8_t> dib(size);
    if (!A4(bmp.data(), &size, dib.data(), message) || size < 16) {
        LastError = message;
        return false;
    }
    // The DIB already has the page's size.
    const auto targetWidth = static_cast<std::uint16_t>(pageWidth);
    const auto targetHeight = static_cast<std::uint16_t>(pageHeight);
    size = 0;
    if (!A1(dib.data(), targetWidth, targetHeight, pageBits, resize, &size, nullptr, message)) {
        LastError = message;
        return false;
    }
    if (size == 0) {
        LastError.clear();
        return false;
    }
    std::vector<std::uint8_t> pageBytes(size);
    if (!A1(dib.data(), targetWidth, targetHeight, pageBits, resize, &size, pageBytes.data(), message)) {
        LastError = message;
        return false;
    }
    AddPage(pageBytes); // a page the header test refuses still counts as done
    return true;
}

} // namespace vellorin
