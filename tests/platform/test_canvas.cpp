// The raster canvas: rectangles, lines, drawing with a transparent colour, scaling, and scaled
// icons.
#include <gtest/gtest.h>

#include "platform/IconImage.h"
#include "platform/TBitmap.h"

using namespace vellorin;

namespace {

std::string Picture(const TBitmap& b, TColor ink) {
    std::string s;
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x)
            s += b.GetPixel(x, y) == ink ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(Canvas, FillRectLeavesRightAndBottomEdges) {
    TBitmap b(4, 3);
    b.Canvas().BrushColor = clBlack;
    b.Canvas().FillRect(Rect(1, 0, 3, 2));
    b.Canvas().FillRect(Rect(3, 2, 1, 0)); // inverted: nothing
    b.Canvas().FillRect(Rect(-5, 2, 1, 100));
    EXPECT_EQ(Picture(b, clBlack), ".##.\n.##.\n#...\n");
}

TEST(Canvas, LinesLeaveOutTheEndPoint) {
    TBitmap b(5, 5);
    TCanvas& c = b.Canvas();
    c.PenColor = clBlack;
    c.MoveTo(0, 0);
    c.LineTo(4, 2);
    EXPECT_EQ(Picture(b, clBlack), "##...\n..##.\n.....\n.....\n.....\n");
    c.LineTo(4, 4); // continues from (4, 2): (4, 2) and (4, 3)
    EXPECT_EQ(b.GetPixel(4, 2), clBlack);
    EXPECT_EQ(b.GetPixel(4, 3), clBlack);
    EXPECT_EQ(b.GetPixel(4, 4), clWhite);
    c.MoveTo(2, 2);
    c.LineTo(2, 2); // zero length: nothing
    EXPECT_EQ(b.GetPixel(2, 2), clWhite);
    c.MoveTo(-1000000, 4);
    c.LineTo(1000000, 4); // clipped, no overflow
    EXPECT_EQ(b.GetPixel(0, 4), clBlack);
}

TEST(Canvas, DrawSkipsTheTransparentColour) {
    TBitmap src(2, 2);
    src.SetPixel(0, 0, RGB(255, 0, 0));
    src.SetPixel(1, 1, RGB(0, 0, 255));
    TBitmap dst(3, 3);
    dst.Canvas().BrushColor = RGB(0, 255, 0);
    dst.Canvas().FillRect(Rect(0, 0, 3, 3));
    TBitmap opaque = dst;
    src.Transparent = true;
    src.TransparentColor = clWhite;
    dst.Canvas().Draw(1, 1, src);
    EXPECT_EQ(dst.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(dst.GetPixel(2, 1), RGB(0, 255, 0)); // white was transparent
    EXPECT_EQ(dst.GetPixel(2, 2), RGB(0, 0, 255));
    src.Transparent = false;
    opaque.Canvas().Draw(1, 1, src);
    EXPECT_EQ(opaque.GetPixel(2, 1), clWhite);
    opaque.Canvas().Draw(1, 0, opaque); // onto itself reads a copy: a shift by one
    EXPECT_EQ(opaque.GetPixel(2, 1), RGB(255, 0, 0));
    EXPECT_EQ(opaque.GetPixel(1, 1), RGB(0, 255, 0));
}

TEST(Canvas, StretchDrawAveragesWhenShrinkingAndRepeatsWhenEnlarging) {
    TBitmap src(4, 2);
    const TColor px[8] = {RGB(0, 0, 0),   RGB(100, 0, 0), RGB(10, 10, 10), RGB(20, 20, 20),
                          RGB(0, 200, 0), RGB(0, 0, 40),  RGB(30, 30, 30), RGB(40, 40, 40)};
    for (int i = 0; i < 8; ++i)
        src.SetPixel(i % 4, i / 4, px[i]);
    TBitmap half(2, 1);
    half.Canvas().StretchDraw(Rect(0, 0, 2, 1), src);
    EXPECT_EQ(half.GetPixel(0, 0), RGB(25, 50, 10)); // mean of each 2 x 2 block
    EXPECT_EQ(half.GetPixel(1, 0), RGB(25, 25, 25));

    TBitmap third(1, 1); // 4 x 2 into 1 x 1: the mean of all eight, rounded
    third.Canvas().StretchDraw(Rect(0, 0, 1, 1), src);
    EXPECT_EQ(third.GetPixel(0, 0), RGB(25, 38, 18));

    TBitmap big(8, 4);
    big.Canvas().StretchDraw(Rect(0, 0, 8, 4), src);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(big.GetPixel(x, y), px[(y / 2) * 4 + x / 2]) << x << "," << y;
}

TEST(Canvas, StretchDrawIconKeepsMaskedPixelsTransparent) {
    TIconImage icon;
    icon.Width = icon.Height = 2;
    icon.Xor = {0xFFFF0000u, 0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu};
    icon.And = {0, 1, 0, 1}; // right column: transparent, then inverting
    TBitmap bmp(1, 1);
    bmp.Canvas().BrushColor = RGB(0, 200, 0);
    bmp.Canvas().FillRect(Rect(0, 0, 1, 1));
    bmp.Canvas().StretchDrawIcon(Rect(0, 0, 1, 1), icon);
    // Coverage 3/4: red, blue and white (inverting counts as opaque), a quarter of the green.
    const int r = (255 + 0 + 255 + 2) / 4, g = (0 + 0 + 255 + 2) / 4, b = (0 + 255 + 255 + 2) / 4;
    const int a = 191;
    auto over = [&](int s, int d) { return s + (d * (255 - a) + 127) / 255; };
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(std::uint8_t(over(r * 255 / 255, 0)), std::uint8_t(over(g, 200)),
                                      std::uint8_t(over(b, 0))));

    TBitmap two(4, 4); // enlarging keeps each icon pixel's own value
    two.Canvas().StretchDrawIcon(Rect(0, 0, 4, 4), icon);
    EXPECT_EQ(two.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(two.GetPixel(3, 0), clWhite); // transparent over white
    EXPECT_EQ(two.GetPixel(3, 3), clWhite); // inverting pixel drawn in its colour
    EXPECT_EQ(two.GetPixel(0, 3), RGB(0, 0, 255));

    TBitmap same(2, 2); // natural size: the exact rule, so the inverting pixel inverts
    same.Canvas().StretchDrawIcon(Rect(0, 0, 2, 2), icon);
    EXPECT_EQ(same.GetPixel(1, 1), clBlack);
}

TEST(Canvas, AlphaIconsBlendWhenScaled) {
    TIconImage icon;
    icon.Width = icon.Height = 2;
    icon.Xor.assign(4, 0x80FF0000u);
    icon.And.assign(4, 1); // ignored for alpha icons
    icon.AlphaBlend = true;
    TBitmap bmp(1, 1, TPixelFormat::pf32bit);
    bmp.SetPixelARGB(0, 0, 0x400000FFu);
    bmp.Canvas().StretchDrawIcon(Rect(0, 0, 1, 1), icon);
    const std::uint32_t red = (255 * 128 + 127) / 255, blue = (255 * 127 + 127) / 255;
    EXPECT_EQ(bmp.GetPixelARGB(0, 0), 0x40000000u | (red << 16) | blue); // the target's alpha stays
}

} // namespace
