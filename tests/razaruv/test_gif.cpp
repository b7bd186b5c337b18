// GIF: frames as the main image and extra images with positions, frame values and play order;
// pixels against ImageMagick; transparency and interlacing.
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

// Three frames with delays of 10, 25 and 40 and background disposal (GIF disposal 2), the later
// two offset on the canvas.
TEST(GifFrames, ThreeFramesGiveMainImageTwoExtraImagesAndPlayOrder) {
    TempDir dir;
    const std::string file = dir.File("anim.gif");
    int status = 0;
    Shell("convert -dispose Background -delay 10 -size 10x10 xc:red -delay 25 \\( -size 4x4 xc:lime -repage "
          "+2+3 \\) "
          "-delay 40 \\( -size 3x5 xc:blue -repage +5+1 \\) -loop 0 " +
              file + " 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    // Checks ImageMagick's own frame geometry first, so that a failure below points at the loader.
    ASSERT_EQ(Shell("identify -format '%wx%h%X%Y;' " + file), "10x10+0+0;4x4+2+3;3x5+5+1;");

    int rc;
    Record img = Load(gif_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->imgnumbers, 3u);
    EXPECT_EQ(img->width, 10u);
    EXPECT_EQ(img->height, 10u);
    EXPECT_EQ(img->bitcount, 8u);
    // The first frame's delay and disposal are held in info0 and info1 of the main record.
    EXPECT_EQ(img->info0, 10u) << "first frame's delay";
    EXPECT_EQ(img->info1, 2u) << "first frame's disposal";
    for (std::uint32_t p : Pixels(img.get()))
        ASSERT_EQ(p, 0xFFFF0000u);

    ASSERT_EQ(img->play_number, 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(img->play_order, img->play_order + 3),
              (std::vector<std::uint32_t>{0, 1, 2}));

    // Expected extra images in chain order. number counts from 1 because the main image is frame
    // 0.
    struct Expect {
        std::uint32_t w, h;
        std::int32_t left, top;
        std::uint32_t delay, colour;
    } expect[] = {{4, 4, 2, 3, 25, 0xFF00FF00u}, {3, 5, 5, 1, 40, 0xFF0000FFu}};
    LPSUBIMGBLOCK b = img->psubimg;
    for (const Expect& e : expect) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->number, static_cast<std::uint32_t>(&e - expect + 1));
        EXPECT_EQ(b->width, e.w);
        EXPECT_EQ(b->height, e.h);
        EXPECT_EQ(b->left, e.left);
        EXPECT_EQ(b->top, e.top);
        EXPECT_EQ(b->frame0, e.delay);
        EXPECT_EQ(b->frame1, 2u);
        EXPECT_EQ(b->parents, img.get());
        for (std::uint32_t p : Pixels(b))
            ASSERT_EQ(p, e.colour);
        b = b->next;
    }
    EXPECT_EQ(b, nullptr);
}

TEST(GifPixels, PaletteImageMatchesImageMagickPlainAndInterlaced) {
    TempDir dir;
    const std::string pam = dir.File("in.pam");
    WritePatternPam(pam, 23, 17);
    // The same pattern is saved plain and interlaced. Comparing with ImageMagick's decoding checks
    // that interlaced rows land in their right places.
    for (const char* opts : {"", "-interlace GIF"}) {
        const std::string file = dir.File("p.gif");
        int status = 0;
        Shell("convert " + pam + " " + opts + " " + file + " 2>&1", &status);
        ASSERT_EQ(status, 0);
        int rc;
        Record img = Load(gif_load_image, file, &rc);
        ASSERT_EQ(rc, ER_SUCCESS) << opts;
        EXPECT_EQ(img->imgnumbers, 1u);
        EXPECT_EQ(Pixels(img.get()), ConvertRead(file).pixels) << opts;
    }
}

TEST(GifPixels, TransparentIndexBecomesTheTransparentColour) {
    TempDir dir;
    const std::string file = dir.File("t.gif");
    int status = 0;
    // Only the blue point at (2, 2) is made transparent; the rest stays yellow.
    Shell("convert -size 6x6 xc:yellow -fill blue -draw 'point 2 2' -transparent blue " + file + " 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    int rc;
    Record img = Load(gif_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    ASSERT_NE(img->colorkey, RAZARUV_NO_COLORKEY);
    std::uint32_t px = Pixels(img.get())[2 * 6 + 2];
    // colorkey holds the keyed pixel's red and blue bytes swapped relative to the Pixels value.
    EXPECT_EQ(img->colorkey, (px & 0xFF) << 16 | (px & 0xFF00) | ((px >> 16) & 0xFF));
    EXPECT_NE(Pixels(img.get())[0] & 0xFFFFFF, px & 0xFFFFFF);
}

} // namespace
