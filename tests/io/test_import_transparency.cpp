// Pictures becoming icon pages keep their transparency: the mask follows alpha below one half or
// the transparent colour of PNG, GIF, XPM and TGA pictures and of the frames of animated cursors,
// a kept 32-bit page carries the picture's alpha, and a picture without transparency gives the
// very page bytes it always gave (fingerprints taken before transparency was kept).
#include <cmath>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "formats/Sha256.h"
#include "formats/TempDir.h"
#include "icon/PageBuilder.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/uIconIO.h"
#include "io/uPlugInImp.h"
#include "platform/IconImage.h"
#include "razaruv/AniBuilder.h"

using namespace vellorin;
using fixtures::TempDir;

namespace {

// Keeps one registry for each keepAlpha setting. SetKeepAlpha is applied only at first
// initialization, so each registry keeps its own mode.
TIconIO& Registry(bool keepAlpha = false) {
    static TIconIO plain, keeping;
    TIconIO& io = keepAlpha ? keeping : plain;
    if (io.ImporterCount() == 0) {
        io.Initialize("");
        io.SetKeepAlpha(keepAlpha);
    }
    return io;
}

// The icons a file gives through the dispatcher.
std::vector<std::unique_ptr<TQvIcon>> Import(const std::string& file, bool keepAlpha = false) {
    // Each icon is copied out with Assign, so the returned icons outlive the local list.
    TQvIconList list;
    int count = 0;
    EXPECT_TRUE(Registry(keepAlpha).ImportFile(list, file, count)) << Registry(keepAlpha).LastError;
    std::vector<std::unique_ptr<TQvIcon>> icons;
    for (int i = 0; i < list.Count(); ++i) {
        icons.push_back(std::make_unique<TQvIcon>());
        icons.back()->Assign(list.Items(i));
    }
    return icons;
}

TIconImage Decoded(const TQvIcon& icon) {
    TIconImage image;
    // Decoding fills Xor with one 32-bit value per pixel and And with a nonzero value where a
    // pixel is masked.
    EXPECT_TRUE(DecodeIconPage(icon.Page(0), image));
    return image;
}

// The icon drawn at its size on a bitmap of one colour.
TBitmap DrawnOn(const TQvIcon& icon, TColor background) {
    const TPageInfo info = icon.PageInfo(0);
    TBitmap bmp(info.Width, info.HeightTruncated(), TPixelFormat::pf24bit);
    // The bitmap is filled before drawing, so masked pixels show the background colour.
    bmp.Canvas().BrushColor = background;
    bmp.Canvas().FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
    int w = info.Width, h = info.HeightTruncated(), bits = info.BitCount;
    icon.DrawPage(bmp.Canvas(), Rect(0, 0, w, h), w, h, bits, false);
    return bmp;
}

// A size x size logo: a disc of radius size/3 whose colour changes across it, an edge that
// fades out over a tenth of the size, and a transparent background hiding pure green (which must
// not show anywhere).
std::uint32_t LogoPixel(int size, int x, int y) {
    // Adding 0.5 measures from pixel centres. For size 48, inner is 16 and fade is 4.8; a pixel at
    // r = 18.4 gets lround(255 × 2.4 / 4.8) = lround(127.5) = 128, which is visible because the
    // mask starts below 128.
    const double r = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0), inner = size / 3.0,
                 fade = size / 10.0;
    const int a = r <= inner          ? 255
                  : r >= inner + fade ? 0
                                      : int(std::lround(255 * (inner + fade - r) / fade));
    // Fully transparent pixels are pure green with alpha 0. Every disc pixel has green y % 64,
    // which stays below 64, so any green of 64 or more in the page shows the background leaking
    // in.
    if (a == 0) return 0x0000FF00u;
    return std::uint32_t(a) << 24 | std::uint32_t(150 + x % 100) << 16 | std::uint32_t(y % 64) << 8 | 90u;
}

std::string WriteLogo(const TempDir& dir, int size) {
    // The logo is saved as a 32-bit PNG, so each pixel keeps the alpha set by SetPixelARGB.
    TISeeBitmap logo(size, size, TPixelFormat::pf32bit);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            logo.SetPixelARGB(x, y, LogoPixel(size, x, y));
    const std::string file = dir / ("logo" + std::to_string(size) + ".png");
    EXPECT_TRUE(logo.SaveAs("PNG", file)) << logo.LastError;
    return file;
}

// A busy opaque picture: every pixel differs from its neighbours, so any change of scaling or
// rounding shows in the page.
void Paint(TBitmap& bmp) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(
                x, y,
                RGB(std::uint8_t(x * 7 + y), std::uint8_t(y * 5 + (x ^ y)), std::uint8_t((x * y) >> 3)));
}

std::string PageOfBitmap(TBitmap& bmp) {
    TQvIcon icon;
    // On failure the function returns a "failed:" string, which can never equal a hex digest; the
    // case then fails with the error shown.
    if (!icon.AddPageFromBitmap(bmp, false, 0, 0) || icon.PageCount() != 1)
        return "failed: " + icon.LastError;
    return Sha256Hex(icon.Page(0));
}

std::string PageOfFile(const std::string& file) {
    TQvIconList list;
    int count = 0;
    // Anything other than exactly one icon counts as a failure.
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
    // Each case builds its picture, turns it into a page and compares the SHA-256 of the page
    // bytes with a fixed digest.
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
             // Every fourth byte of the 32-bit pixels is set to zero. Because this case is among
             // the opaque pictures, all-zero alpha bytes must still give an unmasked page.
             for (int y = 0; y < bmp.Height(); ++y)
                 for (int x = 0; x < bmp.Width(); ++x)
                     bmp.ScanLine(y)[4 * x + 3] = 0;
             const std::string file = dir / "zero-alpha.bmp";
             fixtures::WriteFile(file, bmp.SaveToBmpBytes());
             return PageOfFile(file);
         },
         "513303804b7745d90ebb3f60ea028f8775c72f4c1d8d1dff00544555f1f1cbe8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.page(), c.sha256) << c.name;
}

TEST(PicturesWithAlpha, MaskFollowsAlphaBelowOneHalfAndKeptPagesCarryTheAlpha) {
    TempDir dir;
    const std::string file = WriteLogo(dir, 48);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "alpha kept" : "24-bit page");
        auto icons = Import(file, keep);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0]->PageInfo(0).BitCount, keep ? 32 : 24);
        const TIconImage page = Decoded(*icons[0]);
        ASSERT_EQ(page.Width, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const std::uint32_t want = LogoPixel(48, x, y), got = page.Xor[std::size_t(y) * 48 + x];
                // In both modes the mask is set exactly where alpha is below 128.
                const bool hidden = (want >> 24) < 128;
                ASSERT_EQ(page.And[std::size_t(y) * 48 + x] != 0, hidden) << x << "," << y;
                // A kept 32-bit page holds the source ARGB wherever alpha is nonzero and 0 where
                // alpha is 0, which drops the green. A 24-bit page holds the source colour where
                // visible and black where hidden.
                if (keep)
                    ASSERT_EQ(got, (want >> 24) ? want : 0u) << x << "," << y;
                else
                    ASSERT_EQ(got & 0xFFFFFFu, hidden ? 0u : want & 0xFFFFFFu) << x << "," << y;
            }
        const TBitmap shown = DrawnOn(*icons[0], RGB(0, 0, 255));
        // The four corners lie outside the disc, so the blue background shows through. The centre
        // (24,24) is fully opaque and shows the logo colour.
        for (auto [x, y] : {std::pair{0, 0}, {47, 0}, {0, 47}, {47, 47}})
            EXPECT_EQ(shown.GetPixel(x, y), RGB(0, 0, 255)) << x << "," << y;
        const std::uint32_t centre = LogoPixel(48, 24, 24);
        EXPECT_EQ(shown.GetPixel(24, 24),
                  RGB(std::uint8_t(centre >> 16), std::uint8_t(centre >> 8), std::uint8_t(centre)));
    }
}

TEST(PicturesWithAlpha, LargePictureFittedWhileReadKeepsItsEdgeFreeOfHiddenColour) {
    TempDir dir;
    const std::string file = WriteLogo(dir, 400);
    auto icons = Import(file);
    ASSERT_EQ(icons.size(), 1u);
    const TIconImage fitted = Decoded(*icons[0]);
    ASSERT_EQ(fitted.Width, 128);
    // The background's green counts with its alpha of 0 wherever it meets the disc: the disc's
    // own green stays below 64 at the edge too.
    for (std::size_t i = 0; i < fitted.Xor.size(); ++i) {
        if (fitted.And[i])
            ASSERT_EQ(fitted.Xor[i] & 0xFFFFFF, 0u) << i;
        else
            ASSERT_LT(fitted.Xor[i] >> 8 & 0xFF, 64u) << i;
    }
    EXPECT_TRUE(fitted.And[0]);
    EXPECT_FALSE(fitted.And[64 * 128 + 64]);

    // The reference decodes the whole file and builds the page from the bitmap; the fitted import
    // must give the same bytes.
    TISeeBitmap whole;
    whole.LoadFromFile(file);
    TQvIcon expected;
    ASSERT_TRUE(expected.AddPageFromBitmap(whole, false, 0, 0)) << expected.LastError;
    const auto got = icons[0]->Page(0), want = expected.Page(0);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()))
        << "fitted and whole decodes differ";
}

// A 6 x 4 picture whose transparent pixels are those of the '.' in this drawing.
const char* const kDrawing[] = {"..##..", ".####.", "######", "#....#"};
bool HiddenInDrawing(int x, int y) {
    return kDrawing[y][x] == '.';
}

std::vector<std::uint8_t> Tga32(bool alphaBits) {
    // The 18-byte TGA header gives type 2 (uncompressed true colour), width 6, height 4 and 32
    // bits. The descriptor is 0x20 for top row first, plus 8 alpha bits when alphaBits is set.
    std::vector<std::uint8_t> t = {0, 0, 2, 0, 0,  0,
                                   0, 0, 0, 0, 0,  0,
                                   6, 0, 4, 0, 32, std::uint8_t(0x20 | (alphaBits ? 8 : 0))}; // top row first
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool hidden = alphaBits && HiddenInDrawing(x, y);
            // TGA stores blue, green, red, so bytes 40, 80, 200 give colour 0xC85028. Without
            // alpha bits every fourth byte is 0, and the picture must still be fully opaque.
            t.insert(t.end(), {40, 80, 200, std::uint8_t(hidden ? 0 : alphaBits ? 255 : 0)});
        }
    return t;
}

TEST(PicturesWithATransparentColourOrAlpha, MaskedWhereTransparent) {
    TempDir dir;
    // In the XPM, "." is colour None, which makes it transparent, and "#" is 0xC85028, so the
    // drawing's dots are the hidden pixels.
    std::string xpm = "/* XPM */\nstatic char *p[] = {\n\"6 4 2 1\",\n\". c None\",\n\"# c #C85028\",\n";
    for (const char* row : kDrawing)
        xpm += "\"" + std::string(row) + "\",\n";
    xpm += "};\n";
    fixtures::WriteFile(dir / "p.xpm", std::vector<std::uint8_t>(xpm.begin(), xpm.end()));
    fixtures::WriteFile(dir / "alpha.tga", Tga32(true));
    fixtures::WriteFile(dir / "no-alpha-bits.tga", Tga32(false));
    // The GIF comes from ImageMagick, from the XPM: the transparent index of a real writer.
    ASSERT_EQ(std::system(("convert " + (dir / "p.xpm") + " " + (dir / "p.gif") + " 2>/dev/null").c_str()),
              0);
    struct Case {
        const char* file;
        bool transparent;
    };
    for (const Case& c : {Case{"p.xpm", true}, Case{"p.gif", true}, Case{"alpha.tga", true},
                          Case{"no-alpha-bits.tga", false}}) {
        auto icons = Import(dir / c.file);
        ASSERT_EQ(icons.size(), 1u) << c.file;
        const TIconImage page = Decoded(*icons[0]);
        ASSERT_EQ(page.Width, 6) << c.file;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const std::size_t i = std::size_t(y) * 6 + x;
                // The TGA without alpha bits must have no mask at all, and every pixel must be
                // 0xC85028.
                const bool hidden = c.transparent && HiddenInDrawing(x, y);
                EXPECT_EQ(page.And[i] != 0, hidden) << c.file << " at " << x << "," << y;
                EXPECT_EQ(page.Xor[i] & 0xFFFFFF, hidden ? 0u : 0xC85028u)
                    << c.file << " at " << x << "," << y;
            }
    }
}

TEST(AnimatedCursors, EachFrameKeepsItsOwnMask) {
    TempDir dir;
    // Three 32 x 32 frames of 4 bits with different masks, each hiding the corners: black under
    // the mask, as cursors store it, and colours elsewhere.
    const std::uint8_t masks[3] = {0xF1, 0xC3, 0x81};
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::uint8_t mask : masks) {
        TQvIcon frame;
        test::PageSpec spec{32, 32, 4,
                            [mask](std::size_t i) {
                                // Two pixels a byte; byte i of a 16-byte row holds pixels 2i, 2i + 1.
                                const int x = int(i % 16) * 2;
                                // A masked pixel gets colour index 0, which is black; any other
                                // pixel gets 1 + px % 15, an index from 1 to 15.
                                auto nibble = [&](int px) {
                                    return (mask >> (7 - px % 8)) & 1 ? 0 : 1 + px % 15;
                                };
                                return std::uint8_t(nibble(x) << 4 | nibble(x + 1));
                            },
                            mask};
        ASSERT_TRUE(frame.AddPage(test::MakePage(spec)));
        frames.push_back(frame.IconFileImage());
    }
    const std::string file = dir / "busy.ani";
    fixtures::WriteFile(file, fixtures::AnimatedCursor(frames, {}, {}));

    auto icons = Import(file);
    ASSERT_EQ(icons.size(), 3u);
    // The importer's own Import (one load for all frames) gives the same pages.
    TQvIconList direct;
    int count = 0;
    // The ANI importer's own Import is called directly here, to check that the dispatcher gives
    // the same three frames.
    ASSERT_TRUE(Registry().FindImporter("ANI")->Import(direct, file, count));
    ASSERT_EQ(count, 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_TRUE(icons[std::size_t(k)]->SameAs(direct.Items(k)));
        const TIconImage page = Decoded(*icons[std::size_t(k)]);
        ASSERT_EQ(page.Width, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(page.And[std::size_t(y) * 32 + x] != 0, ((masks[k] >> (7 - x % 8)) & 1) != 0)
                    << x << "," << y;
        const TBitmap shown = DrawnOn(*icons[std::size_t(k)], clWhite);
        for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
            EXPECT_EQ(shown.GetPixel(x, y), clWhite) << x << "," << y;
    }
}

} // namespace
