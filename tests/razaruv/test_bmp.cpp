// BMP/DIB: our saver and loader at every depth, files of every kind ImageMagick writes, RLE4
// and other files made by hand (odd but readable, damaged, unsupported), and a packed DIB
// without the file header.
#include <thread>

#include <sys/stat.h>

#include "platform/ByteWriter.h"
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
void PrintTo(const PeerCase& c, std::ostream* os) {
    *os << "BMP " << c.name;
}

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
                                           PeerCase{"os2", "BMP2:$F", 24},
                                           PeerCase{"rgb555", "-define bmp:subtype=RGB555 BMP:$F", 16},
                                           PeerCase{"alpha32", "-alpha on -channel A -fx 0.5 BMP:$F", 32}),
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

// A hand-made file around raw pixel data (a negative height: top row first).
std::vector<std::uint8_t> MakeBmp(int w, int h, int bits, std::uint32_t compression,
                                  const std::vector<std::uint8_t>& colours,
                                  const std::vector<std::uint8_t>& data) {
    vellorin::ByteWriter b;
    b.u8('B'), b.u8('M');
    b.u32le(std::uint32_t(54 + colours.size() + data.size()));
    b.u32le(0);
    b.u32le(std::uint32_t(54 + colours.size()));
    b.u32le(40), b.i32le(w), b.i32le(h), b.u16le(1), b.u16le(std::uint16_t(bits));
    b.u32le(compression), b.u32le(std::uint32_t(data.size())), b.u32le(0), b.u32le(0);
    b.u32le(std::uint32_t(colours.size() / 4)), b.u32le(0);
    b.bytes(colours);
    b.bytes(data);
    return std::move(b.buffer());
}

// Black, red, green and blue as B,G,R,0 colour table entries.
const std::vector<std::uint8_t> kFour = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

std::vector<std::uint32_t> LoadPixels(const std::vector<std::uint8_t>& file, int* rc) {
    TempDir dir;
    WriteAll(dir.File("f.bmp"), file);
    Record img = Load(bmp_load_image, dir.File("f.bmp"), rc);
    return *rc == ER_SUCCESS ? Pixels(img.get()) : std::vector<std::uint32_t>{};
}

TEST(BmpHandMade, FourthBytesAtZeroMeanOpaqueAndTopDownRowsWithoutPixelOffset) {
    int rc;
    EXPECT_EQ(LoadPixels(MakeBmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), &rc),
              (std::vector<std::uint32_t>{0xFF030201u, 0xFF060504u}));
    EXPECT_EQ(LoadPixels(MakeBmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 9}), &rc),
              (std::vector<std::uint32_t>{0x00030201u, 0x09060504u})); // real alpha is kept

    // Some writers leave the pixel offset at zero: the pixels follow the colour table.
    std::vector<std::uint8_t> topDown = MakeBmp(1, -2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0});
    std::fill(topDown.begin() + 10, topDown.begin() + 14, std::uint8_t(0));
    EXPECT_EQ(LoadPixels(topDown, &rc), (std::vector<std::uint32_t>{0xFF030201u, 0xFF060504u}));
}

TEST(BmpHandMade, RleRunsPastTheRowOrThePictureAreDropped) {
    int rc;
    // The bits may simply stop once every row is done.
    EXPECT_EQ(LoadPixels(MakeBmp(2, 2, 8, 1, kFour, {2, 1, 0, 0, 2, 3, 0, 0}), &rc),
              (std::vector<std::uint32_t>{kBlue, kBlue, kRed, kRed}));
    // A run of 200 on a row of 2.
    EXPECT_EQ(LoadPixels(MakeBmp(2, 1, 8, 1, kFour, {200, 1, 0, 0, 0, 1}), &rc),
              (std::vector<std::uint32_t>{kRed, kRed}));
    // A delta past the right edge, then rows past the top.
    EXPECT_EQ(LoadPixels(MakeBmp(2, 1, 8, 1, kFour, {1, 3, 0, 2, 250, 0, 5, 1, 0, 2, 0, 9, 4, 2, 0, 1}), &rc),
              (std::vector<std::uint32_t>{kBlue, kBlack}));
}

// An RLE DIB paints at most 128 pixels per byte (255 per two-byte run): a picture that claims
// more is refused before anything is allocated.
TEST(BmpHandMade, RlePicturesAreHeldToWhatTheirBytesCanPaint) {
    // The DIB part is 40 + 16 + 2 = 58 bytes: 7424 pixels are the most it can paint.
    int rc;
    EXPECT_EQ(LoadPixels(MakeBmp(7424, 1, 8, 1, kFour, {0, 1}), &rc).size(), 7424u);
    EXPECT_TRUE(LoadPixels(MakeBmp(7425, 1, 8, 1, kFour, {0, 1}), &rc).empty());
    EXPECT_EQ(rc, ER_BADIMAGE);
}

TEST(BmpHandMade, DamagedAndUnsupportedFilesAreRefused) {
    struct Bad {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Bad bad[] = {
        {"huge", MakeBmp(30000, 30000, 24, 0, {}, {1, 2, 3, 4})},
        {"large but no rows", MakeBmp(10000, 10000, 8, 0, kFour, {1, 2, 3, 4})},
        {"RLE claiming 400 M pixels", MakeBmp(20000, 20000, 8, 1, kFour, {0, 1})},
        {"too wide", MakeBmp(40000, 1, 8, 0, kFour, std::vector<std::uint8_t>(40000))},
        {"min int height", MakeBmp(1, INT32_MIN, 24, 0, {}, {0, 0, 0, 0})},
        {"zero width", MakeBmp(0, 1, 24, 0, {}, {})},
        {"bit count 7", MakeBmp(1, 1, 7, 0, {}, {0, 0, 0, 0})},
        {"RLE8 on 24 bits", MakeBmp(1, 1, 24, 1, {}, {0, 1})},
        {"JPEG inside", MakeBmp(1, 1, 24, 4, {}, {0, 1})},
        {"RLE8 ending before its last row", MakeBmp(2, 2, 8, 1, kFour, {2, 1, 0, 0})},
        {"RLE8 absolute past the end", MakeBmp(2, 2, 8, 1, kFour, {0, 9, 1, 1})},
    };
    for (const Bad& b : bad) {
        int rc;
        EXPECT_TRUE(LoadPixels(b.bytes, &rc).empty()) << b.name;
        EXPECT_NE(rc, ER_SUCCESS) << b.name;
    }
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
