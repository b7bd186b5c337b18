// BMP/DIB: our saver and loader at every depth, files of every kind ImageMagick writes, RLE4
// made by hand, and a packed DIB without the file header.
#include <sys/stat.h>

#include <thread>

#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

class BmpDepth : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BmpDepth, SavedFileLoadsBackWithSamePixelsAndReadsSameInImageMagick) {
    const std::uint32_t bits = GetParam();
    TempDir dir;
    const std::string file = dir.File("out.bmp");
    Record src = NewRecord();
    FillPattern(src.get(), 11, 6, bits, bits == 32);
    ASSERT_EQ(bmp_save_image(file.c_str(), src.get(), nullptr), ER_SUCCESS);

    int rc;
    Record back = Load(bmp_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(back->bitcount, bits);
    EXPECT_EQ(back->order, static_cast<std::uint32_t>(ORDER_TOPDOWN)); // stored as the bitmaps want it
    EXPECT_EQ(Pixels(back.get()), Pixels(src.get()));

    // ImageMagick reads the colours we wrote (a plain 32-bit DIB carries no agreed alpha).
    PeerImage peer = ConvertRead(file);
    ASSERT_EQ(peer.width, 11u);
    EXPECT_LE(MaxChannelDiff(Opaque(peer.pixels), Opaque(Pixels(src.get()))), bits == 16 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpDepth, ::testing::Values(1u, 4u, 8u, 16u, 24u, 32u));

struct PeerCase {
    const char* name;
    const char* options;
    std::uint32_t expectBits;
};
void PrintTo(const PeerCase& c, std::ostream* os) { *os << "BMP " << c.name; }

class BmpFromPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(BmpFromPeer, LoadsWhatImageMagickDecodes) {
    const PeerCase c = GetParam();
    TempDir dir;
    const std::string pam = dir.File("in.pam"), file = dir.File("peer.bmp");
    WritePatternPam(pam, 19, 9);
    int status = 0;
    std::string opts = c.options;
    opts.replace(opts.find("$F"), 2, file);
    Shell("convert " + pam + " " + opts + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    PeerImage peer = ConvertRead(file);
    ASSERT_EQ(peer.width, 19u);

    int rc;
    Record img = Load(bmp_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->bitcount, c.expectBits);
    EXPECT_LE(MaxChannelDiff(Pixels(img.get()), peer.pixels), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BmpFromPeer,
                         ::testing::Values(PeerCase{"rgb24", "BMP3:$F", 24},
                                           PeerCase{"palette8", "-colors 100 -type palette BMP3:$F", 8},
                                           PeerCase{"palette4", "-colors 12 -type palette BMP3:$F", 4},
                                           PeerCase{"mono", "-monochrome BMP3:$F", 1},
                                           PeerCase{"rle8", "-colors 100 -type palette -compress RLE BMP3:$F",
                                                    8},
                                           PeerCase{"rgb565", "-define bmp:subtype=RGB565 BMP:$F", 16},
                                           PeerCase{"os2", "BMP2:$F", 24}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 4 x 2 RLE4 bitmap made from the format's description: the bottom row is the run
// "4 pixels alternating 1 and 2", the top row an absolute run of 3, 0, 1, 2.
std::vector<std::uint8_t> Rle4File() {
    // clang-format off
    std::vector<std::uint8_t> f = {
        'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 16, 0, 0, 0, // file header, pixels at 70
        40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0,                  // size, width 4, height 2
        1, 0, 4, 0, 2, 0, 0, 0, 0, 0, 0, 0,                   // planes, 4 bits, BI_RLE4
        0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,       // 4 colours used
        0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, // black, red, green, blue
        4, 0x12, 0, 0,                                        // bottom row: run, end of line
        0, 4, 0x30, 0x12, 0, 0,                               // top row: absolute 3 0 1 2, end of line
        0, 1,                                                 // end of bitmap
    };
    // clang-format on
    return f;
}

TEST(BmpRle, Rle4MadeByHandDecodes) {
    TempDir dir;
    const std::string file = dir.File("rle4.bmp");
    WriteAll(file, Rle4File());
    int rc;
    Record img = Load(bmp_load_image, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    const std::uint32_t K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;
    EXPECT_EQ(Pixels(img.get()), (std::vector<std::uint32_t>{B, K, R, G, R, G, R, G}));
    // ImageMagick agrees.
    EXPECT_EQ(ConvertRead(file).pixels, Pixels(img.get()));
}

TEST(BmpRle, RunsBeyondTheImageAreClippedNotWritten) {
    std::vector<std::uint8_t> f = Rle4File();
    f[70] = 200; // a run of 200 pixels on a 4-pixel row
    TempDir dir;
    WriteAll(dir.File("wide.bmp"), f);
    int rc;
    Record img = Load(bmp_load_image, dir.File("wide.bmp"), &rc);
    EXPECT_EQ(rc, ER_SUCCESS);
}

TEST(BmpDib, PackedDibWithoutFileHeaderLoads) {
    TempDir dir;
    Record src = NewRecord();
    FillPattern(src.get(), 5, 3, 8);
    ASSERT_EQ(bmp_save_image(dir.File("a.bmp").c_str(), src.get(), nullptr), ER_SUCCESS);
    std::vector<std::uint8_t> bytes = ReadAll(dir.File("a.bmp"));
    WriteAll(dir.File("a.dib"), std::vector<std::uint8_t>(bytes.begin() + 14, bytes.end()));
    int rc;
    Record img = Load(bmp_load_image, dir.File("a.dib"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(Pixels(img.get()), Pixels(src.get()));
}

TEST(BmpErrors, MissingFileAndForeignFileGiveTheirCodes) {
    TempDir dir;
    int rc;
    Load(bmp_load_image, dir.File("none.bmp"), &rc);
    EXPECT_EQ(rc, ER_FILERWERR);
    WriteAll(dir.File("text.bmp"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    Load(bmp_load_image, dir.File("text.bmp"), &rc);
    EXPECT_EQ(rc, ER_NONIMAGE);
}

// Loads share one block for the file's bytes: a file read after a larger one must see only its
// own bytes, so a cut file still fails instead of borrowing the rest of the last one. A named
// pipe, whose size is not known before reading, loads too.
TEST(BmpFiles, EachLoadSeesOnlyItsOwnFile) {
    TempDir dir;
    Record big = NewRecord();
    FillPattern(big.get(), 64, 64, 24);
    ASSERT_EQ(bmp_save_image(dir.File("big.bmp").c_str(), big.get(), nullptr), ER_SUCCESS);
    std::vector<std::uint8_t> bytes = ReadAll(dir.File("big.bmp"));
    WriteAll(dir.File("cut.bmp"), std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 100));
    int rc;
    Load(bmp_load_image, dir.File("big.bmp"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    Load(bmp_load_image, dir.File("cut.bmp"), &rc);
    EXPECT_EQ(rc, ER_BADIMAGE);

    const std::string pipe = dir.File("pipe.bmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&] { WriteAll(pipe, bytes); });
    Record viaPipe = Load(bmp_load_image, pipe, &rc);
    writer.join();
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(Pixels(viaPipe.get()), Pixels(big.get()));
}

} // namespace
