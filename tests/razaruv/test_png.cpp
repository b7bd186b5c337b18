// PNG: our saver and loader at every depth, and both directions against ImageMagick.
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

// One saver-and-loader case. `name` names the test instance and is what `PrintTo` prints, `bits`
// is the depth handed to `FillPattern`, and `alpha` asks the pattern for an alpha channel, which
// only the 32-bit case sets.
struct DepthCase {
    const char* name;
    std::uint32_t bits;
    bool alpha;
};
// googletest finds this overload by argument-dependent lookup, so failures print "PNG bits4" and
// not the raw bytes of the struct.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << "PNG " << c.name;
}

class PngDepth : public ::testing::TestWithParam<DepthCase> {};

// A 13 x 7 pattern is saved once. Our loader and ImageMagick then each decode that same file, and
// both must give back the source pixels exactly.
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
    // Depth is asserted only for the palette depths. At 24 and 32 bits the test compares pixels
    // alone.
    if (c.bits <= 8) {
        EXPECT_EQ(back->bitcount, c.bits) << "palette images keep their depth";
    }
    EXPECT_EQ(Pixels(back.get()), Pixels(src.get()));

    // The width is asserted before the pixel vectors are compared, so a failed ImageMagick decode
    // stops the test at that point.
    PeerImage peer = ConvertRead(file);
    ASSERT_EQ(peer.width, 13u);
    EXPECT_EQ(peer.pixels, Pixels(src.get()));
}

// The lambda turns each case's `name` into the instance suffix, as in
// Depths/PngDepth.SavedFile...(etc.)/bits4.
INSTANTIATE_TEST_SUITE_P(Depths, PngDepth,
                         ::testing::Values(DepthCase{"bits1", 1, false}, DepthCase{"bits2", 2, false},
                                           DepthCase{"bits4", 4, false}, DepthCase{"bits8", 8, false},
                                           DepthCase{"bits24", 24, false},
                                           DepthCase{"bits32alpha", 32, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// `options` is the tail of a convert command, in which "$F" marks the output path. `tolerance` is
// the largest per-channel difference allowed.
struct PeerCase {
    const char* name;
    const char* options; // ImageMagick output options
    // 16-bit samples are cut to 8 bits where ImageMagick rounds: 1 step apart at most.
    bool alpha;
    int tolerance;
};
void PrintTo(const PeerCase& c, std::ostream* os) {
    *os << "PNG " << c.name;
}

class PngFromPeer : public ::testing::TestWithParam<PeerCase> {};

// The reference here is ImageMagick's own decoding of the PNG it wrote, not the PAM it started
// from. Any loss in convert's output is therefore shared by both sides.
TEST_P(PngFromPeer, LoadsWhatImageMagickDecodes) {
    const PeerCase c = GetParam();
    TempDir dir;
    const std::string pam = dir.File("in.pam"), file = dir.File("peer.png");
    WritePatternPam(pam, 19, 11, c.alpha);
    int status = 0;
    std::string opts = c.options;
    // Each options string in the table holds "$F" once, and only the first occurrence is replaced
    // with the path.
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

// The PNG24, PNG32, PNG48, PNG64 and PNG8 prefixes fix the colour type and depth. png:color-type 0
// is greyscale and 4 is grey with alpha, and "-interlace PNG" gives an Adam7 file.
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

// ImageMagick writes an 8 x 8 red palette picture with a blue pixel at (1, 1), made transparent,
// and a lime one at (2, 2). The loader must keep palette depth and report the transparent entry as
// the colour key.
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
    // Pixel (1, 1) sits at index y * 8 + x = 9.
    std::uint32_t px = Pixels(img.get())[1 * 8 + 1];
    // Red and blue are swapped, and alpha is dropped, so the 0xAARRGGBB pixel reads in the key's
    // 0x00BBGGRR layout. For example, blue 0xFF0000FF becomes 0x00FF0000.
    std::uint32_t asKey = (px & 0xFF) << 16 | (px & 0xFF00) | ((px >> 16) & 0xFF);
    EXPECT_EQ(img->colorkey, asKey);
}

TEST(PngTransparency, ColourKeySurvivesOurRoundTrip) {
    TempDir dir;
    const std::string file = dir.File("key24.png");
    Record src = NewRecord();
    FillPattern(src.get(), 5, 5, 24);
    // The key does not have to occur in the picture. It only has to come back unchanged.
    src->colorkey = 0x00123456;
    ASSERT_EQ(png_save_image(file.c_str(), src.get(), nullptr), ER_SUCCESS);
    int rc;
    Record back = Load(png_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(back->colorkey, 0x00123456u);
}

TEST(PngTransparency, TransparentPaletteEntryGetsAColourOfItsOwn) {
    // Entries 0 and 1 are both green; only entry 0 is transparent (our saver marks the first entry
    // of the transparent colour). The pixels of entry 1 must not take the transparent colour.
    TempDir dir;
    const std::string file = dir.File("twins.png");
    Record src = NewRecord();
    Allocate(src.get(), 3, 1, 8);
    src->pal_count = 3;
    src->palette[0] = src->palette[1] = PALITEM{0, 255, 0, 0};
    src->palette[2] = PALITEM{0, 0, 255, 0};
    RowOf(src.get(), 0)[0] = 0, RowOf(src.get(), 0)[1] = 1, RowOf(src.get(), 0)[2] = 2;
    // In 0x00BBGGRR form this key is pure green, the colour of palette entries 0 and 1.
    src->colorkey = 0x0000FF00u;
    ASSERT_EQ(png_save_image(file.c_str(), src.get(), nullptr), ER_SUCCESS);
    int rc;
    Record img = Load(png_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    auto key = [](std::uint32_t argb) {
        return (argb & 0xFF) << 16 | (argb & 0xFF00) | ((argb >> 16) & 0xFF); // as 0x00BBGGRR
    };
    const std::vector<std::uint32_t> px = Pixels(img.get());
    // Pixel 0 must carry the key, while pixel 1 stays green and must not match it. So the loader
    // has to give the transparent entry a colour other than green.
    EXPECT_EQ(img->colorkey, key(px[0]));
    EXPECT_EQ(px[1] & 0xFFFFFF, 0x00FF00u) << "the visible twin keeps its colour";
    EXPECT_NE(img->colorkey, key(px[1]));
    EXPECT_NE(img->colorkey, key(px[2]));
}

TEST(PngTransparency, FittedPictureCarriesItsTransparencyAsAlpha) {
    // A 301 x 10 RGB picture whose left half is the transparent colour, fitted to 128 pixels.
    TempDir dir;
    const std::string file = dir.File("keyed.png");
    Record src = NewRecord();
    Allocate(src.get(), 301, 10, 24);
    for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 301; ++x) {
            std::uint8_t* p = RowOf(src.get(), y) + 3 * x;
            // Bytes are blue, green, red: columns 0 to 149 are green, which is the key, and
            // columns 150 to 300 are red.
            p[0] = 0, p[1] = x < 150 ? 255 : 0, p[2] = x < 150 ? 0 : 255; // green, then red
        }
    src->colorkey = 0x0000FF00u;
    ASSERT_EQ(png_save_image(file.c_str(), src.get(), nullptr), ER_SUCCESS);
    Record img = NewRecord();
    // The request makes the loader scale the picture into a 128 x 128 box. With a width of 301,
    // the width is the side that limits the scale.
    isirw_request_fit(img.get(), 128, 128);
    ASSERT_EQ(png_load_image(file.c_str(), img.get()), ER_SUCCESS);
    ASSERT_EQ(img->width, 128u);
    // After fitting, the key is turned into real alpha: 32 bits, an alpha mask, and no colour key
    // left.
    ASSERT_EQ(img->bitcount, 32u);
    EXPECT_EQ(img->a_mask, 0xFF000000u);
    EXPECT_EQ(img->colorkey, RAZARUV_NO_COLORKEY);
    const std::vector<std::uint32_t> px = Pixels(img.get());
    EXPECT_EQ(px[0], 0x00000000u) << "transparent, its colour gone";
    // Column 63 covers source columns 148.1 to 150.5: mostly transparent green, some red.
    EXPECT_GT(px[63] >> 24, 0u);
    EXPECT_LT(px[63] >> 24, 128u);
    // Transparent green adds nothing to the colour, so only the red it covers shows.
    EXPECT_EQ(px[63] & 0xFFFFFF, 0xFF0000u) << "it shows only the red it covers";
    EXPECT_EQ(px[127], 0xFFFF0000u);
}

} // namespace
