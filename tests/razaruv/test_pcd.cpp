// Kodak PhotoCD: base images written by ImageMagick read by us (within the tolerance of two
// YCC conversions and chroma upsampling), a hand-made image pack with known YCC values and each
// orientation, truncated and foreign files. Nothing here reads what is not a PhotoCD pack.
#include "codec2_test.h"

using namespace codec2;

namespace {

constexpr std::size_t kBase = 0x30000, kPair = 768 * 3;

// An image pack with luma `y` everywhere and chroma (c1, c2); the top-left 2 x 2 block brighter.
Bytes Pack(std::uint8_t y, std::uint8_t c1, std::uint8_t c2, std::uint8_t orientation = 0) {
    Bytes f(kBase + kPair * 256, 0);
    const char sig[] = "PCD_IPI";
    std::copy(sig, sig + 7, f.begin() + 0x800);
    f[0xE02] = orientation;
    for (std::size_t pair = 0; pair < 256; ++pair) {
        std::uint8_t* p = f.data() + kBase + pair * kPair;
        std::fill(p, p + 768 * 2, y);
        std::fill(p + 768 * 2, p + 768 * 2 + 384, c1);
        std::fill(p + 768 * 2 + 384, p + kPair, c2);
    }
    f[kBase] = f[kBase + 1] = f[kBase + 768] = f[kBase + 769] = 255;
    return f;
}

TEST(Pcd, HandMadePackGivesItsColours) {
    Record r;
    ASSERT_EQ(LoadBytes(pcd_load_image, Pack(128, 156, 137), "grey.pcd", r), ER_SUCCESS);
    ASSERT_EQ(r->width, 768u);
    ASSERT_EQ(r->height, 512u);
    ASSERT_EQ(r->bitcount, 24u);
    EXPECT_EQ(PixelOf(r.p, 100, 100), (Colour{174, 174, 174})); // neutral chroma: 1.3584 x 128
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{255, 255, 255}));
    Record red;
    ASSERT_EQ(LoadBytes(pcd_load_image, Pack(60, 120, 220), "red.pcd", red), ER_SUCCESS);
    Colour c = PixelOf(red.p, 400, 300);
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.g, 80);
    EXPECT_LT(c.b, 20);
}

TEST(Pcd, OrientationTurnsThePicture) {
    struct Case {
        std::uint8_t orientation;
        std::uint32_t w, h, bx, by; // where the bright top-left block lands
    } cases[] = {{0, 768, 512, 0, 0}, {1, 512, 768, 0, 767}, {2, 768, 512, 767, 511}, {3, 512, 768, 511, 0}};
    for (const Case& c : cases) {
        Record r;
        ASSERT_EQ(LoadBytes(pcd_load_image, Pack(128, 156, 137, c.orientation), "turn.pcd", r), ER_SUCCESS);
        EXPECT_EQ(r->width, c.w) << int(c.orientation);
        EXPECT_EQ(r->height, c.h) << int(c.orientation);
        EXPECT_EQ(PixelOf(r.p, c.bx, c.by), (Colour{255, 255, 255})) << int(c.orientation);
    }
}

// ImageMagick writes and reads PhotoCD through its own colour model (its own grey 128 comes back
// as 141), not the PhotoYCC formulas, so its packs are checked for shape, orientation and
// neutral greys staying grey and getting lighter in order, not for exact values.
TEST(Pcd, ReadsImageMagickPacks) {
    std::string ppm = TempFile("pcd_src.ppm");
    ASSERT_EQ(Shell("convert -size 768x512 gradient:black-white '" + ppm + "'"), 0);
    std::string pcd = TempFile("im.pcd");
    ASSERT_EQ(Shell("convert '" + ppm + "' '" + pcd + "'"), 0);
    Record r;
    ASSERT_EQ(pcd_load_image(pcd.c_str(), r.p), ER_SUCCESS);
    Picture peer;
    ASSERT_TRUE(ConvertToPicture(pcd, peer));
    ASSERT_EQ(r->width, peer.width);
    ASSERT_EQ(r->height, peer.height);
    int previous = -1;
    for (std::uint32_t y = 0; y < r->height; y += 32) {
        Colour c = PixelOf(r.p, 300, y);
        EXPECT_NEAR(c.r, c.g, 2) << y;
        EXPECT_NEAR(c.g, c.b, 2) << y;
        EXPECT_GE(c.g, previous) << y;
        previous = c.g;
    }
    EXPECT_LT(PixelOf(r.p, 10, 0).g, 20);
    EXPECT_GT(PixelOf(r.p, 10, 511).g, 235);
}

TEST(Pcd, TruncatedAndForeignFilesAreRefused) {
    ExpectPrefixesRefused(pcd_load_image, Pack(128, 156, 137), "prefix.pcd", 8191);
    Bytes cut = Pack(128, 156, 137);
    cut.pop_back();
    Record r;
    EXPECT_EQ(LoadBytes(pcd_load_image, cut, "cut.pcd", r), ER_BADIMAGE);
    Bytes foreign = Pack(128, 156, 137);
    foreign[0x800] = 'X';
    Record f;
    EXPECT_EQ(LoadBytes(pcd_load_image, foreign, "foreign.pcd", f), ER_NONIMAGE);
    EXPECT_EQ(f->p_bit_data, nullptr);
}

} // namespace
