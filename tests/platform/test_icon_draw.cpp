// Drawing decoded icon pages of every depth over a coloured background, checked against
// ImageMagick's flattening of the same ICO file; the AND/XOR rule by hand where ImageMagick does
// not model it (inverted pixels).
#include <gtest/gtest.h>

#include "platform/IconFixtures.h"
#include "platform/IconImage.h"
#include "platform/TBitmap.h"

using namespace vellorin;
using namespace vellorin::testing;

namespace {
constexpr TColor kBackground = RGB(0x33, 0x66, 0xCC);
constexpr int kSize = 16;

bool Masked(int x, int y) {
    return (x * 3 + y) % 7 == 0;
}

std::vector<TRGBQuad> MakePalette(int n) {
    std::vector<TRGBQuad> p(static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i)
        p[std::size_t(i)] =
            TRGBQuad{std::uint8_t(i * 37 + 5), std::uint8_t(255 - i * 11), std::uint8_t(i * 91), 0};
    return p; // entry 0 stays black: masked pixels use it
}

// One page per depth: masked pixels carry colour 0 so that they are plainly transparent.
struct DepthCase {
    const char* name;
    std::vector<std::uint8_t> (*build)();
    int bits;
};
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.bits << "-bit page, " << c.name;
}

std::vector<std::uint8_t> Indexed(int bits) {
    PageSpec s;
    s.bits = bits;
    s.palette = MakePalette(1 << bits);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool m = Masked(x, y);
            s.mask.push_back(m);
            s.raw.push_back(m ? 0 : 1 + std::uint32_t(x * 5 + y * 3) % ((1u << bits) - 1));
        }
    return BuildPage(s);
}

std::vector<std::uint8_t> Direct(int bits, bool alpha) {
    PageSpec s;
    s.bits = bits;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::uint32_t r = std::uint32_t(x * 16 + 7), g = std::uint32_t(y * 16 + 3),
                                b = std::uint32_t((x ^ y) * 15);
            std::uint32_t v = 0;
            if (bits == 16) v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            if (bits == 24) v = (r << 16) | (g << 8) | b;
            if (bits == 32)
                v = ((alpha ? std::uint32_t((x * 17 + y * 5) & 0xFF) : 0u) << 24) | (r << 16) | (g << 8) | b;
            const bool m = !alpha && Masked(x, y);
            s.mask.push_back(m);
            s.raw.push_back(m ? 0 : v);
        }
    return BuildPage(s);
}

std::vector<std::uint8_t> PngPage() {
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            argb.push_back((std::uint32_t((x * 16 + y * 3) & 0xFF) << 24) | (std::uint32_t(x * 15) << 16) |
                           (std::uint32_t(y * 15) << 8) | 0x40);
    return EncodePng(kSize, kSize, argb);
}

const DepthCase kDepths[] = {
    {"Mono", [] { return Indexed(1); }, 1},
    {"Color16", [] { return Indexed(4); }, 4},
    {"Color256", [] { return Indexed(8); }, 8},
    {"Bits24", [] { return Direct(24, false); }, 24},
    {"Bits32Alpha", [] { return Direct(32, true); }, 32},
    {"Png", PngPage, 32},
};

class IconDrawVsImageMagick : public ::testing::TestWithParam<DepthCase> {};

TEST_P(IconDrawVsImageMagick, MatchesFlattenedIco) {
    const DepthCase& c = GetParam();
    const std::vector<std::uint8_t> page = c.build();
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(page, icon));
    ASSERT_EQ(icon.Width, kSize);
    ASSERT_EQ(icon.Height, kSize);

    TBitmap bmp(kSize, kSize, TPixelFormat::pf24bit);
    bmp.Canvas().BrushColor = kBackground;
    bmp.Canvas().FillRect(Rect(0, 0, kSize, kSize));
    bmp.Canvas().DrawIcon(0, 0, icon);

    TempDir dir;
    const std::string ico = dir.File("page.ico");
    ASSERT_TRUE(WriteFileAtomically(ico, WrapIco(page, kSize, kSize, c.bits)));
    const Ppm ref = ParsePpm(
        RunCapture("convert '" + ico + "[0]' -background '#3366cc' -flatten -depth 8 ppm:- 2>/dev/null"));
    ASSERT_EQ(ref.width, kSize) << "ImageMagick could not read the icon";
    ASSERT_EQ(ref.height, kSize);
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::uint32_t want = ref.rgb[std::size_t(y) * kSize + x];
            const TColor got = bmp.GetPixel(x, y);
            const int d[3] = {std::abs(int(GetRValue(got)) - int((want >> 16) & 0xFF)),
                              std::abs(int(GetGValue(got)) - int((want >> 8) & 0xFF)),
                              std::abs(int(GetBValue(got)) - int(want & 0xFF))};
            for (int v : d)
                worst = std::max(worst, v);
            // Alpha blending may round the other way: allow 1 per channel.
            EXPECT_LE(std::max({d[0], d[1], d[2]}), 1)
                << c.name << " at " << x << "," << y << " got " << std::hex << got << " want " << want;
        }
    RecordProperty("worst", worst);
}

INSTANTIATE_TEST_SUITE_P(Depths, IconDrawVsImageMagick, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::string(info.param.name); });

// ImageMagick reads no 16-bit icons, and draws a 32-bit page whose alpha bytes are all zero as
// wholly transparent where Windows falls back to the mask; these two are checked by hand.
TEST(IconDraw, SixteenBitAndAlphalessThirtyTwoBitPagesFollowTheMask) {
    for (int bits : {16, 32}) {
        TIconImage icon;
        ASSERT_TRUE(DecodeIconPage(Direct(bits, false), icon));
        EXPECT_FALSE(icon.AlphaBlend);
        TBitmap bmp(kSize, kSize, TPixelFormat::pf24bit);
        bmp.Canvas().BrushColor = kBackground;
        bmp.Canvas().FillRect(Rect(0, 0, kSize, kSize));
        bmp.Canvas().DrawIcon(0, 0, icon);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                std::uint32_t r = std::uint32_t(x * 16 + 7), g = std::uint32_t(y * 16 + 3),
                              b = std::uint32_t((x ^ y) * 15);
                if (bits == 16) { // five bits per channel, widened by repeating the top bits
                    auto five = [](std::uint32_t v) { return ((v >> 3) << 3) | (v >> 5); };
                    r = five(r), g = five(g), b = five(b);
                }
                const TColor want =
                    Masked(x, y) ? kBackground : RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
                EXPECT_EQ(bmp.GetPixel(x, y), want) << bits << " bits at " << x << "," << y;
            }
    }
}

// A set mask bit with a non-zero colour inverts what lies beneath (XOR), which ImageMagick does
// not model: the values are worked out by hand.
TEST(IconDraw, InvertingPixelsXorTheBackground) {
    PageSpec s;
    s.width = s.height = 2;
    s.bits = 24;
    s.raw = {0xFFFFFF, 0x0000FF, 0x000000, 0x123456};
    s.mask = {1, 1, 1, 0};
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(BuildPage(s), icon));
    TBitmap bmp(2, 2, TPixelFormat::pf24bit);
    bmp.Canvas().BrushColor = kBackground;
    bmp.Canvas().FillRect(Rect(0, 0, 2, 2));
    bmp.Canvas().DrawIcon(0, 0, icon);
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(0xCC, 0x99, 0x33));        // white inverts
    EXPECT_EQ(bmp.GetPixel(1, 0), RGB(0x33, 0x66, 0xCC ^ 0xFF)); // blue flips the blue channel
    EXPECT_EQ(bmp.GetPixel(0, 1), kBackground);                  // mask with black: transparent
    EXPECT_EQ(bmp.GetPixel(1, 1), RGB(0x12, 0x34, 0x56));        // no mask: the colour
}

TEST(IconDraw, CompositeRuleKeepsDestinationAlpha) {
    TIconImage icon;
    icon.Width = 4;
    icon.Height = 1;
    icon.Xor = {0xFF000000u, 0xFF00FF00u, 0xFF102030u, 0x80FF0000u};
    icon.And = {1, 1, 0, 0};
    const std::uint32_t dst = 0x7F405060u;
    EXPECT_EQ(CompositeIconPixel(dst, icon, 0), dst);
    EXPECT_EQ(CompositeIconPixel(dst, icon, 1), 0x7F40AF60u);
    EXPECT_EQ(CompositeIconPixel(dst, icon, 2), 0x7F102030u);
    icon.AlphaBlend = true;
    // Straight alpha 0x80 of red over (0x40, 0x50, 0x60), mask ignored.
    const std::uint32_t a = 0x80;
    const std::uint32_t r = (0xFF * a + 0x40 * (255 - a) + 127) / 255, g = (0x50 * (255 - a) + 127) / 255,
                        b = (0x60 * (255 - a) + 127) / 255;
    EXPECT_EQ(CompositeIconPixel(dst, icon, 3), 0x7F000000u | (r << 16) | (g << 8) | b);
    EXPECT_EQ(CompositeIconPixel(dst, icon, 0), 0x7F000000u); // alpha 0xFF black covers
}

// Other target formats give the same picture as a 24-bit one, within what they can hold.
TEST(IconDraw, EveryTargetFormatGetsTheSamePicture) {
    for (const DepthCase& c : kDepths) {
        TIconImage icon;
        ASSERT_TRUE(DecodeIconPage(c.build(), icon));
        auto drawn = [&](TPixelFormat pf) {
            TBitmap bmp(kSize, kSize, pf);
            bmp.Canvas().BrushColor = kBackground; // a colour of the halftone palette
            bmp.Canvas().FillRect(Rect(0, 0, kSize, kSize));
            bmp.Canvas().DrawIcon(0, 0, icon);
            return bmp;
        };
        const TBitmap reference = drawn(TPixelFormat::pf24bit);
        const TBitmap b32 = drawn(TPixelFormat::pf32bit), b8 = drawn(TPixelFormat::pf8bit);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                ASSERT_EQ(b32.GetPixelARGB(x, y), 0xFF000000u | (reference.GetPixelARGB(x, y) & 0xFFFFFFu))
                    << c.name;
                TBitmap one(1, 1, TPixelFormat::pf8bit);
                one.SetPixel(0, 0, reference.GetPixel(x, y));
                ASSERT_EQ(b8.GetPixel(x, y), one.GetPixel(0, 0)) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(IconDraw, DrawingIsClippedToTheBitmap) {
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(Direct(24, false), icon));
    TBitmap bmp(8, 8, TPixelFormat::pf24bit);
    bmp.Canvas().DrawIcon(-12, 5, icon); // only the icon's columns 12..15, rows 0..2 land
    EXPECT_EQ(bmp.GetPixel(0, 5), RGB(12 * 16 + 7, 3, (12 ^ 0) * 15));
    EXPECT_EQ(bmp.GetPixel(4, 5), clWhite);
    EXPECT_EQ(bmp.GetPixel(0, 4), clWhite);
    bmp.Canvas().DrawIcon(100000, -100000, icon); // far away: nothing
}

} // namespace
