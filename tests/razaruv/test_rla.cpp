// Wavefront RLA: 24-bit round trip, a hand-made file with a matte channel, damaged offsets,
// lengths and runs. This machine's ImageMagick lists the format but reads none of the files
// tried, hand-made ones included, so there is no peer.
#include "codec2_test.h"

using namespace codec2;

namespace {

TEST(Rla, RoundTrip) {
    for (std::uint32_t bits : {24u, 8u, 32u}) {
        Record src;
        FillPattern(src.p, 300, 6, bits, false, true);
        std::string name = "rt" + std::to_string(bits) + ".rla";
        ExpectRoundTrip(rla_save_image, rla_load_image, src.p, name, 0, false);
    }
}

// A 2 x 1 RLA with red, green, blue and one matte channel.
Bytes HandMade() {
    Bytes f(740, 0);
    auto be16 = [&](std::size_t at, std::uint16_t v) {
        f[at] = std::uint8_t(v >> 8), f[at + 1] = std::uint8_t(v);
    };
    be16(2, 1), be16(10, 1); // window and active window: right = 1, top = 0
    be16(20, 3), be16(22, 1), be16(26, 0xFFFE), be16(658, 8);
    f.insert(f.end(), {0, 0, 0x02, 0xE8}); // the only scanline starts at 744
    Bytes line = {0, 2, 0x01, 0x80,        // red: run of two 0x80
                  0, 3, 0xFE, 0x10, 0x20,  // green: two literals
                  0, 2, 0x01, 0x30,        // blue: run of two
                  0, 2, 0x01, 0xFF};       // matte: opaque
    f.insert(f.end(), line.begin(), line.end());
    return f;
}

TEST(Rla, HandMadeFileWithMatte) {
    Record r;
    ASSERT_EQ(LoadBytes(rla_load_image, HandMade(), "hand.rla", r), ER_SUCCESS);
    ASSERT_EQ(r->bitcount, 32u);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{0x80, 0x10, 0x30, 0xFF}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{0x80, 0x20, 0x30, 0xFF}));
}

TEST(Rla, DamagedFilesAreRefused) {
    ExpectPrefixesRefused(rla_load_image, HandMade(), "prefix.rla");
    struct Patch {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    } patches[] = {{"offset past the end", 740, 0x7F},
                   {"run past the row", 746, 0x05},
                   {"literals past the row", 750, 0xF0},
                   {"length past the end", 744, 0x40},
                   {"huge width", 10, 0x7F},
                   {"right left of left", 8, 0x7F},
                   {"five channels", 21, 5},
                   {"16-bit channels", 659, 16}};
    for (const Patch& p : patches) {
        Bytes b = HandMade();
        b[p.offset] = p.value;
        Record r;
        EXPECT_NE(LoadBytes(rla_load_image, b, "patched.rla", r), ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
}

} // namespace
