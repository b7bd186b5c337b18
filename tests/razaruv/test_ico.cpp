// ICO, CUR and ANI: pages as main and extra images with the AND mask as alpha, PNG pages,
// against ImageMagick; animated cursors built by hand from the RIFF layout.
#include "platform/Files.h"
#include "razaruv/AniBuilder.h"
#include "razaruv/codec1_helpers.h"

using namespace codec1;
using fixtures::AnimatedCursor;
using vellorin::ByteWriter;

namespace {

// A 2 x 2 icon with a 1-bit page, made from the ICO layout: the colour bits give
// white, black / black, white (top row first) and the AND mask hides the top-right pixel.
std::vector<std::uint8_t> TinyIcon(std::uint16_t type = 1, std::uint8_t palette1 = 255) {
    ByteWriter w;
    w.u16le(0), w.u16le(type), w.u16le(1);           // reserved, type, one page
    w.u8(2), w.u8(2), w.u8(2), w.u8(0);              // 2 x 2, 2 colours
    w.u16le(1), w.u16le(1);                          // planes / hot spot x, bit count / hot spot y
    w.u32le(40 + 8 + 8 + 8), w.u32le(22);            // page size, page offset
    w.u32le(40), w.i32le(2), w.i32le(4);             // header, width, doubled height
    w.u16le(1), w.u16le(1), w.u32le(0), w.u32le(16); // planes, 1 bit, BI_RGB, image size
    w.u32le(0), w.u32le(0), w.u32le(0), w.u32le(0);
    w.u32le(0x00000000), w.u8(palette1), w.u8(palette1), w.u8(palette1), w.u8(0); // black, white
    w.u32le(0x00000040); // bottom row: index 0, 1 -> black, white (bits 0b01)
    w.u32le(0x00000080); // top row: 1, 0 -> white, black
    w.u32le(0x00000000); // AND bottom row: all shown
    w.u32le(0x00000040); // AND top row: second pixel hidden
    return w.buffer();
}

TEST(IcoPages, HandMadeOneBitPageUsesTheAndMaskAsAlpha) {
    TempDir dir;
    WriteAll(dir.File("t.ico"), TinyIcon());
    int rc;
    Record img = Load(ico_load_image, dir.File("t.ico"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->bitcount, 32u);
    EXPECT_EQ(img->a_mask, 0xFF000000u);
    EXPECT_EQ(img->imgnumbers, 1u);
    const std::uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
    EXPECT_EQ(Pixels(img.get()), (std::vector<std::uint32_t>{W, 0x00000000, K, W}));
}

TEST(IcoPages, EveryPageOfAnImageMagickIconMatchesIncludingAPngPage) {
    TempDir dir;
    const std::string a = dir.File("a.pam"), b = dir.File("b.pam"), c = dir.File("c.pam"),
                      ico = dir.File("m.ico");
    WritePatternPam(a, 16, 16, true);
    WritePatternPam(b, 32, 32, false);
    WritePatternPam(c, 256, 256, true); // ImageMagick stores 256-pixel pages as PNG
    int status = 0;
    Shell("convert " + a + " " + b + " " + c + " " + ico + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    std::vector<std::uint8_t> bytes = ReadAll(ico);
    std::uint32_t third = bytes[6 + 2 * 16 + 12] | bytes[6 + 2 * 16 + 13] << 8 | bytes[6 + 2 * 16 + 14] << 16;
    ASSERT_EQ(bytes.at(third + 1), 'P') << "the third page is PNG-compressed";

    int rc;
    Record img = Load(ico_load_image, ico, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    ASSERT_EQ(img->imgnumbers, 3u);
    EXPECT_EQ(img->width, 16u);
    EXPECT_EQ(Pixels(img.get()), ConvertRead(ico).pixels);
    LPSUBIMGBLOCK page = img->psubimg;
    for (int i = 1; i <= 2; ++i, page = page->next) {
        ASSERT_NE(page, nullptr);
        PeerImage peer =
            ParsePam(Shell("convert '" + ico + "[" + std::to_string(i) + "]' -depth 8 pam:- 2>/dev/null"));
        ASSERT_EQ(page->width, peer.width) << i;
        EXPECT_EQ(Pixels(page), peer.pixels) << i;
    }
    EXPECT_EQ(page, nullptr);
}

TEST(IcoPages, CursorFromImageMagickLoadsWithItsHotSpot) {
    TempDir dir;
    const std::string pam = dir.File("a.pam"), cur = dir.File("c.cur");
    WritePatternPam(pam, 16, 16, true);
    int status = 0;
    Shell("convert " + pam + " " + cur + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    int rc;
    Record img = Load(cur_load_image, cur, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(Pixels(img.get()), ConvertRead(cur).pixels);

    std::vector<std::uint8_t> bytes = TinyIcon(2);
    bytes[10] = 1, bytes[12] = 0; // hot spot (1, 0)
    WriteAll(dir.File("h.cur"), bytes);
    Record hot = Load(cur_load_image, dir.File("h.cur"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(hot->info0, 1u);
    EXPECT_EQ(hot->info1, 0u);
}

TEST(AniFrames, FramesRatesAndSequenceBecomeImagesFrameValuesAndPlayOrder) {
    TempDir dir;
    // Frame 1 is the tiny icon with a white palette entry; frame 2 the same with grey.
    WriteAll(dir.File("a.ani"),
             AnimatedCursor({TinyIcon(2, 255), TinyIcon(2, 128)}, {10, 20, 30}, {1, 0, 1}));
    int rc;
    Record img = Load(ani_load_image, dir.File("a.ani"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->imgnumbers, 2u);
    EXPECT_EQ(img->info0, 6u);
    EXPECT_EQ(Pixels(img.get())[0], 0xFFFFFFFFu);
    ASSERT_NE(img->psubimg, nullptr);
    EXPECT_EQ(Pixels(img->psubimg)[0], 0xFF808080u);
    EXPECT_EQ(img->psubimg->frame0, 10u) << "frame 1 is shown first at step 0";
    EXPECT_EQ(img->psubimg->next, nullptr);
    ASSERT_EQ(img->play_number, 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(img->play_order, img->play_order + 3),
              (std::vector<std::uint32_t>{1, 0, 1}));
}

TEST(AniFrames, WithoutSequenceFramesPlayInOrder) {
    TempDir dir;
    WriteAll(dir.File("b.ani"), AnimatedCursor({TinyIcon(1), TinyIcon(1), TinyIcon(1)}, {}, {}));
    int rc;
    Record img = Load(ani_load_image, dir.File("b.ani"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->imgnumbers, 3u);
    ASSERT_EQ(img->play_number, 3u);
    EXPECT_EQ(img->play_order[2], 2u);
    EXPECT_EQ(img->psubimg->frame0, 6u) << "no rate chunk: the default rate";
}

TEST(AniFrames, SequenceNamingAMissingFrameIsRejected) {
    TempDir dir;
    WriteAll(dir.File("c.ani"), AnimatedCursor({TinyIcon(1)}, {}, {0, 3}));
    int rc;
    Load(ani_load_image, dir.File("c.ani"), &rc);
    EXPECT_EQ(rc, ER_BADIMAGE);
}

} // namespace
