// SoftImage PIC: 24-bit round trip (mixed run-length coding both ways), a hand-made file with two
// packets (pure runs for RGB, uncompressed alpha) and damaged files. No peer here reads or
// writes the format.
#include "codec2_test.h"

using namespace codec2;

namespace {

TEST(Pics, RoundTrip) {
    for (std::uint32_t bits : {24u, 8u}) {
        Record src;
        FillPattern(src.p, 400, 7, bits); // long runs take the 16-bit count form
        ExpectRoundTrip(pics_save_image, pics_load_image, src.p, "rt" + std::to_string(bits) + ".pic");
    }
}

// A 3 x 1 picture: header, then packets (chained, size, type, channels), then the scanline.
Bytes HandMade() {
    Bytes f = {0x53, 0x80, 0xF6, 0x34, 0x40, 0x6D, 0xC2, 0x8F};
    f.resize(88, 0);
    Bytes rest = {'P',  'I',  'C', 'T',  0, 3, 0, 1, 0x3F, 0x80,
                  0,    0,    0,   3,    0, 0, 1, 8, 1,    0xE0, // chained: pure runs of red, green, blue
                  0,    8,    0,   0x10,                         // last: uncompressed alpha
                  2,    10,   20,  30,                           // two pixels of (10, 20, 30)
                  1,    40,   50,  60,                           // one pixel of (40, 50, 60)
                  0x11, 0x22, 0x33};                             // alpha of each pixel
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

TEST(Pics, HandMadePacketsAndAlpha) {
    Record r;
    ASSERT_EQ(LoadBytes(pics_load_image, HandMade(), "hand.pic", r), ER_SUCCESS);
    ASSERT_EQ(r->bitcount, 32u);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{10, 20, 30, 0x11}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{10, 20, 30, 0x22}));
    EXPECT_EQ(PixelOf(r.p, 2, 0), (Colour{40, 50, 60, 0x33}));
}

TEST(Pics, DamagedFilesAreRefused) {
    ExpectPrefixesRefused(pics_load_image, HandMade(), "prefix.pic");
    Record src;
    FillPattern(src.p, 9, 3, 24);
    std::string path = TempFile("trunc.pic");
    SAVESTR params{};
    ASSERT_EQ(pics_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    ExpectPrefixesRefused(pics_load_image, ReadBytes(path), "prefix2.pic");
    struct Patch {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    } patches[] = {{"run past the row", 112, 4}, {"zero run", 112, 0},     {"coding type 3", 106, 3},
                   {"channel size 16", 105, 16}, {"no channels", 107, 0},  {"huge width", 92, 0xFF},
                   {"not PICT", 88, 'X'},        {"endless chain", 108, 1}};
    for (const Patch& p : patches) {
        Bytes b = HandMade();
        b[p.offset] = p.value;
        Record r;
        EXPECT_NE(LoadBytes(pics_load_image, b, "patched.pic", r), ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
}

} // namespace
