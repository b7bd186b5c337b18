// Macintosh PICT: files from ppmtopict (version 2 PackBitsRect, 8-bit colour table) and
// ImageMagick (DirectBitsRect and PackBitsRect), hand-made version 1 and version 2 pictures
// with skipped opcodes, damaged files. Nothing here writes PICT.
#include "codec2_test.h"

using namespace codec2;

namespace {

TEST(Pct, ReadsFilesFromPeers) {
    Record src;
    FillPattern(src.p, 300, 7, 24); // rows longer than 250 bytes take a 16-bit byte count
    std::string ppm = WritePpm(src.p, "src.ppm");
    Record few;
    FillPattern(few.p, 37, 9, 8);
    std::string fewPpm = WritePpm(few.p, "few.ppm");
    Record narrow;
    FillPattern(narrow.p, 12, 5, 24);
    std::string narrowPpm = WritePpm(narrow.p, "narrow.ppm");
    struct Peer {
        const char* cmd;
        std::string in;
        const INFOSTR* ref;
    } peers[] = {{"ppmtopict", fewPpm, few.p},
                 {"convert - pict:-", ppm, src.p},
                 {"convert - pict:-", narrowPpm, narrow.p},
                 {"convert - -type palette pict:-", fewPpm, few.p},
                 {"ppmtopgm | ppmtopict", ppm, nullptr}};
    int i = 0;
    for (const Peer& p : peers) {
        std::string out = TempFile("peer" + std::to_string(i++) + ".pct");
        ASSERT_TRUE(Pipe(p.cmd, p.in, out)) << p.cmd;
        SCOPED_TRACE(p.cmd);
        Record ours;
        ASSERT_EQ(pct_load_image(out.c_str(), ours.p), ER_SUCCESS);
        if (p.ref) ExpectSamePixels(p.ref, ours.p);
        ExpectWeReadPeer(pct_load_image, out);
    }
}

// Version 1 without the 512-byte header: 8 x 2 frame, a skipped pen-size opcode, a BitsRect
// bitmap (a set bit is black), then the end.
const Bytes kV1 = {0,    0,    0,    0,    0, 0, 0, 2, 0, 8, // size, frame (top, left, bottom, right)
                   0x11, 0x01,                               // version 1
                   0x07, 0,    1,    0,    1,                // pen size: skipped
                   0x90, 0,    2,                            // BitsRect, row bytes 2
                   0,    0,    0,    0,    0, 2, 0, 8,       // bounds
                   0,    0,    0,    0,    0, 2, 0, 8,       // source
                   0,    0,    0,    0,    0, 2, 0, 8,       // destination
                   0,    0,                                  // mode
                   0x81, 0x00, 0x0F, 0x00,                   // rows
                   0xFF};

TEST(Pct, HandMadeVersionOne) {
    Record r;
    ASSERT_EQ(LoadBytes(pct_load_image, kV1, "v1.pct", r), ER_SUCCESS);
    ASSERT_EQ(r->width, 8u);
    ASSERT_EQ(r->height, 2u);
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{0, 0, 0}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{255, 255, 255}));
    EXPECT_EQ(PixelOf(r.p, 7, 0), (Colour{0, 0, 0}));
    EXPECT_EQ(PixelOf(r.p, 3, 1), (Colour{255, 255, 255}));
    EXPECT_EQ(PixelOf(r.p, 4, 1), (Colour{0, 0, 0}));
}

// Version 2 with the 512-byte header: a long comment and a clip region skipped, then a
// PackBitsRect of 8 x 1 at 8 bits with a two-entry colour table, drawn at (0, 0) of the frame.
Bytes V2() {
    Bytes f(512, 0);
    Bytes
        pic = {0,    0,    0,    0,    0, 0,    0,    1,    0, 8,    0x00, 0x11, 0x02, 0xFF, // version 2
               0x0C, 0x00, 0xFF, 0xFE, 0, 0,    0,    0x48, 0, 0,    0,    0x48, 0,    0,
               0,    0,    0,    0,    0, 0,    0,    0,    0, 0,    0,    0,    0,    0,
               0x00, 0xA1, 0,    5,    0, 3,    1,    2,    3, 0x00, // long comment, padded to a word
               0x00, 0x01, 0,    10,   0, 0,    0,    0,    0, 1,    0,    8, // clip region
               0x00, 0x98, 0x80, 0x08,                   // PackBitsRect, pixel map, row bytes 8
               0,    0,    0,    0,    0, 1,    0,    8, // bounds
               0,    0,    0,    0,    0, 0,    0,    0, // version, pack type, pack size
               0,    0x48, 0,    0,    0, 0x48, 0,    0, // resolutions
               0,    0,    0,    8,    0, 1,    0,    8, // pixel type, size, components, size
               0,    0,    0,    0,    0, 0,    0,    0,    0, 0,    0,    0, // plane bytes, table, reserved
               0,    0,    0,    0,    0, 0,    0,    1,    // colour table: seed, flags, two entries
               0,    0,    0xFF, 0xFF, 0, 0,    0,    0,    // 0: red
               0,    1,    0,    0,    0, 0,    0xFF, 0xFF, // 1: blue
               0,    0,    0,    0,    0, 1,    0,    8,    0, 0,    0,    0,    0,    1,
               0,    8,    0,    0,                             // source, destination, mode
               8,    0xFE, 0,    0x00, 1, 0x00, 0,    0xFE, 1}; // row: 0 0 0 1 0 1 1 1
    f.insert(f.end(), pic.begin(), pic.end());
    if ((f.size() - 512) & 1) f.push_back(0);
    f.push_back(0x00), f.push_back(0xFF);
    return f;
}

TEST(Pct, HandMadeVersionTwoSkipsOpcodes) {
    Record r;
    ASSERT_EQ(LoadBytes(pct_load_image, V2(), "v2.pct", r), ER_SUCCESS);
    ASSERT_EQ(r->width, 8u);
    const Colour red{255, 0, 0}, blue{0, 0, 255};
    const Colour expected[8] = {red, red, red, blue, red, blue, blue, blue};
    for (std::uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(PixelOf(r.p, x, 0), expected[x]) << x;
    ExpectPrefixesRefused(pct_load_image, V2(), "prefix_v2.pct");
}

TEST(Pct, DamagedFilesAreRefused) {
    ExpectPrefixesRefused(pct_load_image, kV1, "prefix.pct");
    Record few;
    FillPattern(few.p, 20, 4, 8);
    std::string ppm = WritePpm(few.p, "dmg.ppm");
    std::string file = TempFile("dmg.pct");
    ASSERT_TRUE(Pipe("ppmtopict", ppm, file));
    ExpectPrefixesRefused(pct_load_image, ReadBytes(file), "prefix2.pct", 3);
    struct Patch {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    } patches[] = {{"huge frame", 6, 0x7F},
                   {"bounds wider than the rows", 23, 0x40},
                   {"unknown opcode", 12, 0xC8 - 0x50},
                   {"negative frame", 6, 0xFF},
                   {"bitmap row bytes 0", 19, 0}};
    for (const Patch& p : patches) {
        Bytes b = kV1;
        b[p.offset] = p.value;
        Record r;
        int rc = LoadBytes(pct_load_image, b, "patched.pct", r);
        EXPECT_NE(rc, ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
}

} // namespace
