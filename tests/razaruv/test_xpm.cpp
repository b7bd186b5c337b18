// XPM: round trips at 1, 4 and 8 bits (with a transparent entry), files from ppmtoxpm and
// ImageMagick with one and two characters per pixel, our files read by xpmtoppm and ImageMagick,
// colour spellings, damaged text.
#include "codec2_test.h"

using namespace codec2;

namespace {

class XpmDepth : public ::testing::TestWithParam<std::uint32_t> {};

// For each depth, a 23 x 9 pattern goes through our round trip and is then read by ImageMagick and
// by xpmtoppm.
TEST_P(XpmDepth, RoundTripAndPeersReadOurs) {
    const std::uint32_t bits = GetParam();
    Record src;
    FillPattern(src.p, 23, 9, bits);
    std::string name = "rt" + std::to_string(bits) + ".xpm";
    ExpectRoundTrip(xpm_save_image, xpm_load_image, src.p, name);
    ExpectPeerReads(xpm_save_image, src.p, "im" + name, "");
    ExpectPeerReads(xpm_save_image, src.p, "np" + name, "xpmtoppm");
}

INSTANTIATE_TEST_SUITE_P(Bits, XpmDepth, ::testing::Values(1u, 4u, 8u));

TEST(Xpm, TransparentColourSurvives) {
    Record src;
    FillPattern(src.p, 6, 4, 4);
    src->palette[3] = PALITEM{255, 0, 255, 0}; // blue 255, green 0, red 255
    // The key packs red in the low byte and blue in the third. Palette entry 3, red 255 and blue
    // 255 with green 0, therefore becomes 0x00FF00FF.
    src->colorkey = 0x00FF00FF;
    std::string path = TempFile("key.xpm");
    SAVESTR params{};
    ASSERT_EQ(xpm_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    Bytes text = ReadBytes(path);
    // The saver marks the keyed entry with the XPM colour name None.
    EXPECT_NE(std::string(text.begin(), text.end()).find(" c None"), std::string::npos);
    Record back;
    ASSERT_EQ(xpm_load_image(path.c_str(), back.p), ER_SUCCESS);
    // Loading maps None back to the same key value, and the pixels match too.
    EXPECT_EQ(back->colorkey, 0x00FF00FFu);
    ExpectSamePixels(src.p, back.p);
}

TEST(Xpm, ReadsFilesFromPeers) {
    struct Source {
        std::uint32_t bits;
        const char* cmd;
        const char* reader; // xpmtoppm wants "static char", which ImageMagick does not write
    } sources[] = {{4, "ppmtoxpm", "xpmtoppm"},
                   {8, "ppmtoxpm", "xpmtoppm"},
                   {24, "ppmtoxpm", "xpmtoppm"},
                   {4, "convert - xpm:-", ""},
                   {8, "convert - xpm:-", ""}};
    int i = 0;
    for (const Source& s : sources) {
        Record src;
        FillPattern(src.p, 20, 8, s.bits);
        // The source and output names share one index, read before the increment.
        std::string ppm = WritePpm(src.p, "src" + std::to_string(i) + ".ppm");
        std::string out = TempFile("peer" + std::to_string(i++) + ".xpm");
        ASSERT_TRUE(Pipe(s.cmd, ppm, out)) << s.cmd;
        SCOPED_TRACE(std::string(s.cmd) + " " + std::to_string(s.bits));
        // An empty reader name hands the comparison to ImageMagick.
        ExpectWeReadPeer(xpm_load_image, out, 0, s.reader);
    }
}

// The header gives width 2, height 1, two colours and nine characters per pixel. The pixel string
// splits into aaaaaaaab (white) and aaaaaaaaa (#102030). No C declaration surrounds the strings
// here.
TEST(Xpm, NineCharacterCodes) {
    std::string t =
        "/* XPM */ \"2 1 2 9\", \"aaaaaaaaa c #102030\", \"aaaaaaaab c white\", \"aaaaaaaabaaaaaaaaa\"";
    Record r;
    ASSERT_EQ(LoadBytes(xpm_load_image, Bytes(t.begin(), t.end()), "nine.xpm", r), ER_SUCCESS);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{255, 255, 255}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{0x10, 0x20, 0x30}));
}

// Four colours of three characters each. #F00 is the short hex form of red. The second entry's c
// key None makes it transparent despite its s and m keys. The third has only a g key. The fourth's
// code holds an escaped quote, and its colour has four hex digits per channel, whose high bytes
// give green 255.
TEST(Xpm, HandWrittenColoursAndWideCodes) {
    std::string t =
        "/* XPM */\nstatic char *x[] = {\n/* size */\n\"4 1 4 3\",\n"
        "\"aaa c #F00\",\n\"bbb s sym m white c None\",\n\"ccc g gray50\",\n\"d\\\"d c #0000FFFF0000\",\n"
        "\"aaabbbcccd\\\"d\"};\n";
    Record r;
    ASSERT_EQ(LoadBytes(xpm_load_image, Bytes(t.begin(), t.end()), "hand.xpm", r), ER_SUCCESS);
    // Four colours must come back as a 4-bit image.
    ASSERT_EQ(r->bitcount, 4u);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{255, 0, 0}));
    Colour key = PixelOf(r.p, 1, 0);
    // The transparent pixel's own colour, packed with red low as in the key, must equal the key.
    EXPECT_EQ(r->colorkey, std::uint32_t(key.r | key.g << 8 | key.b << 16));
    EXPECT_EQ(PixelOf(r.p, 2, 0), (Colour{128, 128, 128}));
    EXPECT_EQ(PixelOf(r.p, 3, 0), (Colour{0, 255, 0}));
}

TEST(Xpm, DamagedFilesAreRefused) {
    Record src;
    FillPattern(src.p, 7, 3, 4);
    std::string path = TempFile("trunc.xpm");
    SAVESTR params{};
    ASSERT_EQ(xpm_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    Bytes whole = ReadBytes(path);
    while (whole.back() != '"')
        whole.pop_back(); // the text after the last string is not needed
    ExpectPrefixesRefused(xpm_load_image, whole, "prefix.xpm");
    // Each header breaks one rule: a width of 40000, 99999 colours, a row one code short, a code
    // with no colour entry, zero characters per pixel, only three header numbers, a height of
    // 30000 with one row, and 65 characters per pixel against one-character codes.
    const char* bad[] = {
        "/* XPM */ \"40000 1 1 1\", \"a c #000\", \"a\"", "/* XPM */ \"1 1 99999 1\", \"a c #000\", \"a\"",
        "/* XPM */ \"2 1 1 1\", \"a c #000\", \"a\"",     "/* XPM */ \"2 1 1 1\", \"a c #000\", \"ab\"",
        "/* XPM */ \"1 1 1 0\", \"a c #000\", \"a\"",     "/* XPM */ \"1 1 1\", \"a c #000\", \"a\"",
        "/* XPM */ \"1 30000 1 1\", \"a c #000\", \"a\"", "/* XPM */ \"1 1 1 65\", \"a c #000\", \"a\"",
    };
    for (const char* s : bad) {
        Record r;
        EXPECT_NE(LoadBytes(xpm_load_image, Bytes(s, s + std::strlen(s)), "bad.xpm", r), ER_SUCCESS) << s;
        // A refused file must also leave no pixel buffer behind.
        EXPECT_EQ(r->p_bit_data, nullptr) << s;
    }
}

} // namespace
