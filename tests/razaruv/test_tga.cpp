// TGA: round trips at 8, 16, 24 and 32 bits, files from ppmtotga and ImageMagick (plain and
// run-length coded, both origins), our files read by tgatoppm and ImageMagick, damaged files.
#include "codec2_test.h"

using namespace codec2;

namespace {

class TgaDepth : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(TgaDepth, RoundTripAndPeersReadOurs) {
    const std::uint32_t bits = GetParam();
    Record src;
    FillPattern(src.p, 27, 11, bits, false, true);
    std::string name = "rt" + std::to_string(bits) + ".tga";
    ExpectRoundTrip(tga_save_image, tga_load_image, src.p, name);
    // ImageMagick keeps a TGA's rows in file order unless told to orient them.
    // Five-bit channels widen by rounding in the peers, by bit copying in ours.
    const int tol = bits == 16 ? 1 : 0;
    ExpectPeerReads(tga_save_image, src.p, "im" + name, "convert tga:- -auto-orient -depth 8 ppm:-", tol);
    ExpectPeerReads(tga_save_image, src.p, "np" + name, "tgatoppm", tol);
}

TEST_P(TgaDepth, TruncatedFilesAreRefused) {
    Record src;
    FillPattern(src.p, 7, 3, GetParam());
    std::string path = TempFile("trunc.tga");
    SAVESTR params{};
    ASSERT_EQ(tga_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    ExpectPrefixesRefused(tga_load_image, ReadBytes(path), "prefix.tga");
}

INSTANTIATE_TEST_SUITE_P(Bits, TgaDepth, ::testing::Values(8u, 16u, 24u, 32u));

TEST(Tga, AlphaSurvivesTheRoundTrip) {
    Record src;
    FillPattern(src.p, 9, 5, 32);
    ExpectRoundTrip(tga_save_image, tga_load_image, src.p, "alpha.tga");
}

TEST(Tga, ThirtyTwoBitsWithoutAlphaBitsAreOpaque) {
    // 1 x 1 true colour at 32 bits, top-left origin; the fourth byte is 0.
    Bytes f = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x20, 1, 2, 3, 0};
    for (std::uint8_t alphaBits : {0, 8}) {
        f[17] = std::uint8_t(0x20 | alphaBits);
        Record r;
        ASSERT_EQ(LoadBytes(tga_load_image, f, "a" + std::to_string(alphaBits) + ".tga", r), ER_SUCCESS);
        EXPECT_EQ(r.p->a_mask, alphaBits ? 0xFF000000u : 0u) << "alpha bits " << int(alphaBits);
    }
}

TEST(Tga, ReadsFilesFromPeers) {
    Record src;
    FillPattern(src.p, 33, 12, 24);
    std::string ppm = WritePpm(src.p, "src.ppm");
    Record few;
    FillPattern(few.p, 33, 12, 4);
    std::string fewPpm = WritePpm(few.p, "few.ppm");
    struct Peer {
        const char* cmd;
        std::string input;
    } peers[] = {{"ppmtotga -rgb -norle", ppm},
                 {"ppmtotga -rgb", ppm},
                 {"ppmtotga -cmap", fewPpm},
                 {"ppmtotga -cmap -norle", fewPpm},
                 {"ppmtotga -mono", ppm},
                 {"convert - tga:-", ppm},
                 {"convert - -compress rle tga:-", ppm},
                 {"convert - -orient TopLeft tga:-", ppm},
                 {"convert - -type palette tga:-", fewPpm},
                 {"convert - -type grayscale -compress rle tga:-", ppm}};
    int i = 0;
    for (const Peer& p : peers) {
        std::string out = TempFile("peer" + std::to_string(i++) + ".tga");
        ASSERT_TRUE(Pipe(p.cmd, p.input, out)) << p.cmd;
        SCOPED_TRACE(p.cmd);
        ExpectWeReadPeer(tga_load_image, out, 0, "tgatoppm");
    }
}

TEST(Tga, HandMadeRunsCrossRowsAndOriginsFlip) {
    // 3 x 2 true colour, run-length coded, top-left origin (descriptor bit 5), 24 bits.
    Bytes f = {0,    0, 10, 0, 0, 0,  0,    0,    0, 0, 0,
               0,    3, 0,  2, 0, 24, 0x20, 0x83, 1, 2, 3, // four copies of (r3 g2 b1): runs on into row two
               0x01, 9, 8,  7, 6, 5,  4};                  // two literal pixels
    Record r;
    ASSERT_EQ(LoadBytes(tga_load_image, f, "hand.tga", r), ER_SUCCESS);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{3, 2, 1}));
    EXPECT_EQ(PixelOf(r.p, 0, 1), (Colour{3, 2, 1}));
    EXPECT_EQ(PixelOf(r.p, 1, 1), (Colour{7, 8, 9}));
    EXPECT_EQ(PixelOf(r.p, 2, 1), (Colour{4, 5, 6}));
    // The same with a bottom-left origin puts the first row at the bottom.
    f[17] = 0;
    Record b;
    ASSERT_EQ(LoadBytes(tga_load_image, f, "hand_bottom.tga", b), ER_SUCCESS);
    EXPECT_EQ(PixelOf(b.p, 1, 0), (Colour{7, 8, 9}));
    // A run longer than the image is cut at the image's end; one more pixel of data is missing.
    Bytes over = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20, 0xFF, 1, 2, 3};
    Record o;
    EXPECT_EQ(LoadBytes(tga_load_image, over, "over.tga", o), ER_SUCCESS);
    Bytes shortLiteral = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20, 0x7F, 1, 2, 3};
    Record s;
    EXPECT_EQ(LoadBytes(tga_load_image, shortLiteral, "short.tga", s), ER_BADIMAGE);
}

TEST(Tga, DamagedHeadersAreRefused) {
    Bytes base = {0, 0,  2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,  0,  2,
                  0, 24, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Record ok;
    ASSERT_EQ(LoadBytes(tga_load_image, base, "base.tga", ok), ER_SUCCESS);
    struct Patch {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    } patches[] = {{"huge width", 13, 0xFF},  {"zero height", 14, 0},
                   {"depth 7", 16, 7},        {"image type 4", 2, 4},
                   {"map type 2", 1, 2},      {"map without entries size", 1, 1},
                   {"long id field", 0, 200}, {"colour map type 1 at 24", 2, 1}};
    for (const Patch& p : patches) {
        Bytes b = base;
        b[p.offset] = p.value;
        if (std::string(p.name) == "zero height") b[15] = 0;
        Record r;
        EXPECT_NE(LoadBytes(tga_load_image, b, "patched.tga", r), ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
}

} // namespace
