// Sun raster: 24-bit round trip, files from pnmtorast and ImageMagick (standard and byte-encoded,
// 1, 8 and 24 bits), our files read by rasttopnm and ImageMagick, damaged files.
#include "codec2_test.h"

using namespace codec2;

namespace {

// Each depth goes through our own round trip. The saved file must then also be read by
// ImageMagick, using the empty command, and by rasttopnm.
TEST(Ras, RoundTripAndPeersReadOurs) {
    for (std::uint32_t bits : {24u, 8u, 1u, 32u}) { // 24 is the saved depth; others go out as 24
        Record src;
        FillPattern(src.p, 25, 9, bits, false, true);
        std::string name = "rt" + std::to_string(bits) + ".ras";
        ExpectRoundTrip(ras_save_image, ras_load_image, src.p, name, 0, false);
        ExpectPeerReads(ras_save_image, src.p, "im" + name, "");
        ExpectPeerReads(ras_save_image, src.p, "np" + name, "rasttopnm");
    }
}

// The peers write standard and run-length encoded files at 24 bits, palette depth, grey and 1 bit.
// Each must load exactly as rasttopnm | ppmtoppm decodes it.
TEST(Ras, ReadsFilesFromPeers) {
    Record src;
    FillPattern(src.p, 33, 10, 24);
    std::string ppm = WritePpm(src.p, "src.ppm");
    Record few;
    FillPattern(few.p, 33, 10, 8);
    std::string fewPpm = WritePpm(few.p, "few.ppm");
    struct Peer {
        const char* cmd;
        std::string in;
    } peers[] = {{"pnmtorast -standard", ppm},
                 {"pnmtorast -rle", ppm},
                 {"pnmtorast -standard", fewPpm},
                 {"pnmtorast -rle", fewPpm},
                 {"ppmtopgm | pnmtorast", ppm},
                 {"ppmtopgm | pgmtopbm | pnmtorast -rle", ppm},
                 {"ppmtopgm | pgmtopbm | pnmtorast -standard", ppm},
                 {"convert - sun:-", ppm},
                 {"convert - -type palette sun:-", fewPpm},
                 {"convert - -monochrome sun:-", ppm}};
    int i = 0;
    for (const Peer& p : peers) {
        std::string out = TempFile("peer" + std::to_string(i++) + ".ras");
        // `Pipe` feeds the input file through the command and writes the result to `out`.
        ASSERT_TRUE(Pipe(p.cmd, p.in, out)) << p.cmd;
        SCOPED_TRACE(p.cmd);
        ExpectWeReadPeer(ras_load_image, out, 0, "rasttopnm | ppmtoppm");
    }
}

TEST(Ras, DamagedFilesAreRefused) {
    Record src;
    FillPattern(src.p, 33, 10, 8);
    std::string ppm = WritePpm(src.p, "dmg.ppm");
    // The same header patches are applied to both an encoded file and a standard one.
    for (const char* cmd : {"pnmtorast -rle", "pnmtorast -standard"}) {
        std::string out = TempFile("dmg.ras");
        ASSERT_TRUE(Pipe(cmd, ppm, out));
        Bytes good = ReadBytes(out);
        ExpectPrefixesRefused(ras_load_image, good, "prefix.ras", 5);
        struct Patch {
            const char* name;
            std::size_t offset;
            std::uint8_t value;
        } patches[] = {{"huge width", 4, 0x7F},      {"huge height", 8, 0x01},
                       {"depth 7", 15, 7},           {"type 9", 23, 9},
                       {"map type 5", 27, 5},        {"map length odd", 31, 0x01},
                       {"map length huge", 28, 0x7F}};
        for (const Patch& p : patches) {
            Bytes b = good;
            b[p.offset] = p.value;
            Record r;
            EXPECT_NE(LoadBytes(ras_load_image, b, "patched.ras", r), ER_SUCCESS) << p.name << " " << cmd;
            // Each refusal must leave the pixel pointer null.
            EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
        }
    }
}

} // namespace
