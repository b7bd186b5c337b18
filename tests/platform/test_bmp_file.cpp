// BMP file images as the bitmap saves them (the pages handed to libZaRedir): every pixel format,
// checked by the DIB reader and by ImageMagick. Reading BMP files is the codec library's job.
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/DibReader.h"
#include "platform/IconFixtures.h"
#include "platform/TBitmap.h"

using namespace vellorin;
using namespace vellorin::testing;

namespace {

// A bitmap of `pf` with a pattern whose colours the format can hold exactly.
TBitmap Pattern(TPixelFormat pf, int w = 13, int h = 7) {
    // Pixels are painted in 24 bits and then converted to pf, so each chosen colour must be one
    // that pf holds exactly for the file checks to compare.
    TBitmap b(w, h, TPixelFormat::pf24bit);
    const int bits = BitsOf(pf);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // k takes 2 values at 1 bit, 16 at 4 bits and at most 200 otherwise, within what each
            // table or format holds.
            const int k = bits == 1 ? (x + y) % 2 : bits == 4 ? (x * 3 + y) % 16 : (x * 7 + y * 31) % 200;
            std::uint8_t r = std::uint8_t(k * 37), g = std::uint8_t(k * 11 + 40),
                         bl = std::uint8_t(255 - k * 5);
            if (pf == TPixelFormat::pf15bit || pf == TPixelFormat::pf16bit) {
                // Channels exact in 5 bits: the 5-bit value with its top bits repeated below.
                auto five = [](int v) { return std::uint8_t((v << 3) | (v >> 2)); };
                // For k = 5, five(5) = (5 << 3) | (5 >> 2) = 41.
                r = five(k % 32), g = five((k * 3) % 32), bl = five((k * 7) % 32);
            }
            b.SetPixel(x, y, RGB(r, g, bl));
        }
    b.SetPixelFormat(pf);
    return b;
}

const TPixelFormat kAllFormats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                    TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                    TPixelFormat::pf32bit};

// Each saved file is read back by the DIB reader. The colour table is compared without its
// reserved byte, and the rows are compared byte for byte, padding included.
TEST(BmpFile, SavedFilesKeepTheDepthTheColourTableAndTheRows) {
    for (TPixelFormat pf : kAllFormats) {
        TBitmap src = Pattern(pf);
        // Only a 32-bit source gets a partly transparent pixel, and equal rows show that its alpha
        // was written.
        if (pf == TPixelFormat::pf32bit) src.SetPixelARGB(2, 3, 0x40102030u); // alpha survives
        const std::vector<std::uint8_t> file = src.SaveToBmpBytes();
        dib::TDibLayout layout;
        std::span<const std::uint8_t> bits;
        const dib::TDibResult read = dib::ReadBmpFile(file, layout, bits);
        ASSERT_TRUE(read) << BitsOf(pf) << ": " << read.Message;
        EXPECT_EQ(layout.BitCount, BitsOf(pf));
        EXPECT_EQ(layout.Width, src.Width());
        EXPECT_EQ(layout.Height, src.Height());
        EXPECT_EQ(layout.BitFields, pf == TPixelFormat::pf16bit); // 5-6-5 says so; 5-5-5 is the default
        ASSERT_EQ(layout.ColorCount, src.Palette().size());
        for (std::size_t i = 0; i < layout.ColorCount; ++i) {
            const TRGBQuad &a = layout.Colors[i], &b = src.Palette()[i];
            EXPECT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << i;
        }
        for (int y = 0; y < src.Height(); ++y)
            ASSERT_TRUE(
                std::equal(src.ScanLine(y), src.ScanLine(y) + src.RowBytes(), dib::Row(bits, layout, y)))
                << BitsOf(pf) << " bits, row " << y;
    }
}

// The file goes through the ImageMagick convert command, run by the shell, into an 8-bit PPM; the
// path is single-quoted for the shell.
TEST(BmpFile, SavedFilesAreReadByImageMagick) {
    TempDir dir;
    for (TPixelFormat pf : kAllFormats) {
        const TBitmap src = Pattern(pf);
        const std::string path = dir.File("ours.bmp");
        ASSERT_TRUE(WriteFileAtomically(path, src.SaveToBmpBytes()));
        const Ppm ref = ParsePpm(RunCapture("convert '" + path + "' -depth 8 ppm:- 2>/dev/null"));
        ASSERT_EQ(ref.width, src.Width()) << int(pf);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x) {
                const TColor c = src.GetPixel(x, y);
                // Packs the expected colour as 0xRRGGBB to compare with each parsed PPM pixel.
                const std::uint32_t want =
                    (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
                ASSERT_EQ(ref.rgb[std::size_t(y) * src.Width() + x], want)
                    << int(pf) << " at " << x << "," << y;
            }
    }
}

} // namespace
