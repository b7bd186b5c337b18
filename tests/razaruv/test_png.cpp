// PNG: our saver and loader at every depth, and both directions against ImageMagick.
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

struct DepthCase {
    const char* name;
    std::uint32_t bits;
    bool alpha;
};

class PngDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(PngDepth, SavedFileLoadsBackWithSamePixelsAndReadsSameInImageMagick) {
    const DepthCase c = GetParam();
    TempDir dir;
    const std::string file = dir.File("out.png");
    Record src = NewRecord();
    FillPattern(src.get(), 13, 7, c.bits, c.alpha);
    ASSERT_EQ(png_save_image(file.c_str(), src.get(), nullptr), ER_SUCCESS);

    int rc;
    Record back = Load(png_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(back->width, 13u);
    EXPECT_EQ(back->height, 7u);
    if (c.bits <= 8) {
        EXPECT_EQ(back->bitcount, c.bits) << "palette images keep their depth";
    }
    EXPECT_EQ(Pixels(back.get()), Pixels(src.get()));

    PeerImage peer = ConvertRead(file);
    ASSERT_EQ(peer.width, 13u);
    EXPECT_EQ(peer.pixels, Pixels(src.get()));
}

INSTANTIATE_TEST_SUITE_P(Depths, PngDepth,
                         ::testing::Values(DepthCase{"bits1", 1, false}, DepthCase{"bits2", 2, false},
                                           DepthCase{"bits4", 4, false}, DepthCase{"bits8", 8, false},
                                           DepthCase{"bits24", 24, false},
                                           DepthCase{"bits32alpha", 32, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PeerCase {
    const char* name;
    const char* options; // ImageMagick output options
    // 16-bit samples are cut to 8 bits where ImageMagick rounds: 1 step apart at most.
    bool alpha;
    int tolerance;
};

class PngFromPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PngFromPeer, LoadsWhatImageMagickDecodes) {
    const PeerCase c = GetParam();
    TempDir dir;
    const std::string pam = dir.File("in.pam"), file = dir.File("peer.png");
    WritePatternPam(pam, 19, 11, c.alpha);
    int status = 0;
    std::string opts = c.options;
    opts.replace(opts.find("$F"), 2, file);
    Shell("convert " + pam + " " + opts + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    PeerImage peer = ConvertRead(file);
    ASSERT_EQ(peer.width, 19u);

    int rc;
    Record img = Load(png_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    ASSERT_EQ(img->width, 19u);
    ASSERT_EQ(img->height, 11u);
    EXPECT_LE(MaxChannelDiff(Pixels(img.get()), peer.pixels, c.alpha), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngFromPeer,
    ::testing::Values(
        PeerCase{"rgb8", "PNG24:$F", false, 0}, PeerCase{"rgba8", "PNG32:$F", true, 0},
        PeerCase{"rgb16", "-depth 16 PNG48:$F", false, 1}, PeerCase{"rgba16", "-depth 16 PNG64:$F", true, 1},
        PeerCase{"palette", "-colors 200 PNG8:$F", false, 0},
        PeerCase{"grey8", "-colorspace gray -define png:color-type=0 -depth 8 $F", false, 0},
        PeerCase{"grey2", "-colorspace gray -define png:color-type=0 -define png:bit-depth=2 $F", false, 0},
        PeerCase{"grey16", "-colorspace gray -define png:color-type=0 -depth 16 $F", false, 1},
        PeerCase{"greyalpha", "-colorspace gray -define png:color-type=4 $F", true, 0},
        PeerCase{"interlaced", "-interlace PNG PNG24:$F", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngTransparency, SingleTransparentPaletteEntryBecomesTheTransparentColour) {
    TempDir dir;
    const std::string file = dir.File("key.png");
    int status = 0;
    Shell("convert -size 8x8 xc:red -fill blue -draw 'point 1 1' -fill lime -draw 'point 2 2' -transparent "
          "blue PNG8:" +
              file + " 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    int rc;
    Record img = Load(png_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    ASSERT_LE(img->bitcount, 8u);
    ASSERT_NE(img->colorkey, RAZARUV_NO_COLORKEY);
    std::uint32_t px = Pixels(img.get())[1 * 8 + 1];
    std::uint32_t asKey = (px & 0xFF) << 16 | (px & 0xFF00) | ((px >> 16) & 0xFF);
    EXPECT_EQ(img->colorkey, asKey);
}

TEST(PngTransparency, ColourKeySurvivesOurRoundTrip) {
    TempDir dir;
    const std::string file = dir.File("key24.png");
    Record src = NewRecord();
    FillPattern(src.get(), 5, 5, 24);
    src->colorkey = 0x00123456;
    ASSERT_EQ(png_save_image(file.c_str(), src.get(), nullptr), ER_SUCCESS);
    int rc;
    Record back = Load(png_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(back->colorkey, 0x00123456u);
}

} // namespace
