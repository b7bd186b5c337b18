// Utah RLE: round trips at 8 and 24 bits, files from pnmtorle read by us, our files read by
// rletopnm and ImageMagick, a hand-made file using every opcode, damaged files.
#include "codec2_test.h"

using namespace codec2;

namespace {

class RleDepth : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RleDepth, RoundTripAndPeersReadOurs) {
    const std::uint32_t bits = GetParam();
    Record src;
    FillPattern(src.p, 301, 6, bits);
    std::string name = "rt" + std::to_string(bits) + ".rle";
    ExpectRoundTrip(rle_save_image, rle_load_image, src.p, name);
    ExpectPeerReads(rle_save_image, src.p, "np" + name, "rletopnm");
    // ImageMagick refuses one-channel files with a colour map ("unable to read image data")
    // that rletopnm reads, so it judges the 24-bit files only.
    if (bits == 24) ExpectPeerReads(rle_save_image, src.p, "im" + name, "");
}

INSTANTIATE_TEST_SUITE_P(Bits, RleDepth, ::testing::Values(8u, 24u));

TEST(Rle, ReadsFilesFromPnmtorle) {
    Record src;
    FillPattern(src.p, 40, 9, 24);
    std::string ppm = WritePpm(src.p, "src.ppm");
    for (const char* cmd : {"pnmtorle", "pnmtorle -alpha", "ppmtopgm | pnmtorle"}) {
        std::string out = TempFile("peer.rle");
        ASSERT_TRUE(Pipe(cmd, ppm, out)) << cmd;
        SCOPED_TRACE(cmd);
        ExpectWeReadPeer(rle_load_image, out, 0, "rletopnm");
    }
}

// 3 x 2, one channel, background 0x55: header, background byte, then opcodes.
const Bytes kHand = {0x52, 0xCC, 0,    0, 0, 0, 3, 0, 2, 0, 0x00, 1, 8, 0, 0,
                     0x55,                // background
                     3,    1,             // skip one pixel
                     6,    1,    0x20, 0, // run of two 0x20 (bottom row, x = 1 and 2)
                     1,    1,             // next line (the top row)
                     2,    0,             // channel 0 again, x back to 0
                     5,    0,    0x99, 0, // one byte of data, padded
                     7,    0};            // end

TEST(Rle, HandMadeOpcodes) {
    Record r;
    ASSERT_EQ(LoadBytes(rle_load_image, kHand, "hand.rle", r), ER_SUCCESS);
    ASSERT_EQ(r->bitcount, 8u);
    EXPECT_EQ(PixelOf(r.p, 0, 1), (Colour{0x55, 0x55, 0x55}));
    EXPECT_EQ(PixelOf(r.p, 1, 1), (Colour{0x20, 0x20, 0x20}));
    EXPECT_EQ(PixelOf(r.p, 2, 1), (Colour{0x20, 0x20, 0x20}));
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{0x99, 0x99, 0x99}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{0x55, 0x55, 0x55}));
}

TEST(Rle, DamagedFilesAreRefused) {
    ExpectPrefixesRefused(rle_load_image, kHand, "prefix.rle");
    Record src;
    FillPattern(src.p, 7, 3, 8);
    std::string path = TempFile("trunc.rle");
    SAVESTR params{};
    ASSERT_EQ(rle_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    ExpectPrefixesRefused(rle_load_image, ReadBytes(path), "prefix8.rle", 3);
    struct Patch {
        const char* name;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    } patches[] = {{"huge width", 7, {0xFF}},
                   {"pixel bits 16", 12, {16}},
                   {"two channels", 11, {2}},
                   {"unknown opcode", 16, {9}},
                   {"byte data past the end", 26, {5, 200}}};
    for (const Patch& p : patches) {
        Bytes b = kHand;
        std::copy(p.bytes.begin(), p.bytes.end(), b.begin() + std::ptrdiff_t(p.offset));
        Record r;
        EXPECT_NE(LoadBytes(rle_load_image, b, "patched.rle", r), ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
}

TEST(Rle, RunsSkipsAndLinesPastThePictureAreClipped) {
    const Bytes f = {0x52,     0xCC, 0,    0,    0,    0, 3,    0, 2,
                     0,        0x00, 1,    8,    0,    0, 0x55, 3, 1, // skip one pixel
                     6 | 0x40, 0,    0xFF, 0xFF, 0x20, 0,             // a run of 65536 from x = 1
                     1,        200,                                   // far above the picture
                     5,        0,    0x99, 0,                         // data nowhere inside
                     3 | 0x40, 0,    0xFF, 0x7F,                      // skip far right
                     7,        0};
    Record r;
    ASSERT_EQ(LoadBytes(rle_load_image, f, "clipped.rle", r), ER_SUCCESS);
    EXPECT_EQ(PixelOf(r.p, 0, 1), (Colour{0x55, 0x55, 0x55}));
    EXPECT_EQ(PixelOf(r.p, 2, 1), (Colour{0x20, 0x20, 0x20}));
    for (std::uint32_t x = 0; x < 3; ++x)
        EXPECT_EQ(PixelOf(r.p, x, 0), (Colour{0x55, 0x55, 0x55})) << x;
}

} // namespace
