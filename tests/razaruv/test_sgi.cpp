// SGI (and the BW entry): 24-bit round trip, files from pnmtosgi and ImageMagick (verbatim and
// run-length, grey and colour), our files read by sgitopnm and ImageMagick, damaged files.
#include "codec2_test.h"

using namespace codec2;

namespace {

TEST(Sgi, RoundTripAndPeersReadOurs) {
    for (std::uint32_t bits : {24u, 8u, 4u}) { // 24 is the saved depth; others go out as RGB
        Record src;
        FillPattern(src.p, 26, 12, bits);
        std::string name = "rt" + std::to_string(bits) + ".sgi";
        ExpectRoundTrip(sgi_save_image, sgi_load_image, src.p, name);
        ExpectPeerReads(sgi_save_image, src.p, "im" + name, "");
        ExpectPeerReads(sgi_save_image, src.p, "np" + name, "sgitopnm");
    }
}

TEST(Sgi, ReadsFilesFromPeers) {
    Record src;
    FillPattern(src.p, 35, 10, 24);
    std::string ppm = WritePpm(src.p, "src.ppm");
    const char* cmds[] = {"pnmtosgi",
                          "pnmtosgi -verbatim",
                          "ppmtopgm | pnmtosgi",
                          "ppmtopgm | pnmtosgi -verbatim",
                          "convert - sgi:-",
                          "convert - -compress none sgi:-",
                          "convert - -depth 16 sgi:-",
                          "convert - -alpha set sgi:-"};
    int i = 0;
    for (const char* cmd : cmds) {
        std::string out = TempFile("peer" + std::to_string(i++) + ".sgi");
        ASSERT_TRUE(Pipe(cmd, ppm, out)) << cmd;
        SCOPED_TRACE(cmd);
        // 16-bit samples: we keep the high byte, the peer rounds.
        ExpectWeReadPeer(sgi_load_image, out, std::string(cmd).find("16") != std::string::npos ? 1 : 0,
                         "sgitopnm");
    }
    // The BW entry reads the one-channel files.
    std::string grey = TempFile("grey.bw");
    ASSERT_TRUE(Pipe("ppmtopgm | pnmtosgi", ppm, grey));
    ExpectWeReadPeer(bw_load_image, grey, 0, "sgitopnm");
}

// A 2 x 2 one-channel run-length file: row offsets, lengths, then the coded rows (bottom first).
Bytes HandMadeRle() {
    Bytes f(512, 0);
    f[0] = 0x01, f[1] = 0xDA, f[2] = 1, f[3] = 1; // magic, RLE, one byte per channel
    f[4] = 0, f[5] = 2, f[6] = 0, f[7] = 2, f[8] = 0, f[9] = 2, f[10] = 0, f[11] = 1;
    auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            f.push_back(std::uint8_t(v >> s));
    };
    be32(528), be32(531);                  // starts
    be32(3), be32(4);                      // lengths
    Bytes rows = {0x02, 0x10, 0x00,        // bottom row: run of two 0x10
                  0x82, 0x20, 0x30, 0x00}; // top row: two literals
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

TEST(Sgi, HandMadeRunLengthFile) {
    Record r;
    ASSERT_EQ(LoadBytes(bw_load_image, HandMadeRle(), "hand.bw", r), ER_SUCCESS);
    ASSERT_EQ(r->bitcount, 8u);
    EXPECT_EQ(PixelOf(r.p, 0, 1), (Colour{0x10, 0x10, 0x10}));
    EXPECT_EQ(PixelOf(r.p, 0, 0), (Colour{0x20, 0x20, 0x20}));
    EXPECT_EQ(PixelOf(r.p, 1, 0), (Colour{0x30, 0x30, 0x30}));
}

TEST(Sgi, DamagedFilesAreRefused) {
    ExpectPrefixesRefused(sgi_load_image, HandMadeRle(), "prefix.sgi");
    Record src;
    FillPattern(src.p, 5, 3, 24);
    std::string path = TempFile("trunc.sgi");
    SAVESTR params{};
    ASSERT_EQ(sgi_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    ExpectPrefixesRefused(sgi_load_image, ReadBytes(path), "prefix2.sgi", 7);
    struct Patch {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    } patches[] = {{"run past the row", 528, 0x05},
                   {"literal past the row", 531, 0x85},
                   {"offset past the end", 512, 0x7F},
                   {"length past the end", 520, 0x7F},
                   {"row without end code", 530, 0x01},
                   {"huge width", 6, 0xFF},
                   {"five channels", 11, 5},
                   {"storage 2", 2, 2},
                   {"three bytes per channel", 3, 3}};
    for (const Patch& p : patches) {
        Bytes b = HandMadeRle();
        b[p.offset] = p.value;
        if (std::string(p.name) == "five channels") b[5] = 3;
        Record r;
        EXPECT_NE(LoadBytes(sgi_load_image, b, "patched.sgi", r), ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
}

} // namespace
