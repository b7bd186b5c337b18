// JPEG: our saver and loader at 8 (grey) and 24 bits within a stated tolerance, the quality
// setting, and both directions against ImageMagick.
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

// A smooth image, as JPEG is made for: quality 95 keeps every channel within this many steps.
constexpr int kTolerance = 12;

// For 8 bits, the grey value is x * 6 + y * 3, cast to a byte. At 32 by 24 the largest value is x
// = 31, y = 23: 186 + 69 = 255, so the ramp does not wrap. For 24 bits, the three bytes per pixel
// are R = 6x, G = 6y and B = 200 - 2x - y; at the far corner B = 200 - 62 - 23 = 115, so it stays
// positive.
void FillSmooth(INFOSTR* info, std::uint32_t w, std::uint32_t h, std::uint32_t bits) {
    Allocate(info, w, h, bits);
    info->colorkey = RAZARUV_NO_COLORKEY;
    if (bits == 8) {
        // A 256-entry identity grey palette makes each index equal to its brightness, so the
        // loader is expected to give back an 8-bit record with a grey palette.
        info->pal_count = 256;
        for (std::uint32_t i = 0; i < 256; ++i)
            info->palette[i] = PALITEM{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    } else {
        info->r_mask = 0xFF0000, info->g_mask = 0xFF00, info->b_mask = 0xFF;
    }
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = RowOf(info, y);
            if (bits == 8)
                p[x] = std::uint8_t(x * 6 + y * 3);
            else
                p[3 * x] = std::uint8_t(x * 6), p[3 * x + 1] = std::uint8_t(y * 6),
                      p[3 * x + 2] = std::uint8_t(200 - x * 2 - y);
        }
}

class JpegDepth : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(JpegDepth, SavedFileLoadsBackCloseToTheOriginalAndImageMagickAgrees) {
    const std::uint32_t bits = GetParam();
    TempDir dir;
    const std::string file = dir.File("out.jpg");
    Record src = NewRecord();
    FillSmooth(src.get(), 32, 24, bits);
    // Only the first save value, the quality, is set; the other three are zero.
    SAVESTR save{{95, 0, 0, 0}};
    ASSERT_EQ(jpeg_save_image(file.c_str(), src.get(), &save), ER_SUCCESS);

    int rc;
    Record back = Load(jpeg_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(back->bitcount, bits) << "grey stays 8-bit with a grey palette";
    ASSERT_EQ(back->width, 32u);
    EXPECT_LE(MaxChannelDiff(Pixels(back.get()), Pixels(src.get())), kTolerance);

    PeerImage peer = ConvertRead(file);
    ASSERT_EQ(peer.width, 32u);
    // ImageMagick decodes the same file, so only decoder rounding separates the two results. That
    // allows a much tighter bound than the encoder's loss.
    EXPECT_LE(MaxChannelDiff(peer.pixels, Pixels(back.get())), 2) << "same file, two decoders";
}

INSTANTIATE_TEST_SUITE_P(Depths, JpegDepth, ::testing::Values(8u, 24u));

TEST(JpegQuality, FirstSaveValueIsTheQuality) {
    TempDir dir;
    Record src = NewRecord();
    FillPattern(src.get(), 40, 40, 24);
    SAVESTR low{{10, 0, 0, 0}}, high{{100, 0, 0, 0}};
    ASSERT_EQ(jpeg_save_image(dir.File("low.jpg").c_str(), src.get(), &low), ER_SUCCESS);
    ASSERT_EQ(jpeg_save_image(dir.File("high.jpg").c_str(), src.get(), &high), ER_SUCCESS);
    // Quality 10 must produce a file less than half the size of quality 100. The identify %Q check
    // then confirms that the quality was written as 10.
    EXPECT_LT(ReadAll(dir.File("low.jpg")).size() * 2, ReadAll(dir.File("high.jpg")).size());
    EXPECT_EQ(Shell("identify -format %Q " + dir.File("low.jpg")), "10");
}

// A 4-bit palette record has no JPEG form of its own; it loads back as 24 bits.
TEST(JpegQuality, PaletteAndFourBitRecordsAreSavedAsColour) {
    TempDir dir;
    Record src = NewRecord();
    FillPattern(src.get(), 16, 16, 4);
    SAVESTR save{{100, 0, 0, 0}};
    ASSERT_EQ(jpeg_save_image(dir.File("p.jpg").c_str(), src.get(), &save), ER_SUCCESS);
    int rc;
    Record back = Load(jpeg_load_image, dir.File("p.jpg"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(back->bitcount, 24u);
}

// name labels the instance and picks the CMYK handling; options is the convert output tail with
// "$F" standing for the file; expectBits is the depth our loader must report.
struct PeerCase {
    const char* name;
    const char* options;
    std::uint32_t expectBits;
};
// Gives gtest a readable form of the parameter in failure messages.
void PrintTo(const PeerCase& c, std::ostream* os) {
    *os << "JPEG " << c.name;
}

class JpegFromPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(JpegFromPeer, LoadsWhatImageMagickDecodes) {
    const PeerCase c = GetParam();
    TempDir dir;
    const std::string pam = dir.File("in.pam"), file = dir.File("peer.jpg");
    WritePatternPam(pam, 21, 13);
    int status = 0;
    std::string opts = c.options;
    opts.replace(opts.find("$F"), 2, file);
    Shell("convert " + pam + " " + opts + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    // ImageMagick's CMYK decode is converted to sRGB so both sides are compared as RGB.
    PeerImage peer = ConvertRead(file, std::string(c.name) == "cmyk" ? "-colorspace sRGB" : "");
    ASSERT_EQ(peer.width, 21u);
    int rc;
    Record img = Load(jpeg_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->bitcount, c.expectBits);
    // Two decoders of one file differ by upsampling and rounding only; CMYK by the ink model.
    EXPECT_LE(MaxChannelDiff(Pixels(img.get()), peer.pixels), std::string(c.name) == "cmyk" ? 8 : 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegFromPeer,
                         ::testing::Values(PeerCase{"baseline", "-quality 90 $F", 24},
                                           PeerCase{"progressive", "-interlace JPEG -quality 90 $F", 24},
                                           PeerCase{"grey", "-colorspace gray $F", 8},
                                           PeerCase{"cmyk", "-colorspace cmyk -quality 95 $F", 24}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
