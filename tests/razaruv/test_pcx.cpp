// PCX: round trips at 1, 4, 8 and 24 bits, files from ppmtopcx and ImageMagick, our files read by
// pcxtoppm and ImageMagick, and damaged files.
#include "codec2_test.h"

using namespace codec2;

namespace {

class PcxDepth : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(PcxDepth, RoundTripAndPeersReadOurs) {
    const std::uint32_t bits = GetParam();
    Record src;
    FillPattern(src.p, 29, 13, bits);
    std::string name = "rt" + std::to_string(bits) + ".pcx";
    ExpectRoundTrip(pcx_save_image, pcx_load_image, src.p, name);
    // ImageMagick shows one-plane mono PCX inverted (pcxtoppm agrees with us), so it judges
    // the other depths only.
    if (bits != 1) ExpectPeerReads(pcx_save_image, src.p, "im" + name, "");
    ExpectPeerReads(pcx_save_image, src.p, "np" + name, "pcxtoppm");
}

TEST_P(PcxDepth, TruncatedFilesAreRefused) {
    Record src;
    FillPattern(src.p, 9, 4, GetParam());
    std::string path = TempFile("trunc.pcx");
    SAVESTR params{};
    ASSERT_EQ(pcx_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    ExpectPrefixesRefused(pcx_load_image, ReadBytes(path), "prefix.pcx");
}

INSTANTIATE_TEST_SUITE_P(Bits, PcxDepth, ::testing::Values(1u, 4u, 8u, 24u));

TEST(Pcx, ReadsFilesFromPeers) {
    // ppmtopcx picks bit planes by the number of colours: 2 -> 1 plane, 16 -> 4 planes,
    // 256 -> 8-bit with the palette at the end, more -> 24-bit planes.
    for (std::uint32_t bits : {1u, 4u, 8u, 24u}) {
        Record src;
        FillPattern(src.p, 31, 10, bits);
        std::string ppm = WritePpm(src.p, "src" + std::to_string(bits) + ".ppm");
        std::string np = TempFile("np" + std::to_string(bits) + ".pcx");
        ASSERT_TRUE(Pipe("ppmtopcx", ppm, np));
        ExpectWeReadPeer(pcx_load_image, np, 0, "pcxtoppm");
        Record ours;
        ASSERT_EQ(pcx_load_image(np.c_str(), ours.p), ER_SUCCESS);
        ExpectSamePixels(src.p, ours.p);
        std::string im = TempFile("im" + std::to_string(bits) + ".pcx");
        ASSERT_EQ(Shell("convert '" + ppm + "' '" + im + "'"), 0);
        ExpectWeReadPeer(pcx_load_image, im, 0, "pcxtoppm");
    }
    std::string ppm = TempFile("src24.ppm");
    std::string planes = TempFile("planes8.pcx");
    ASSERT_TRUE(Pipe("ppmtopcx -8bit -packed", ppm, planes) || Pipe("ppmtopcx -8bit", ppm, planes));
    ExpectWeReadPeer(pcx_load_image, planes, 0, "pcxtoppm");
}

TEST(Pcx, DamagedHeadersAreRefused) {
    Record src;
    FillPattern(src.p, 8, 4, 8);
    std::string path = TempFile("hdr.pcx");
    SAVESTR params{};
    ASSERT_EQ(pcx_save_image(path.c_str(), src.p, &params), ER_SUCCESS);
    const Bytes good = ReadBytes(path);
    struct Patch {
        const char* name;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    } patches[] = {
        {"huge width", 8, {0xFF, 0xFF}},
        {"xmax below xmin", 4, {0x10, 0x00}},
        {"huge height", 10, {0xFF, 0xFF}},
        {"seven planes", 65, {7}},
        {"line shorter than the width", 66, {1, 0}},
        {"bits per pixel 3", 3, {3}},
        {"not a pcx", 0, {0x0B}},
        {"palette marker lost", good.size() - 769, {0x00}},
    };
    for (const Patch& p : patches) {
        Bytes b = good;
        std::copy(p.bytes.begin(), p.bytes.end(), b.begin() + std::ptrdiff_t(p.offset));
        Record r;
        EXPECT_NE(LoadBytes(pcx_load_image, b, "patched.pcx", r), ER_SUCCESS) << p.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << p.name;
    }
    // One coded byte fewer before the palette: the rows come up short.
    Bytes shorter = good;
    shorter.erase(shorter.end() - 770);
    Record r;
    EXPECT_EQ(LoadBytes(pcx_load_image, shorter, "shorter.pcx", r), ER_BADIMAGE);
}

} // namespace
