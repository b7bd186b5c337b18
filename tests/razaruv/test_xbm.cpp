// XBM: 1-bit round trip, files from pbmtoxbm (X11 and X10) and ImageMagick, our files read by
// xbmtopbm and ImageMagick, damaged text.
#include "codec2_test.h"

using namespace codec2;

namespace {

// Widths 1, 8 and 21 give a row shorter than a byte, a row of exactly one byte, and one that ends
// partway into its third byte.
TEST(Xbm, RoundTripAndPeersReadOurs) {
    for (std::uint32_t w : {1u, 8u, 21u}) {
        Record src;
        FillPattern(src.p, w, 7, 1);
        std::string name = "rt" + std::to_string(w) + ".xbm";
        ExpectRoundTrip(xbm_save_image, xbm_load_image, src.p, name);
        ExpectPeerReads(xbm_save_image, src.p, "im" + name, "");
        // The Netpbm reader yields a bitmap, and ppmtoppm turns it into colour PPM for the pixel
        // comparison.
        ExpectPeerReads(xbm_save_image, src.p, "np" + name, "xbmtopbm | ppmtoppm");
    }
}

TEST(Xbm, ReadsFilesFromPeers) {
    Record src;
    FillPattern(src.p, 27, 9, 1);
    std::string ppm = WritePpm(src.p, "src.ppm");
    // The pattern passes through grey and a threshold to become a bitmap; -x10 selects the older
    // X10 layout of 16-bit words.
    const char* cmds[] = {"ppmtopgm | pgmtopbm -threshold | pbmtoxbm",
                          "ppmtopgm | pgmtopbm -threshold | pbmtoxbm -x10", "convert - xbm:-"};
    int i = 0;
    for (const char* cmd : cmds) {
        std::string out = TempFile("peer" + std::to_string(i++) + ".xbm");
        ASSERT_TRUE(Pipe(cmd, ppm, out)) << cmd;
        SCOPED_TRACE(cmd);
        ExpectWeReadPeer(xbm_load_image, out, 0, "xbmtopbm | ppmtoppm");
        // Beyond agreeing with xbmtopbm, our reading must equal the source pattern, so the trip
        // through grey and threshold must leave every pixel as it was.
        Record ours;
        ASSERT_EQ(xbm_load_image(out.c_str(), ours.p), ER_SUCCESS);
        ExpectSamePixels(src.p, ours.p);
    }
}

// XBM stores each row least significant bit first. 0x05 sets bits 0 and 2, so the top row is
// black, white, black; 0x02 sets only bit 1 of the second row. The hot spot lines must be accepted
// without disturbing the pixels.
TEST(Xbm, HandWrittenFileWithHotSpot) {
    std::string t = "#define a_width 3\n#define a_height 2\n#define a_x_hot 1\n#define a_y_hot 1\n"
                    "static char a_bits[] = {\n 0x05, 0x02 };\n";
    Record r;
    ASSERT_EQ(LoadBytes(xbm_load_image, Bytes(t.begin(), t.end()), "hand.xbm", r), ER_SUCCESS);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{0, 0, 0}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{255, 255, 255}));
    EXPECT_EQ(PixelOf(r.p, 2, 0), (Colour{0, 0, 0}));
    EXPECT_EQ(PixelOf(r.p, 1, 1), (Colour{0, 0, 0}));
}

TEST(Xbm, DamagedFilesAreRefused) {
    Record src;
    FillPattern(src.p, 13, 5, 1);
    std::string path = TempFile("trunc.xbm");
    SAVESTR params{};
    ASSERT_EQ(xbm_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    Bytes whole = ReadBytes(path);
    whole.resize(whole.size() - 2); // keep "}" last: the ";\n" after it is not needed
    ExpectPrefixesRefused(xbm_load_image, whole, "prefix.xbm");
    // Each text breaks one thing: a width of 40000, a height of 99999999, one byte where an 8 x 2
    // picture needs two, a value that is not hex, a value wider than a byte, a missing height, and
    // no XBM at all.
    const char* bad[] = {
        "#define a_width 40000\n#define a_height 1\nstatic char a_bits[] = { 0x00 };",
        "#define a_width 2\n#define a_height 99999999\nstatic char a_bits[] = { 0x00 };",
        "#define a_width 8\n#define a_height 2\nstatic char a_bits[] = { 0x00 };",
        "#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { zz };",
        "#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x1FFFF };",
        "#define a_width 8\nstatic char a_bits[] = { 0x00 };",
        "hello",
    };
    for (const char* s : bad) {
        Record r;
        EXPECT_NE(LoadBytes(xbm_load_image, Bytes(s, s + std::strlen(s)), "bad.xbm", r), ER_SUCCESS) << s;
        // A refused file must also leave no pixel buffer behind.
        EXPECT_EQ(r->p_bit_data, nullptr) << s;
    }
}

} // namespace
