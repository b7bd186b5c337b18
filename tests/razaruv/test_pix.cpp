// Alias PIX: 24-bit round trip, a hand-made 8-bit matte file, runs past the row and truncated
// files. This machine's ImageMagick lists the format but reads no file of it (not even a
// two-pixel one built by hand), so there is no peer.
#include "codec2_test.h"

using namespace codec2;

namespace {

TEST(Pix, RoundTrip) {
    for (std::uint32_t bits : {24u, 8u, 1u}) {
        Record src;
        FillPattern(src.p, 300, 5, bits); // wider than one run of 255
        std::string name = "rt" + std::to_string(bits) + ".pix";
        ExpectRoundTrip(pix_save_image, pix_load_image, src.p, name);
    }
}

// A 24-bit file by hand: 2 x 1, one run of two (blue, green, red) pixels.
TEST(Pix, HandMadeTrueColourFile) {
    const Bytes f = {0, 2, 0, 1, 0, 0, 0, 0, 0, 24, 2, 0x30, 0x20, 0x10};
    Record r;
    ASSERT_EQ(LoadBytes(pix_load_image, f, "rgb.pix", r), ER_SUCCESS);
    ASSERT_EQ(r->bitcount, 24u);
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{0x10, 0x20, 0x30}));
}

// 3 x 2, 8 bits: header (width, height, x and y offset, depth), then (count, value) runs.
const Bytes kMatte = {0, 3,   0, 2, 0, 0, 0, 1, 0, 8, 2, 0x40, 1, 0xFF, // top row: two of 0x40, one of 0xFF
                      3, 0x10};                                         // bottom row: three of 0x10

TEST(Pix, HandMadeMatteFile) {
    Record r;
    ASSERT_EQ(LoadBytes(pix_load_image, kMatte, "matte.pix", r), ER_SUCCESS);
    ASSERT_EQ(r->bitcount, 8u);
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{0x40, 0x40, 0x40}));
    EXPECT_EQ(PixelOf(r.p, 2, 0), (Colour{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(PixelOf(r.p, 2, 1), (Colour{0x10, 0x10, 0x10}));
}

TEST(Pix, DamagedFilesAreRefused) {
    ExpectPrefixesRefused(pix_load_image, kMatte, "prefix.pix");
    Record src;
    FillPattern(src.p, 6, 3, 24);
    std::string path = TempFile("trunc.pix");
    SAVESTR params{};
    ASSERT_EQ(pix_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    ExpectPrefixesRefused(pix_load_image, ReadBytes(path), "prefix24.pix");
    struct Patch {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    } patches[] = {{"run past the row", 10, 4},
                   {"zero run", 10, 0},
                   {"huge width", 0, 0xFF},
                   {"zero height", 3, 0},
                   {"depth 16", 9, 16}};
    for (const Patch& p : patches) {
        Bytes b = kMatte;
        b[p.offset] = p.value;
        Record r;
        EXPECT_NE(LoadBytes(pix_load_image, b, "patched.pix", r), ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
}

} // namespace
