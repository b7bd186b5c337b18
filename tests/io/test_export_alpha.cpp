// 32-bit pages exported as image files: drawn on white as always, or, with full transparency
// kept, as PNG, TGA and uncompressed TIFF files whose alpha ImageMagick reads as the page's.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "formats/TempDir.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/ShellOutput.h"
#include "io/uExportOptions.h"
#include "io/uIconIO.h"
#include "platform/IconImage.h"

using namespace vellorin;
using fixtures::ShellOutput;
using fixtures::TempDir;

namespace {

// One icon with a 24 x 24 page of 32 bits: transparent corners, a half-transparent ring and an
// opaque middle, in colours that change across it.
std::unique_ptr<TQvIconList> IconWithAlpha() {
    TBitmap picture(24, 24, TPixelFormat::pf32bit);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // ring is the distance from the centre in half pixels, an odd number from 1 in the
            // middle to 23 at the edge.
            const int ring = std::max(std::abs(2 * x - 23), std::abs(2 * y - 23));
            // Rings 21 and 23, the two outer pixels on each side, are transparent; 15 to 19 get 90
            // + 3x, e.g. 96 at x = 2; 13 and under are opaque.
            const std::uint32_t a = ring > 19 ? 0 : ring > 13 ? 90 + 3 * x : 255;
            // Red rises with x, green falls with y, blue stays 77.
            picture.SetPixelARGB(
                x, y, a << 24 | std::uint32_t(10 * x) << 16 | std::uint32_t(200 - 5 * y) << 8 | 77);
        }
    auto list = std::make_unique<TQvIconList>();
    TQvIcon& icon = list->Add();
    EXPECT_TRUE(icon.AddPageFromBitmap(picture, false, 0, 0, true)) << icon.LastError;
    // Only a 32-bit page carries an alpha channel to compare the files against.
    EXPECT_EQ(icon.PageInfo(0).BitCount, 32);
    icon.SetName("logo");
    return list;
}

std::string AlphaOfPage(const TQvIcon& icon) {
    TIconImage image;
    EXPECT_TRUE(DecodeIconPage(icon.Page(0), image));
    std::string alpha;
    // The top byte of each decoded pixel, in decode order: 576 bytes for 24 x 24.
    for (std::uint32_t argb : image.Xor)
        alpha += char(argb >> 24);
    return alpha;
}

struct Case {
    const char* ext;
    bool keepAlpha;
    int tiffCompress;
    // Whether the written file must hold an alpha channel equal to the page's.
    bool alphaWritten;
};

TEST(ExportWithAlpha, PagesOf32BitsKeepTheirAlphaWhereTheFormatHoldsIt) {
    const auto list = IconWithAlpha();
    const std::string pageAlpha = AlphaOfPage(list->Items(0));
    ASSERT_EQ(pageAlpha.size(), 24u * 24);
    for (const Case& c :
         {Case{"PNG", false, 0, false}, Case{"PNG", true, 0, true}, Case{"TGA", true, 0, true},
          Case{"TIF", true, 0, true}, Case{"TIF", true, 1, false}, Case{"BMP", true, 0, false}}) {
        SCOPED_TRACE(std::string(c.ext) + (c.keepAlpha ? " kept" : "") + (c.tiffCompress ? " JPEG" : ""));
        TempDir dir;
        const std::string settings = dir / "settings.ini";
        // The option is written before Initialize reads the settings file, so the exporter sees
        // it.
        ASSERT_TRUE(WriteExportOption(settings, kTiffCompressOption, c.tiffCompress));
        TIconIO io;
        io.Initialize(settings);
        io.SetKeepAlpha(c.keepAlpha);
        TIconExport* exporter = io.FindExporter(c.ext);
        ASSERT_NE(exporter, nullptr);
        int exported = 0;
        ASSERT_TRUE(exporter->Export(*list, {0}, false, 0, 0, dir.Path().string(), "base", exported))
            << exporter->LastError;
        // One icon with one page gives exactly one file.
        ASSERT_EQ(exporter->WrittenFiles.size(), 1u);
        const std::string file = exporter->WrittenFiles[0];

        if (c.alphaWritten) {
            // The channel list starts with srgb, none of whose letters is a, so the a looked for
            // below can only mean an alpha channel.
            EXPECT_EQ(ShellOutput("identify -format '%[channels]' '" + file + "'").substr(0, 4), "srgb");
            EXPECT_NE(ShellOutput("identify -format '%[channels]' '" + file + "'").find('a'),
                      std::string::npos);
            // The alpha is extracted upright as raw 8-bit grey bytes, which must match the page's
            // alpha byte for byte.
            EXPECT_EQ(ShellOutput("convert '" + file + "' -auto-orient -alpha extract -depth 8 gray:-"),
                      pageAlpha);
        } else {
            // Drawn on white: no alpha, white corners (near white through JPEG), as exports
            // always were.
            TISeeBitmap back;
            back.LoadFromFile(file);
            ASSERT_FALSE(back.Empty()) << back.LastError;
            EXPECT_NE(back.PixelFormat(), TPixelFormat::pf32bit);
            // Both corners are transparent in the page (ring 23), so drawn on white they must come
            // back white; through JPEG compression down to 230 is allowed.
            for (TColor corner : {back.GetPixel(0, 0), back.GetPixel(23, 23)})
                EXPECT_GE(std::min({GetRValue(corner), GetGValue(corner), GetBValue(corner)}),
                          c.tiffCompress ? 230 : 255);
        }
    }
}

} // namespace
