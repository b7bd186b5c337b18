// Pictures becoming icon pages: a picture without transparency gives the very page bytes it
// always gave (fingerprints taken before transparency was kept).
#include <gtest/gtest.h>

#include <functional>

#include "formats/Sha256.h"
#include "formats/TempDir.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/uIconIO.h"

using namespace vellorin;
using fixtures::TempDir;

namespace {

TIconIO& Registry() {
    static TIconIO io;
    if (io.ImporterCount() == 0) io.Initialize("");
    return io;
}

// A busy opaque picture: every pixel differs from its neighbours, so any change of scaling or
// rounding shows in the page.
void Paint(TBitmap& bmp) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, RGB(std::uint8_t(x * 7 + y), std::uint8_t(y * 5 + (x ^ y)), std::uint8_t((x * y) >> 3)));
}

std::string PageOfBitmap(TBitmap& bmp) {
    TQvIcon icon;
    if (!icon.AddPageFromBitmap(bmp, false, 0, 0) || icon.PageCount() != 1) return "failed: " + icon.LastError;
    return Sha256Hex(icon.Page(0));
}

std::string PageOfFile(const std::string& file) {
    TQvIconList list;
    int count = 0;
    if (!Registry().ImportFile(list, file, count) || count != 1) return "failed: " + Registry().LastError;
    return Sha256Hex(list.Items(0).Page(0));
}

TEST(OpaquePictures, GiveTheSamePageBytesAsBefore) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<std::string()> page;
        const char* sha256;
    };
    const Case cases[] = {
        {"24-bit 48 x 48",
         [] {
             TBitmap bmp(48, 48, TPixelFormat::pf24bit);
             Paint(bmp);
             return PageOfBitmap(bmp);
         },
         "43bad071cd5ffb30435c98c33cbeab9dd5eea102d7d7ceda0459834b88f13d81"},
        {"24-bit 300 x 40, shrunk",
         [] {
             TBitmap bmp(300, 40, TPixelFormat::pf24bit);
             Paint(bmp);
             return PageOfBitmap(bmp);
         },
         "21a9e17d6fafa6e303fb898b7f7b0c922ebd3e7da38d007373e63b6f115933b0"},
        {"8-bit 40 x 30",
         [] {
             TBitmap bmp(40, 30, TPixelFormat::pf24bit);
             Paint(bmp);
             bmp.SetPixelFormat(TPixelFormat::pf8bit);
             return PageOfBitmap(bmp);
         },
         "e60e079871a257c9895d847defe354ac8426dd84bd7fb68405fd90f5e5e81433"},
        {"32-bit opaque 200 x 64",
         [] {
             TBitmap bmp(200, 64, TPixelFormat::pf24bit);
             Paint(bmp);
             bmp.SetPixelFormat(TPixelFormat::pf32bit);
             return PageOfBitmap(bmp);
         },
         "2e704aafbe9f27fad997c4e8c74e099de2be57dfc2e79474b5b431aa238ad206"},
        {"PNG 700 x 300, fitted while read",
         [&] {
             TISeeBitmap bmp(700, 300, TPixelFormat::pf24bit);
             Paint(bmp);
             const std::string file = dir / "wide.png";
             return bmp.SaveAs("PNG", file) ? PageOfFile(file) : bmp.LastError;
         },
         "e518e8f763013d22a7c215bd68a513d359e60d6e9dd1db3bdace9219e328987f"},
        {"RGBA PNG 300 x 200 all opaque, fitted while read",
         [&] {
             TISeeBitmap bmp(300, 200, TPixelFormat::pf24bit);
             Paint(bmp);
             bmp.SetPixelFormat(TPixelFormat::pf32bit);
             const std::string file = dir / "opaque-rgba.png";
             return bmp.SaveAs("PNG", file) ? PageOfFile(file) : bmp.LastError;
         },
         "7e4b98899d24941641d230dcd15451ec455986bc45a0e227a2718983a0d86126"},
        {"palette PNG 60 x 50",
         [&] {
             TISeeBitmap bmp(60, 50, TPixelFormat::pf24bit);
             Paint(bmp);
             bmp.SetPixelFormat(TPixelFormat::pf8bit);
             const std::string file = dir / "palette.png";
             return bmp.SaveAs("PNG", file) ? PageOfFile(file) : bmp.LastError;
         },
         "4926d1d797c8b9dc766d340f3d02252916cf41f1fc29edeae2c5fc136cd983b2"},
        {"32-bit BMP whose fourth bytes are zero",
         [&] {
             TBitmap bmp(50, 40, TPixelFormat::pf24bit);
             Paint(bmp);
             bmp.SetPixelFormat(TPixelFormat::pf32bit);
             for (int y = 0; y < bmp.Height(); ++y)
                 for (int x = 0; x < bmp.Width(); ++x) bmp.ScanLine(y)[4 * x + 3] = 0;
             const std::string file = dir / "zero-alpha.bmp";
             fixtures::WriteFile(file, bmp.SaveToBmpBytes());
             return PageOfFile(file);
         },
         "513303804b7745d90ebb3f60ea028f8775c72f4c1d8d1dff00544555f1f1cbe8"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.page(), c.sha256) << c.name;
}

} // namespace
