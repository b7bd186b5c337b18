// Decoding icon pages: layouts by depth, colour tables, bit fields, PNG pages, and refusal of
// damaged pages without reading past them.
#include <gtest/gtest.h>

#include "platform/IconFixtures.h"
#include "platform/IconImage.h"

using namespace vellorin;
using namespace vellorin::testing;

namespace {

PageSpec Spec(int w, int h, int bits) {
    PageSpec s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.raw.assign(std::size_t(w) * h, 0);
    s.mask.assign(std::size_t(w) * h, 0);
    return s;
}

// The decoded Xor comes back in the order of s.raw, each 24-bit pixel gaining an opaque alpha byte
// (0x010203 becomes 0xFF010203), while a page with no alpha byte leaves AlphaBlend off.
TEST(IconDecode, RowsAreBottomUpAndHeightIsHalved) {
    PageSpec s = Spec(3, 2, 24);
    s.raw = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    s.mask = {0, 1, 0, 0, 0, 1};
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(BuildPage(s), icon));
    EXPECT_EQ(icon.Width, 3);
    EXPECT_EQ(icon.Height, 2);
    EXPECT_EQ(icon.Xor, (std::vector<std::uint32_t>{0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C,
                                                    0xFF0D0E0F, 0xFF101112}));
    EXPECT_EQ(icon.And, (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1}));
    EXPECT_FALSE(icon.AlphaBlend);
}

TEST(IconDecode, ColourTableSizeFollowsClrUsed) {
    // With biClrUsed 3 the colour bits start right after three entries.
    PageSpec s = Spec(2, 1, 8);
    // Entries are stored blue, green, red, reserved, so entry 2, {7, 8, 9, 0}, decodes as red 9,
    // green 8, blue 7, that is 0xFF090807.
    s.palette = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    s.clrUsed = 3;
    s.raw = {2, 7}; // 7 lies outside the table: black
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(BuildPage(s), icon));
    EXPECT_EQ(icon.Xor, (std::vector<std::uint32_t>{0xFF090807, 0xFF000000}));

    // biClrUsed 0 means the full 2^bits table.
    PageSpec f = Spec(2, 1, 4);
    f.palette.assign(16, TRGBQuad{});
    f.palette[15] = {0x30, 0x20, 0x10, 0};
    f.raw = {15, 0};
    ASSERT_TRUE(DecodeIconPage(BuildPage(f), icon));
    EXPECT_EQ(icon.Xor[0], 0xFF102030u);
}

// Five-bit channels widen to eight bits: 0x7C00 holds red 31, which becomes 0xFF.
TEST(IconDecode, SixteenBitsPlainAndBitFields) {
    PageSpec s = Spec(2, 1, 16);
    s.raw = {0x7C00, 0x001F}; // 5-5-5: red, blue
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(BuildPage(s), icon));
    EXPECT_EQ(icon.Xor, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF0000FF}));
    s.bitFields = true; // 5-6-5 masks
    // Under 5-6-5 masks the green field of 0x07E0 is 63, full green, and that of 0x0400 is 0x0400
    // >> 5 = 32, which scales to 32 * 255 / 63 = 129.5, rounded to 0x82.
    s.raw = {0x07E0, 0x0400};
    ASSERT_TRUE(DecodeIconPage(BuildPage(s), icon));
    EXPECT_EQ(icon.Xor[0], 0xFF00FF00u);
    EXPECT_EQ(icon.Xor[1], 0xFF008200u); // 32 of 63
}

// Blending turns on from one non-zero alpha byte, and the alpha bytes are then kept as given
// rather than forced to 0xFF.
TEST(IconDecode, AnyAlphaByteTurnsOnBlending) {
    PageSpec s = Spec(2, 1, 32);
    s.raw = {0x00112233, 0x00445566};
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(BuildPage(s), icon));
    EXPECT_FALSE(icon.AlphaBlend);
    s.raw[1] = 0x01445566;
    ASSERT_TRUE(DecodeIconPage(BuildPage(s), icon));
    EXPECT_TRUE(icon.AlphaBlend);
    EXPECT_EQ(icon.Xor, (std::vector<std::uint32_t>{0x00112233, 0x01445566}));
}

// PNG pixels come back unpremultiplied and equal to the input, blending is on even for the opaque
// pixel, and the mask is all zero.
TEST(IconDecode, PngPageKeepsStraightAlpha) {
    const std::vector<std::uint32_t> argb = {0x80FF0000, 0x00000000, 0xFF00FF00, 0x4000FF00};
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(EncodePng(2, 2, argb), icon));
    EXPECT_EQ(icon.Width, 2);
    EXPECT_TRUE(icon.AlphaBlend);
    EXPECT_EQ(icon.Xor, argb);
    EXPECT_EQ(icon.And, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(IconDecode, EveryShortenedPageIsRefused) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        PageSpec s = Spec(5, 3, bits);
        // Indexed depths get their full 2^bits colour table so that the uncut page decodes.
        if (bits <= 8) s.palette.assign(std::size_t(1) << bits, TRGBQuad{});
        const std::vector<std::uint8_t> page = BuildPage(s);
        TIconImage icon;
        ASSERT_TRUE(DecodeIconPage(page, icon)) << bits;
        for (std::size_t n = 0; n < page.size(); ++n) {
            // A copy of exactly n bytes, so the sanitizer catches any read past it.
            const std::vector<std::uint8_t> cut(page.begin(), page.begin() + std::ptrdiff_t(n));
            EXPECT_FALSE(DecodeIconPage(cut, icon)) << bits << " bits, " << n << " bytes";
        }
    }
    const std::vector<std::uint8_t> png = EncodePng(4, 4, std::vector<std::uint32_t>(16, 0xFF123456));
    TIconImage icon;
    // Cut anywhere before the closing IEND chunk: once the pixels are whole, a missing IEND is forgiven.
    for (std::size_t n = 8; n < png.size() - 12; n += 3) {
        const std::vector<std::uint8_t> cut(png.begin(), png.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(DecodeIconPage(cut, icon)) << "png " << n;
    }
}

TEST(IconDecode, UnusableHeadersAreRefused) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"zero width", 4, 0},           {"negative height", 8, 0xFFFFFFF0u}, {"height one", 8, 1},
        {"bit count 3", 14, 3},         {"RLE compression", 16, 1},          {"huge width", 4, 0x7FFFFFFF},
        {"huge height", 8, 0x7FFFFFFE}, {"header size 12", 0, 12},           {"table of 300", 32, 300},
    };
    // A full 256-entry table makes the page valid, so each refusal below comes from its one
    // changed field.
    PageSpec s = Spec(4, 4, 8);
    s.palette.assign(256, TRGBQuad{});
    const std::vector<std::uint8_t> good = BuildPage(s);
    TIconImage icon;
    ASSERT_TRUE(DecodeIconPage(good, icon));
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        // Fields are little-endian: the four bytes of c.value are written lowest first over the
        // header field at c.offset.
        for (int i = 0; i < 4; ++i)
            bad[c.offset + i] = std::uint8_t(c.value >> (8 * i));
        // The bit count is two bytes at offset 14, so the four-byte write spills into bytes 16 and
        // 17 of the compression field; these two lines keep compression at zero and the bit count
        // at 3, so only the bit count is wrong.
        if (c.offset == 14) bad[16] = 0, bad[17] = 0; // bit count is 16 bits wide
        if (c.offset == 14) bad[14] = std::uint8_t(c.value), bad[15] = 0;
        EXPECT_FALSE(DecodeIconPage(bad, icon)) << c.name;
    }
}

} // namespace
