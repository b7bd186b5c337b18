// TIFF: our saver and loader at 1, 4, 8, 24 and 32 bits, JPEG compression, and both
// directions against ImageMagick over the common layouts.
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

// One saver-and-loader case: name labels the generated test and its printout, bits is the depth
// the pattern is made at, and greyPalette replaces the pattern's palette with a black-to-white
// ramp before saving.
struct DepthCase {
    const char* name;
    std::uint32_t bits;
    bool greyPalette;
};
// Google Test finds this overload by argument lookup and prints it in failure messages in place of
// the struct's raw bytes.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << "TIFF " << c.name;
}

class TiffDepth : public ::testing::TestWithParam<DepthCase> {};

// A 13 x 7 pattern goes out through our saver and comes back through our loader and through
// ImageMagick. Both results must equal the source pixels exactly.
TEST_P(TiffDepth, SavedFileLoadsBackWithSamePixelsAndReadsSameInImageMagick) {
    const DepthCase c = GetParam();
    TempDir dir;
    const std::string file = dir.File("out.tif");
    Record src = NewRecord();
    FillPattern(src.get(), 13, 7, c.bits, c.bits == 32);
    if (c.greyPalette) {
        // The ramp spreads the entries evenly over 0 to 255. At 1 bit n is 2, giving 0 and 255; at
        // 8 bits n is 256, and each entry's grey equals its index.
        for (std::uint32_t i = 0, n = 1u << c.bits; i < n; ++i) {
            auto g = std::uint8_t(i * 255 / (n - 1));
            src->palette[i] = PALITEM{g, g, g, 0};
        }
    }
    // Zero in the first field, where the JPEG test below puts 1.
    SAVESTR save{{0, 0, 0, 0}};
    ASSERT_EQ(tiff_save_image(file.c_str(), src.get(), &save), ER_SUCCESS);

    int rc;
    Record back = Load(tiff_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    // Only palette depths must come back at the depth they were saved at; for 24 and 32 bits the
    // pixel comparison alone decides.
    if (c.bits <= 8) {
        EXPECT_EQ(back->bitcount, c.bits);
    }
    EXPECT_EQ(Pixels(back.get()), Pixels(src.get()));

    // Width is checked first, so a peer that read nothing fails here rather than in a long pixel
    // comparison.
    PeerImage peer = ConvertRead(file);
    ASSERT_EQ(peer.width, 13u);
    EXPECT_EQ(peer.pixels, Pixels(src.get()));
}

INSTANTIATE_TEST_SUITE_P(Depths, TiffDepth,
                         ::testing::Values(DepthCase{"bits1", 1, false}, DepthCase{"bits1grey", 1, true},
                                           DepthCase{"bits4", 4, false}, DepthCase{"bits8", 8, false},
                                           DepthCase{"bits8grey", 8, true}, DepthCase{"bits24", 24, false},
                                           DepthCase{"bits32alpha", 32, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiffJpeg, CompressionValueOneWritesJpegCompressedColourAndGrey) {
    TempDir dir;
    // 8 bits covers the grey case and 24 the colour case, each written with the first save field
    // set to 1.
    for (std::uint32_t bits : {8u, 24u}) {
        const std::string file = dir.File("j" + std::to_string(bits) + ".tif");
        Record src = NewRecord();
        Allocate(src.get(), 32, 16, bits);
        if (bits == 8) {
            src->pal_count = 256;
            for (std::uint32_t i = 0; i < 256; ++i)
                src->palette[i] = PALITEM{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        }
        // A smooth ramp that lossy coding keeps close. The largest byte, at x = 95 and y = 15 in
        // the 24-bit rows, is 95 * 2 + 15 * 4 = 250, so no value wraps.
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < RowBytes(32, bits); ++x)
                RowOf(src.get(), y)[x] = std::uint8_t(x * 2 + y * 4);
        src->colorkey = RAZARUV_NO_COLORKEY;
        SAVESTR save{{1, 0, 0, 0}};
        ASSERT_EQ(tiff_save_image(file.c_str(), src.get(), &save), ER_SUCCESS);
        // identify's %C format prints the compression the file was written with, which shows the
        // JPEG path was taken.
        EXPECT_EQ(Shell("identify -format %C " + file), "JPEG");
        int rc;
        Record back = Load(tiff_load_image, file, &rc);
        ASSERT_EQ(rc, ER_SUCCESS);
        // JPEG is lossy, so each channel may drift by up to 16 from the source.
        EXPECT_LE(MaxChannelDiff(Pixels(back.get()), Pixels(src.get())), 16) << bits;
    }
}

// options holds the ImageMagick arguments, with $F where the output path goes. expectBits is the
// depth our loader must report, and alpha marks layouts whose source carries an alpha channel.
struct PeerCase {
    const char* name;
    const char* options;
    std::uint32_t expectBits;
    bool alpha;
};
void PrintTo(const PeerCase& c, std::ostream* os) {
    *os << "TIFF " << c.name;
}

class TiffFromPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(TiffFromPeer, LoadsWhatImageMagickDecodes) {
    const PeerCase c = GetParam();
    TempDir dir;
    const std::string pam = dir.File("in.pam"), file = dir.File("peer.tif");
    WritePatternPam(pam, 19, 11, c.alpha);
    int status = 0;
    std::string opts = c.options;
    // Each option string carries one $F, which is replaced by the temporary file's path.
    opts.replace(opts.find("$F"), 2, file);
    // 2>&1 merges ImageMagick's messages with its ordinary output; the exit status is what the
    // test checks.
    Shell("convert " + pam + " " + opts + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    PeerImage peer = ConvertRead(file);
    ASSERT_EQ(peer.width, 19u);
    int rc;
    Record img = Load(tiff_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->bitcount, c.expectBits);
    // A difference of one per channel is allowed between our loader and ImageMagick's own reading.
    EXPECT_LE(MaxChannelDiff(Pixels(img.get()), peer.pixels, c.alpha), 1);
}

// The sixteen-bit, tiled and planar layouts still load as 24 bits. Palette and grey load as 8,
// group 4 as 1, and only the RGBA layout as 32.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffFromPeer,
                         ::testing::Values(PeerCase{"rgb", "-compress none $F", 24, false},
                                           PeerCase{"lzw", "-compress lzw $F", 24, false},
                                           PeerCase{"zip", "-compress zip $F", 24, false},
                                           PeerCase{"rgba", "-compress none $F", 32, true},
                                           PeerCase{"rgb16", "-depth 16 $F", 24, false},
                                           PeerCase{"tiled", "-define tiff:tile-geometry=8x8 $F", 24, false},
                                           PeerCase{"palette", "-colors 50 -type palette $F", 8, false},
                                           PeerCase{"grey", "-colorspace gray -type grayscale $F", 8, false},
                                           PeerCase{"group4", "-monochrome -compress group4 $F", 1, false},
                                           PeerCase{"planar", "-interlace plane $F", 24, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Red and blue trade places many pixels at a time: rows long enough for every step size, with
// leftovers, both ways against ImageMagick.
TEST(TiffWideRows, ColourAndAlphaRowsOfManyWidthsMatchImageMagick) {
    TempDir dir;
    // Each width runs with and without alpha, giving ten pairs of files.
    for (std::uint32_t width : {1u, 6u, 22u, 93u, 130u}) {
        for (bool alpha : {false, true}) {
            const std::string tag = std::to_string(width) + (alpha ? "a" : "");
            const std::string ours = dir.File("ours" + tag + ".tif");
            Record src = NewRecord();
            FillPattern(src.get(), width, 3, alpha ? 32 : 24, alpha);
            SAVESTR save{{0, 0, 0, 0}};
            ASSERT_EQ(tiff_save_image(ours.c_str(), src.get(), &save), ER_SUCCESS);
            // First direction: ImageMagick must read our saved file back as exactly the source
            // pixels.
            EXPECT_EQ(ConvertRead(ours).pixels, Pixels(src.get())) << tag;

            const std::string pam = dir.File("in" + tag + ".pam"), theirs = dir.File("peer" + tag + ".tif");
            WritePatternPam(pam, width, 3, alpha);
            int status = 0;
            // Second direction: an uncompressed peer file of the same pattern, which our loader
            // must decode with no difference at all from ImageMagick's reading.
            Shell("convert " + pam + " -compress none " + theirs + " 2>&1", &status);
            ASSERT_EQ(status, 0);
            int rc;
            Record img = Load(tiff_load_image, theirs, &rc);
            ASSERT_EQ(rc, ER_SUCCESS) << tag;
            EXPECT_EQ(MaxChannelDiff(Pixels(img.get()), ConvertRead(theirs).pixels, alpha), 0) << tag;
        }
    }
}

} // namespace
