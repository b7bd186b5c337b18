// PSD: merged images written by ImageMagick in every mode we read (bitmap, grey, indexed, RGB
// with and without alpha, CMYK, 16 bits; raw and PackBits), a hand-made file, damaged files.
// Nothing here writes PSD, so there is no round trip.
#include "codec2_test.h"

using namespace codec2;

namespace {

TEST(Psd, ReadsFilesFromImageMagick) {
    Record src;
    FillPattern(src.p, 150, 9, 24); // wider than a PackBits run
    std::string ppm = WritePpm(src.p, "src.ppm");
    Record few;
    FillPattern(few.p, 150, 9, 8);
    std::string fewPpm = WritePpm(few.p, "few.ppm");
    // `ref`: compare with the source pixels, or (for thresholded pictures) with ImageMagick's
    // own decoding; ImageMagick cannot read back some of its files (palette, alpha).
    struct Case {
        const char* opts;
        std::string in;
        const INFOSTR* ref;
        std::uint32_t bits;
        int tol;
    } cases[] = {{"-compress rle", ppm, src.p, 24, 0},
                 {"-compress none", ppm, src.p, 24, 0},
                 {"-alpha set -channel A -evaluate set 50% +channel -compress rle", ppm, src.p, 32, 0},
                 {"-colorspace gray -compress rle", ppm, nullptr, 8, 0},
                 {"-colorspace gray -compress none", ppm, nullptr, 8, 0},
                 {"-type palette -compress rle", fewPpm, few.p, 8, 0},
                 {"-monochrome -compress none", ppm, nullptr, 8, 0},
                 {"-monochrome -compress rle", ppm, nullptr, 8, 0},
                 {"-depth 16 -compress none", ppm, src.p, 24, 0},
                 {"-depth 16 -compress rle", ppm, src.p, 24, 0},
                 {"-colorspace cmyk -compress rle", ppm, src.p, 24, 2}};
    int i = 0;
    for (const Case& c : cases) {
        std::string out = TempFile("im" + std::to_string(i++) + ".psd");
        ASSERT_EQ(Shell("convert '" + c.in + "' " + c.opts + " '" + out + "'"), 0) << c.opts;
        SCOPED_TRACE(c.opts);
        Record ours;
        ASSERT_EQ(psd_load_image(out.c_str(), ours.p), ER_SUCCESS);
        EXPECT_EQ(ours->bitcount, c.bits);
        if (c.ref)
            ExpectSamePixels(c.ref, ours.p, c.tol, false);
        else
            ExpectWeReadPeer(psd_load_image, out, c.tol);
        if (c.bits == 32) {
            EXPECT_EQ(PixelOf(ours.p, 3, 2).a, 128);
        }
    }
}

// Bitmap mode (no peer here writes it): 9 x 1, one bit per pixel, a set bit black, raw rows.
TEST(Psd, HandMadeBitmapMode) {
    Bytes f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0,    0,
               9,   0,   1,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x80};
    Record r;
    ASSERT_EQ(LoadBytes(psd_load_image, f, "bitmap.psd", r), ER_SUCCESS);
    ASSERT_EQ(r->bitcount, 1u);
    const int expected[9] = {0, 255, 0, 255, 255, 255, 255, 255, 0};
    for (std::uint32_t x = 0; x < 9; ++x)
        EXPECT_EQ(PixelOf(r.p, x, 0).r, expected[x]) << x;
}

// A 2 x 1 RGB file by hand: header, three empty sections, PackBits rows.
Bytes HandMade() {
    Bytes f = {'8',  'B',  'P',  'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0,
               0,    0,    1,    0,   0, 0, 2, 0, 8, 0, 3, 0, 0, 0, 0, // colour mode data
               0,    0,    0,    0,                                    // image resources
               0,    0,    0,    0,                                    // layers and masks
               0,    1,                                                // PackBits
               0,    2,    0,    3,   0, 2,                            // row lengths: red, green, blue
               0xFF, 0x11,                                             // red: two of 0x11
               0x01, 0x22, 0x33,                                       // green: two literals
               0xFF, 0x44};                                            // blue: two of 0x44
    return f;
}

TEST(Psd, HandMadePackBitsFile) {
    Record r;
    ASSERT_EQ(LoadBytes(psd_load_image, HandMade(), "hand.psd", r), ER_SUCCESS);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{0x11, 0x22, 0x44}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{0x11, 0x33, 0x44}));
}

TEST(Psd, DamagedFilesAreRefused) {
    ExpectPrefixesRefused(psd_load_image, HandMade(), "prefix.psd");
    Record src;
    FillPattern(src.p, 20, 4, 24);
    std::string ppm = WritePpm(src.p, "dmg.ppm");
    std::string im = TempFile("dmg.psd");
    ASSERT_EQ(Shell("convert '" + ppm + "' -compress rle '" + im + "'"), 0);
    ExpectPrefixesRefused(psd_load_image, ReadBytes(im), "prefix_im.psd", 3);
    struct Patch {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    } patches[] = {{"run past the row", 46, 0xFE},
                   {"literal past the row", 48, 0x05},
                   {"row length past the end", 41, 0x7F},
                   {"huge width", 18, 0x7F},
                   {"huge height", 14, 0x01},
                   {"no channels", 13, 0},
                   {"mode Lab", 25, 9},
                   {"depth 32", 23, 32},
                   {"compression 2", 39, 2},
                   {"resources past the end", 30, 0x7F},
                   {"version 3", 5, 3}};
    for (const Patch& p : patches) {
        Bytes b = HandMade();
        b[p.offset] = p.value;
        Record r;
        EXPECT_NE(LoadBytes(psd_load_image, b, "patched.psd", r), ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
}

} // namespace
