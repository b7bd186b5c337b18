// libZaRedir: the two-call protocol, the page it makes and its failure messages.
#include <gtest/gtest.h>

#include "ZaRedir.h"
#include "platform/ByteReader.h"
#include "platform/Files.h"

using vellorin::ByteReader;
using vellorin::ByteWriter;

namespace {

// A BMP file image of a 24-bit bitmap whose pixel (x, y) is (x, y, x + y).
std::vector<std::uint8_t> Bmp24(int w, int h) {
    int row = ((w * 24 + 31) / 32) * 4;
    ByteWriter b;
    b.u8('B'), b.u8('M');
    b.u32le(static_cast<std::uint32_t>(54 + row * h));
    b.u32le(0);
    b.u32le(54);
    b.u32le(40), b.i32le(w), b.i32le(h), b.u16le(1), b.u16le(24), b.u32le(0);
    b.u32le(static_cast<std::uint32_t>(row * h)), b.i32le(0), b.i32le(0), b.u32le(0), b.u32le(0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            b.u8(std::uint8_t(x + y)), b.u8(std::uint8_t(y)), b.u8(std::uint8_t(x));
        b.zeros(row - w * 3);
    }
    return b.buffer();
}

// A BMP file image of a 32-bit bitmap (B, G, R, A) whose pixel (x, y) is (x, y, x + y) with the
// alpha alpha(x, y).
std::vector<std::uint8_t> Bmp32(int w, int h, std::uint8_t (*alpha)(int, int)) {
    ByteWriter b;
    b.u8('B'), b.u8('M');
    b.u32le(static_cast<std::uint32_t>(54 + w * 4 * h));
    b.u32le(0);
    b.u32le(54);
    b.u32le(40), b.i32le(w), b.i32le(h), b.u16le(1), b.u16le(32), b.u32le(0);
    b.u32le(static_cast<std::uint32_t>(w * 4 * h)), b.i32le(0), b.i32le(0), b.u32le(0), b.u32le(0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            b.u8(std::uint8_t(x + y)), b.u8(std::uint8_t(y)), b.u8(std::uint8_t(x)), b.u8(alpha(x, y));
    return b.buffer();
}

// The page A1 makes from a packed DIB at width x height, asking for `bits`.
std::vector<std::uint8_t> CallA1(const std::vector<std::uint8_t>& dib, std::uint16_t w, std::uint16_t h,
                                 std::uint16_t bits) {
    std::uint32_t size = 0;
    char msg[256] = {};
    EXPECT_TRUE(A1(dib.data(), w, h, bits, true, &size, nullptr, msg)) << msg;
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(A1(dib.data(), w, h, bits, true, &size, out.data(), msg)) << msg;
    return out;
}

std::vector<std::uint8_t> CallA4(const std::vector<std::uint8_t>& bmp) {
    std::uint32_t size = 0;
    char msg[256] = {};
    EXPECT_TRUE(A4(bmp.data(), &size, nullptr, msg)) << msg;
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(A4(bmp.data(), &size, out.data(), msg)) << msg;
    return out;
}

} // namespace

TEST(ZaRedir, A4GivesAPacked24BitDib) {
    auto dib = CallA4(Bmp24(5, 3));
    ByteReader r(dib);
    EXPECT_EQ(r.u32At(0), 40u);
    EXPECT_EQ(r.u32At(4), 5u);
    EXPECT_EQ(r.u32At(8), 3u);
    EXPECT_EQ(r.u16At(14), 24);
    EXPECT_EQ(dib.size(), 40u + 16 * 3);
}

TEST(ZaRedir, A1WithoutResizeKeepsPixelsAndAddsAnOpaqueMask) {
    auto dib = CallA4(Bmp24(5, 3));
    std::uint32_t size = 0;
    char msg[256] = {};
    ASSERT_TRUE(A1(dib.data(), 5, 3, 24, false, &size, nullptr, msg));
    std::vector<std::uint8_t> page(size);
    ASSERT_TRUE(A1(dib.data(), 5, 3, 24, false, &size, page.data(), msg));
    ASSERT_EQ(page.size(), 40u + 16 * 3 + 4 * 3);
    ByteReader r(page);
    EXPECT_EQ(r.u32At(8), 6u); // doubled height
    // Bottom-up rows: the first stored row is y = 2; pixel x = 4 there is B=6, G=2, R=4.
    EXPECT_EQ(page[40 + 12], 6);
    EXPECT_EQ(page[40 + 13], 2);
    EXPECT_EQ(page[40 + 14], 4);
    for (std::size_t i = 40 + 48; i < page.size(); ++i)
        EXPECT_EQ(page[i], 0) << "mask byte " << i;
}

TEST(ZaRedir, A1ResizesToTheTargetByAreaAveraging) {
    auto dib = CallA4(Bmp24(4, 4));
    std::uint32_t size = 0;
    char msg[256] = {};
    ASSERT_TRUE(A1(dib.data(), 2, 2, 24, true, &size, nullptr, msg));
    std::vector<std::uint8_t> page(size);
    ASSERT_TRUE(A1(dib.data(), 2, 2, 24, true, &size, page.data(), msg));
    // Top-left output pixel averages x, y in {0, 1}: R = 0.5, G = 0.5, B = 1 -> rounded.
    // It is stored in the last row (bottom-up): offset 40 + 8.
    EXPECT_EQ(page[40 + 8 + 2], 1); // R = round(0.5) with +0.5 bias
    EXPECT_EQ(page[40 + 8 + 0], 1); // B
    // Bottom-right averages x, y in {2, 3}: R = 2.5 -> 3, B = 5.
    EXPECT_EQ(page[40 + 3 + 2], 3);
    EXPECT_EQ(page[40 + 3 + 0], 5);
}

TEST(ZaRedir, FailuresWriteAMessage) {
    std::uint32_t size = 0;
    char msg[256] = {};
    std::vector<std::uint8_t> notBmp(64, 0);
    EXPECT_FALSE(A4(notBmp.data(), &size, nullptr, msg));
    EXPECT_STRNE(msg, "");
    auto bmp = Bmp24(2, 2);
    bmp[14 + 14] = 8; // claims 8 bits
    msg[0] = 0;
    EXPECT_FALSE(A4(bmp.data(), &size, nullptr, msg));
    EXPECT_STRNE(msg, "");
    auto dib = CallA4(Bmp24(2, 2));
    msg[0] = 0;
    EXPECT_FALSE(A1(dib.data(), 0, 2, 24, true, &size, nullptr, msg));
    EXPECT_STRNE(msg, "");
}

// The first of the two calls answers from the headers alone: given only the headers of a
// 4000 x 3000 picture, with no pixel rows behind them, both sizes come out (a read of the rows
// would be stopped by AddressSanitizer).
TEST(ZaRedir, FirstCallsAnswerTheSizeFromTheHeadersAlone) {
    const std::uint32_t row = 4000 * 3, rows = row * 3000;
    ByteWriter bmp;
    bmp.u8('B'), bmp.u8('M');
    bmp.u32le(54 + rows), bmp.u32le(0), bmp.u32le(54);
    bmp.u32le(40), bmp.i32le(4000), bmp.i32le(3000), bmp.u16le(1), bmp.u16le(24), bmp.u32le(0);
    bmp.u32le(rows), bmp.i32le(0), bmp.i32le(0), bmp.u32le(0), bmp.u32le(0);
    std::uint32_t size = 0;
    char msg[256] = {};
    ASSERT_TRUE(A4(bmp.buffer().data(), &size, nullptr, msg)) << msg;
    EXPECT_EQ(size, 40 + rows);

    const std::vector<std::uint8_t> dib(bmp.buffer().begin() + 14, bmp.buffer().end());
    ASSERT_TRUE(A1(dib.data(), 128, 96, 24, true, &size, nullptr, msg)) << msg;
    EXPECT_EQ(size, 40u + 128 * 3 * 96 + 16 * 96);
}

// Alpha 0 in the left column, 100 in the middle one, 200 and 255 to the right.
std::uint8_t ColumnAlpha(int x, int) {
    return std::uint8_t(x == 0 ? 0 : x == 1 ? 100 : x == 2 ? 200 : 255);
}

TEST(ZaRedir, AlphaGivesTheMaskAndA32BitPageWhenAskedFor) {
    auto dib = CallA4(Bmp32(4, 2, ColumnAlpha));
    ByteReader r(dib);
    EXPECT_EQ(r.u16At(14), 32);
    EXPECT_EQ(r.u32At(16), 6u); // BI_ALPHABITFIELDS, with its four masks after the header
    EXPECT_EQ(r.u32At(40 + 12), 0xFF000000u);
    EXPECT_EQ(dib.size(), 40u + 16 + 4 * 4 * 2);

    for (std::uint16_t bits : {24, 32}) {
        SCOPED_TRACE(bits);
        auto page = CallA1(dib, 4, 2, bits);
        ByteReader p(page);
        ASSERT_EQ(p.u16At(14), bits);
        const std::size_t colourRow = bits == 32 ? 16 : 12, mask = 40 + 2 * colourRow;
        ASSERT_EQ(page.size(), mask + 2 * 4);
        EXPECT_EQ(page[mask], 0xC0) << "the two left columns are below one half";
        EXPECT_EQ(page[mask + 4], 0xC0);
        // Bottom-up: the first stored row is y = 1. Column 0 is black (and clear in a 32-bit page),
        // column 2 keeps its colour (2, 1, 3).
        const std::size_t px = bits / 8;
        for (std::size_t c = 0; c < px; ++c)
            EXPECT_EQ(page[40 + c], 0) << c;
        EXPECT_EQ(page[40 + 2 * px], 3);
        EXPECT_EQ(page[40 + 2 * px + 1], 1);
        EXPECT_EQ(page[40 + 2 * px + 2], 2);
        if (bits == 32) {
            EXPECT_EQ(page[40 + px + 3], 100);
            EXPECT_EQ(page[40 + 2 * px + 3], 200);
        } else {
            EXPECT_EQ(page[40 + px], 0) << "a masked pixel is black in a 24-bit page";
        }
    }
}

TEST(ZaRedir, A32BitDibWithoutAlphaMasksGivesAnOpaquePage) {
    // The same pixels as a plain 32-bit DIB: the fourth byte means nothing there.
    auto dib = CallA4(Bmp32(4, 2, ColumnAlpha));
    dib.erase(dib.begin() + 40, dib.begin() + 56);
    dib[16] = 0; // BI_RGB
    auto page = CallA1(dib, 4, 2, 32);
    ByteReader p(page);
    EXPECT_EQ(p.u16At(14), 24);
    for (std::size_t i = 40 + 2 * 12; i < page.size(); ++i)
        EXPECT_EQ(page[i], 0) << "mask byte " << i;
    // Pixel (0, 1), of alpha 0 in the bitmap, keeps its colour: B = x + y = 1, G = y = 1.
    EXPECT_EQ(page[40], 1);
    EXPECT_EQ(page[41], 1);
}
