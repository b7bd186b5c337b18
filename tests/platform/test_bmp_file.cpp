// BMP file images: our own save and load for every pixel format, files written by ImageMagick,
// hand-built variants (RLE4, top-down, core header) and damaged input.
#include <gtest/gtest.h>

#include "platform/IconFixtures.h"
#include "platform/TBitmap.h"

using namespace vellorin;
using namespace vellorin::testing;

namespace {

// A bitmap of `pf` with a pattern whose colours the format can hold exactly.
TBitmap Pattern(TPixelFormat pf, int w = 13, int h = 7) {
    TBitmap b(w, h, TPixelFormat::pf24bit);
    const int bits = BitsOf(pf);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = bits == 1 ? (x + y) % 2 : bits == 4 ? (x * 3 + y) % 16 : (x * 7 + y * 31) % 200;
            std::uint8_t r = std::uint8_t(k * 37), g = std::uint8_t(k * 11 + 40),
                         bl = std::uint8_t(255 - k * 5);
            if (pf == TPixelFormat::pf15bit || pf == TPixelFormat::pf16bit) {
                // Channels exact in 5 bits: the 5-bit value with its top bits repeated below.
                auto five = [](int v) { return std::uint8_t((v << 3) | (v >> 2)); };
                r = five(k % 32), g = five((k * 3) % 32), bl = five((k * 7) % 32);
            }
            b.SetPixel(x, y, RGB(r, g, bl));
        }
    b.SetPixelFormat(pf);
    return b;
}

void ExpectSamePixels(const TBitmap& a, const TBitmap& b, const std::string& what) {
    ASSERT_EQ(a.Width(), b.Width()) << what;
    ASSERT_EQ(a.Height(), b.Height()) << what;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.GetPixelARGB(x, y), b.GetPixelARGB(x, y)) << what << " at " << x << "," << y;
}

const TPixelFormat kAllFormats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                    TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                    TPixelFormat::pf32bit};

TEST(BmpFile, SaveThenLoadKeepsFormatAndPixels) {
    for (TPixelFormat pf : kAllFormats) {
        TBitmap src = Pattern(pf);
        if (pf == TPixelFormat::pf32bit) src.SetPixelARGB(2, 3, 0x40102030u); // alpha survives
        const std::vector<std::uint8_t> bytes = src.SaveToBmpBytes();
        TBitmap back;
        std::string error;
        ASSERT_TRUE(back.LoadFromBmpBytes(bytes, &error)) << BitsOf(pf) << ": " << error;
        EXPECT_EQ(back.PixelFormat(), pf);
        ExpectSamePixels(src, back, "format " + std::to_string(int(pf)));
    }
}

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
                const std::uint32_t want =
                    (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
                ASSERT_EQ(ref.rgb[std::size_t(y) * src.Width() + x], want)
                    << int(pf) << " at " << x << "," << y;
            }
    }
}

struct ImVariant {
    const char* name;
    const char* options; // ImageMagick options and output prefix
    TPixelFormat format;
};

class BmpFromImageMagick : public ::testing::TestWithParam<ImVariant> {};

TEST_P(BmpFromImageMagick, LoadsAsImageMagickReadsIt) {
    const ImVariant& v = GetParam();
    TempDir dir;
    const std::string src = dir.File("src.ppm"), out = dir.File("out.bmp");
    ASSERT_EQ(
        0,
        std::system(
            ("convert -size 9x60 gradient:'#ff2000'-'#0030ff' -fill '#20c040' -draw 'rectangle 3,2 8,5' '" +
             src + "'")
                .c_str()));
    ASSERT_EQ(0, std::system(("convert '" + src + "' " + v.options + "'" + out + "'").c_str()));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(out, bytes));
    TBitmap bmp;
    std::string error;
    ASSERT_TRUE(bmp.LoadFromBmpBytes(bytes, &error)) << error;
    EXPECT_EQ(bmp.PixelFormat(), v.format);
    const Ppm ref = ParsePpm(RunCapture("convert '" + out + "' -depth 8 ppm:- 2>/dev/null"));
    ASSERT_EQ(ref.width, bmp.Width());
    ASSERT_EQ(ref.height, bmp.Height());
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const TColor c = bmp.GetPixel(x, y);
            const std::uint32_t want = ref.rgb[std::size_t(y) * bmp.Width() + x];
            EXPECT_EQ((std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c),
                      want)
                << v.name << " at " << x << "," << y;
        }
}

const ImVariant kImVariants[] = {
    {"TrueColor24", "-type TrueColor BMP3:", TPixelFormat::pf24bit},
    {"Palette8", "-type Palette BMP3:", TPixelFormat::pf8bit},
    {"Rle8", "-type Palette -compress RLE BMP3:", TPixelFormat::pf8bit},
    {"Palette4", "-colors 9 -type Palette BMP3:", TPixelFormat::pf4bit},
    {"Bilevel1", "-type Bilevel BMP3:", TPixelFormat::pf1bit},
    {"Alpha32BitFields", "-alpha on -channel A -fx 0.5 BMP:", TPixelFormat::pf32bit},
    {"Rgb565", "-define bmp:subtype=RGB565 BMP:", TPixelFormat::pf16bit},
    {"Rgb555", "-define bmp:subtype=RGB555 BMP:", TPixelFormat::pf15bit},
    {"CoreHeader", "BMP2:", TPixelFormat::pf24bit},
};
INSTANTIATE_TEST_SUITE_P(Variants, BmpFromImageMagick, ::testing::ValuesIn(kImVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// A hand-made file around raw pixel data.
std::vector<std::uint8_t> MakeBmp(int w, int h, int bits, std::uint32_t compression,
                                  const std::vector<TRGBQuad>& colors,
                                  const std::vector<std::uint8_t>& data) {
    ByteWriter b;
    b.u8('B');
    b.u8('M');
    b.u32le(std::uint32_t(54 + colors.size() * 4 + data.size()));
    b.u32le(0);
    b.u32le(std::uint32_t(54 + colors.size() * 4));
    b.u32le(40);
    b.i32le(w);
    b.i32le(h);
    b.u16le(1);
    b.u16le(std::uint16_t(bits));
    b.u32le(compression);
    b.u32le(std::uint32_t(data.size()));
    b.u32le(0);
    b.u32le(0);
    b.u32le(std::uint32_t(colors.size()));
    b.u32le(0);
    for (const TRGBQuad& q : colors)
        b.bytes(&q, 4);
    b.bytes(data);
    return std::move(b.buffer());
}

const std::vector<TRGBQuad> kFour = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};

TEST(BmpFile, Rle4RunsAbsoluteRunsAndDelta) {
    // 6 x 3, bottom row first: row 0 = run of 5 alternating 1,2 then EOL; row 1 = absolute 3,1,2
    // then delta (1, 1); row 2 continues at x 4: run of 2 of colour 3; end.
    const std::vector<std::uint8_t> rle = {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 2, 1, 1, 2, 0x33, 0, 1};
    TBitmap bmp;
    std::string error;
    ASSERT_TRUE(bmp.LoadFromBmpBytes(MakeBmp(6, 3, 4, 2, kFour, rle), &error)) << error;
    EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf4bit);
    const char* want[] = {"000033", "312000",
                          "12121"
                          "0"}; // top row first
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            const TRGBQuad q = kFour[std::size_t(want[y][x] - '0')];
            EXPECT_EQ(bmp.GetPixel(x, y), RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)) << x << "," << y;
        }
}

TEST(BmpFile, UnusedFourthBytesMeanOpaque) {
    const std::vector<std::uint8_t> rows = {1, 2, 3, 0, 4, 5, 6, 0};
    TBitmap bmp;
    ASSERT_TRUE(bmp.LoadFromBmpBytes(MakeBmp(2, 1, 32, 0, {}, rows)));
    EXPECT_EQ(bmp.GetPixelARGB(0, 0), 0xFF030201u);
    EXPECT_EQ(bmp.GetPixelARGB(1, 0), 0xFF060504u);
    ASSERT_TRUE(bmp.LoadFromBmpBytes(MakeBmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 9})));
    EXPECT_EQ(bmp.GetPixelARGB(0, 0), 0x00030201u); // real alpha is kept
    EXPECT_EQ(bmp.GetPixelARGB(1, 0), 0x09060504u);
}

TEST(BmpFile, TopDownRowsAndPixelOffsetZero) {
    // Two rows of 1 pixel, 24 bits, top row first; the pixel offset left at zero.
    std::vector<std::uint8_t> file = MakeBmp(1, -2, 24, 0, {}, {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0});
    for (int i = 10; i < 14; ++i)
        file[std::size_t(i)] = 0;
    TBitmap bmp;
    ASSERT_TRUE(bmp.LoadFromBmpBytes(file));
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(3, 2, 1));
    EXPECT_EQ(bmp.GetPixel(0, 1), RGB(6, 5, 4));
}

TEST(BmpFile, DamagedFilesFailCleanlyAndLeaveTheBitmap) {
    TBitmap keep = Pattern(TPixelFormat::pf24bit, 3, 2);
    const TBitmap before = keep;
    std::vector<std::vector<std::uint8_t>> files;
    for (TPixelFormat pf : kAllFormats)
        files.push_back(Pattern(pf, 5, 3).SaveToBmpBytes());
    files.push_back(MakeBmp(6, 3, 4, 2, kFour, {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 2, 1, 1, 2, 0x33, 0, 1}));
    files.push_back(MakeBmp(4, 2, 8, 1, kFour, {4, 1, 0, 0, 0, 4, 1, 2, 3, 0, 0, 1}));
    for (const auto& file : files) {
        for (std::size_t n = 0; n < file.size(); ++n) {
            const std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(n));
            std::string error;
            ASSERT_FALSE(keep.LoadFromBmpBytes(cut, &error)) << n << " of " << file.size();
            EXPECT_FALSE(error.empty());
        }
    }
    ExpectSamePixels(keep, before, "after failures");

    struct Bad {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Bad> bad = {
        {"huge", MakeBmp(30000, 30000, 24, 0, {}, {1, 2, 3, 4})},
        {"large but no rows", MakeBmp(10000, 10000, 8, 0, kFour, {1, 2, 3, 4})},
        {"RLE claiming 400 M pixels", MakeBmp(20000, 20000, 8, 1, kFour, {0, 1})},
        {"too wide", MakeBmp(40000, 1, 8, 0, kFour, std::vector<std::uint8_t>(40000))},
        {"min int height", MakeBmp(1, INT32_MIN, 24, 0, {}, {0, 0, 0, 0})},
        {"zero width", MakeBmp(0, 1, 24, 0, {}, {})},
        {"bit count 7", MakeBmp(1, 1, 7, 0, {}, {0, 0, 0, 0})},
        {"RLE8 on 24 bits", MakeBmp(1, 1, 24, 1, {}, {0, 1})},
        {"JPEG inside", MakeBmp(1, 1, 24, 4, {}, {0, 1})},
        {"RLE8 ending before its last row", MakeBmp(2, 2, 8, 1, kFour, {2, 1, 0, 0})},
        {"RLE8 absolute past the end", MakeBmp(2, 2, 8, 1, kFour, {0, 9, 1, 1})},
        {"not BMP", {'P', '6', ' ', '1'}},
    };
    for (const Bad& b : bad) {
        std::string error;
        EXPECT_FALSE(keep.LoadFromBmpBytes(b.bytes, &error)) << b.name;
        EXPECT_FALSE(error.empty()) << b.name;
    }
    // RLE bits may simply stop once every row is done.
    TBitmap done;
    ASSERT_TRUE(done.LoadFromBmpBytes(MakeBmp(2, 2, 8, 1, kFour, {2, 1, 0, 0, 2, 1, 0, 0})));
    EXPECT_EQ(done.GetPixel(1, 1), RGB(255, 0, 0));
    // Runs that overshoot the row or rows are dropped, not written past the bitmap.
    TBitmap bmp;
    ASSERT_TRUE(bmp.LoadFromBmpBytes(MakeBmp(2, 1, 8, 1, kFour, {200, 3, 0, 0, 0, 1})));
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(bmp.GetPixel(1, 0), RGB(0, 0, 255));
    // A delta past the right edge and rows past the top: the rest is dropped too.
    ASSERT_TRUE(
        bmp.LoadFromBmpBytes(MakeBmp(2, 1, 8, 1, kFour, {1, 3, 0, 2, 250, 0, 5, 1, 0, 2, 0, 9, 4, 2, 0, 1})));
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(bmp.GetPixel(1, 0), clBlack);
}

// An RLE DIB paints at most 128 pixels per byte (255 per two-byte run): a picture that claims
// more is refused before anything is allocated.
TEST(BmpFile, RlePicturesAreHeldToWhatTheirBytesCanPaint) {
    // The DIB part is 40 + 16 + 2 = 58 bytes: 7424 pixels are the most it can paint.
    TBitmap bmp;
    std::string error;
    ASSERT_TRUE(bmp.LoadFromBmpBytes(MakeBmp(7424, 1, 8, 1, kFour, {0, 1}), &error)) << error;
    EXPECT_EQ(bmp.Width(), 7424);
    EXPECT_FALSE(bmp.LoadFromBmpBytes(MakeBmp(7425, 1, 8, 1, kFour, {0, 1}), &error));
    EXPECT_NE(error.find("claims more pixels"), std::string::npos) << error;
}

} // namespace
