// PBM/PGM/PPM: round trips at 1, 8 and 24 bits in both stored types, files from netpbm and
// ImageMagick, and damaged headers and rasters.
#include "codec2_test.h"

using namespace codec2;

namespace {

// `bits` and `grey` go to `FillPattern`. `storedType` goes to the saver, where 0 means text and 1
// means binary.
struct Case {
    const char* name;
    std::uint32_t bits;
    bool grey;
    int storedType;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << "PNM " << c.name;
}

class PnmRoundTrip : public ::testing::TestWithParam<Case> {};

// Each case saves the pattern and loads it back, and the file is named after the case.
TEST_P(PnmRoundTrip, PixelsSurvive) {
    const Case& c = GetParam();
    Record src;
    FillPattern(src.p, 37, 11, c.bits, c.grey);
    ExpectRoundTrip(pnm_save_image, pnm_load_image, src.p, std::string(c.name) + ".pnm", c.storedType);
}

INSTANTIATE_TEST_SUITE_P(Depths, PnmRoundTrip,
                         ::testing::Values(Case{"bits1_text", 1, true, 0}, Case{"bits1_binary", 1, true, 1},
                                           Case{"grey8_text", 8, true, 0}, Case{"grey8_binary", 8, true, 1},
                                           Case{"colour8_binary", 8, false, 1},
                                           Case{"rgb24_text", 24, false, 0},
                                           Case{"rgb24_binary", 24, false, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

// A zeroed SAVESTR leaves para_value[0] at 0, which gives text. The second magic byte tells the
// stored types apart: '3' is plain PPM, '6' is raw PPM, and a 1-bit picture saved as text gives
// '1'.
TEST(Pnm, StoredTypeChoosesTextOrBinary) {
    Record src;
    FillPattern(src.p, 4, 2, 24);
    SAVESTR text{}, binary{};
    binary.para_value[0] = 1;
    std::string a = TempFile("t.ppm"), b = TempFile("b.ppm");
    ASSERT_EQ(pnm_save_image(a.c_str(), src.p, &text), ER_SUCCESS);
    ASSERT_EQ(pnm_save_image(b.c_str(), src.p, &binary), ER_SUCCESS);
    EXPECT_EQ(ReadBytes(a)[1], '3');
    EXPECT_EQ(ReadBytes(b)[1], '6');
    Record mono;
    FillPattern(mono.p, 4, 2, 1);
    ASSERT_EQ(pnm_save_image(a.c_str(), mono.p, &text), ER_SUCCESS);
    EXPECT_EQ(ReadBytes(a)[1], '1');
}

TEST(Pnm, HandWrittenTextFilesWithComments) {
    // P1 digits need no separators; a comment may sit anywhere in the header.
    Record r;
    ASSERT_EQ(LoadBytes(pnm_load_image,
                        Bytes{'P', '1', '\n', '#', ' ', 'c', '\n', '3', ' ', '2', '\n', '1', '0', '1', '\n',
                              '0', '1', '0', '\n'},
                        "p1.pbm", r),
              ER_SUCCESS);
    // The rows are "101" and "010". In PBM a 1 is black, so (0, 0) is black, (1, 0) white and (1,
    // 1) black.
    ASSERT_EQ(r->bitcount, 1u);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{0, 0, 0}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{255, 255, 255}));
    EXPECT_EQ(PixelOf(r.p, 1, 1), (Colour{0, 0, 0}));
    // P2 with maxval 15 scales to 0..255.
    Record g;
    // Samples are scaled by 255 / maxval, so 0 stays 0 and 15 becomes 255.
    std::string p2 = "P2 2 1 15 0 15\n";
    ASSERT_EQ(LoadBytes(pnm_load_image, Bytes(p2.begin(), p2.end()), "p2.pgm", g), ER_SUCCESS);
    EXPECT_EQ(PixelOf(g.p, 0, 0), (Colour{0, 0, 0}));
    EXPECT_EQ(PixelOf(g.p, 1, 0), (Colour{255, 255, 255}));
}

// With maxval 65535 each sample is two big-endian bytes. Only the high byte is kept: 0xFFFF gives
// 255, 0x8000 gives 128, and 0x0000 gives 0.
TEST(Pnm, SixteenBitSamplesUseTheHighByte) {
    Bytes f = {'P', '6', ' ',  '1',  ' ',  '1',  ' ',  '6',  '5', '5',
               '3', '5', '\n', 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};
    Record r;
    ASSERT_EQ(LoadBytes(pnm_load_image, f, "p6_16.ppm", r), ER_SUCCESS);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{255, 128, 0}));
}

// A 23 x 9 pattern is saved as P6 and then converted by netpbm and ImageMagick into plain, grey,
// 16-bit and bitmap files. Our loading of each output must match ImageMagick's decoding of it to
// within 1 per channel.
TEST(Pnm, FilesFromPeersReadAsTheyDecode) {
    Record src;
    FillPattern(src.p, 23, 9, 24);
    SAVESTR binary{};
    binary.para_value[0] = 1;
    std::string base = TempFile("peer_src.ppm");
    ASSERT_EQ(pnm_save_image(base.c_str(), src.p, &binary), ER_SUCCESS);
    Picture ref;
    // This first checks that our own binary file parses as a PPM.
    ASSERT_TRUE(ParsePpm(ReadBytes(base), ref));
    struct Peer {
        const char* cmd;
        const char* out;
    } peers[] = {{"pnmtoplainpnm", "plain.ppm"},
                 {"ppmtopgm", "grey.pgm"},
                 {"convert - -depth 16 ppm:-", "deep.ppm"},
                 {"convert - -compress none pgm:-", "plaingrey.pgm"},
                 {"convert - -threshold 50% pbm:-", "mono.pbm"},
                 {"convert - -threshold 50% -compress none pbm:-", "plainmono.pbm"}};
    for (const Peer& p : peers) {
        std::string out = TempFile(p.out);
        // The paths are single-quoted so the shell takes each one as one word.
        ASSERT_EQ(Shell(std::string(p.cmd) + " < '" + base + "' > '" + out + "'"), 0) << p.cmd;
        Record ours;
        ASSERT_EQ(pnm_load_image(out.c_str(), ours.p), ER_SUCCESS) << p.cmd;
        Picture peer;
        ASSERT_TRUE(ConvertToPicture(out, peer)) << p.cmd;
        ExpectMatchesPicture(ours.p, peer, 1);
    }
}

// Each depth is saved in both stored types, normalised to a PPM by ppmtoppm, and must match the
// source pixels exactly. The 8-bit pattern is grey.
TEST(Pnm, PeersReadWhatWeWrite) {
    for (std::uint32_t bits : {1u, 8u, 24u})
        for (int type : {0, 1}) {
            Record src;
            FillPattern(src.p, 19, 7, bits, bits == 8);
            SAVESTR params{};
            params.para_value[0] = type;
            std::string path = TempFile("ours" + std::to_string(bits) + "_" + std::to_string(type) + ".pnm");
            ASSERT_EQ(pnm_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
            std::string out = path + ".netpbm.ppm";
            ASSERT_EQ(Shell("ppmtoppm < '" + path + "' > '" + out + "'"), 0);
            Picture peer;
            ASSERT_TRUE(ParsePpm(ReadBytes(out), peer)) << bits << " " << type;
            ExpectMatchesPicture(src.p, peer);
        }
}

TEST(Pnm, DamagedFilesAreRefused) {
    Record src;
    FillPattern(src.p, 5, 3, 24);
    for (int type : {0, 1}) {
        SAVESTR params{};
        params.para_value[0] = type;
        std::string path = TempFile("trunc.ppm");
        ASSERT_EQ(pnm_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
        Bytes whole = ReadBytes(path);
        // A text file cut inside its last number still reads as a shorter number, so the
        // prefixes checked are those that lack the last sample altogether.
        if (type == 0) {
            // The trailing whitespace and the last number are stripped, and one separator is put
            // back. For example, "... 12 34\n" becomes "... 12 ", so every prefix lacks the last
            // sample.
            while (std::isspace(whole.back()))
                whole.pop_back();
            while (std::isdigit(whole.back()))
                whole.pop_back();
            whole.push_back(' ');
        }
        ExpectPrefixesRefused(pnm_load_image, whole, "trunc_prefix.ppm");
    }
    // The cases include maxval 0 and maxval above 65535, a P3 raster with two of its three
    // samples, a P1 bit of 2, a width too large for 32 bits, and the unknown magic values P7 and
    // Q6.
    const char* bad[] = {"P6 40000 1 255\n",       "P6 30000 30000 255\n", "P5 2 2 0\n\x01\x02\x03\x04",
                         "P5 2 2 70000\n",         "P3 1 1 255 1 2\n",     "P1 2 1 1 2\n",
                         "P6 99999999999 1 255\n", "P7 1 1 255\n\x01",     "Q6 1 1 255\n\x01\x02\x03"};
    for (const char* s : bad) {
        Record r;
        EXPECT_NE(LoadBytes(pnm_load_image, Bytes(s, s + std::strlen(s)), "bad.ppm", r), ER_SUCCESS) << s;
        // A refused file must leave no pixel buffer in the record.
        EXPECT_EQ(r->p_bit_data, nullptr) << s;
    }
}

} // namespace
