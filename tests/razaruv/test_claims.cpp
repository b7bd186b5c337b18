// Small files that claim huge pictures: every format whose data can expand states how far, and a
// picture that claims more than its file could hold is refused as a bad image before any pixel
// memory is asked for.
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

void Put16le(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
}
void Put32le(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16le(b, v), Put16le(b, v >> 16);
}
void Put16be(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v >> 8)), b.push_back(std::uint8_t(v));
}
void Put32be(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16be(b, v >> 16), Put16be(b, v);
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Utah RLE: a grey 30000 x 30000 picture without background, then the end opcode (18 bytes).
std::vector<std::uint8_t> UtahRle() {
    std::vector<std::uint8_t> b;
    Put16le(b, 0xCC52), Put16le(b, 0), Put16le(b, 0), Put16le(b, 30000), Put16le(b, 30000);
    b.insert(b.end(), {2, 1, 8, 0, 0, 0, 7, 0});
    return b;
}

// BMP with RLE8 bits: 30000 x 30000, its colour table and an end-of-bitmap (1,080 bytes).
std::vector<std::uint8_t> Rle8Bmp() {
    std::vector<std::uint8_t> b = {'B', 'M'};
    Put32le(b, 1080), Put32le(b, 0), Put32le(b, 1078);
    Put32le(b, 40), Put32le(b, 30000), Put32le(b, 30000), Put16le(b, 1), Put16le(b, 8), Put32le(b, 1);
    Put32le(b, 2), Put32le(b, 0), Put32le(b, 0), Put32le(b, 256), Put32le(b, 0);
    b.resize(1078, 0);
    b.insert(b.end(), {0, 1});
    return b;
}

// PNG: a bilevel 30000 x 30000 header over a few bytes of data (its chunks' CRCs right).
std::vector<std::uint8_t> Png() {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        Put32be(b, std::uint32_t(data.size()));
        const std::size_t from = b.size();
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data.begin(), data.end());
        Put32be(b, Crc32(b.data() + from, b.size() - from));
    };
    std::vector<std::uint8_t> ihdr;
    Put32be(ihdr, 30000), Put32be(ihdr, 30000);
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1});
    chunk("IEND", {});
    return b;
}

// GIF: a 30000 x 30000 frame with a handful of LZW bytes.
std::vector<std::uint8_t> Gif() {
    std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16le(b, 30000), Put16le(b, 30000);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C});
    Put16le(b, 0), Put16le(b, 0), Put16le(b, 30000), Put16le(b, 30000);
    b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

// XPM: a 30000 x 30000 picture of one colour whose rows are not there.
std::vector<std::uint8_t> Xpm() {
    const std::string text =
        "/* XPM */\nstatic char* x[] = {\n\"30000 30000 1 1\",\n\"a c #000000\",\n\"a\"};\n";
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// SGI with RLE rows: 30000 x 30000 grey, its row tables and nothing else.
std::vector<std::uint8_t> Sgi() {
    std::vector<std::uint8_t> b;
    Put16be(b, 474);
    b.insert(b.end(), {1, 1});
    Put16be(b, 2), Put16be(b, 30000), Put16be(b, 30000), Put16be(b, 1);
    b.resize(512, 0);
    b.resize(512 + 30000 * 8, 0);
    return b;
}

// JBIG: a 30000 x 30000 bilevel header and a few bytes of coded data.
std::vector<std::uint8_t> Jbig() {
    std::vector<std::uint8_t> b = {0, 0, 1, 0};
    Put32be(b, 30000), Put32be(b, 30000), Put32be(b, 128);
    b.insert(b.end(), {0, 0, 3, 0, 0xFF, 0x02});
    return b;
}

struct Claim {
    const char* name;
    const char* ext;
    Loader load;
    std::vector<std::uint8_t> (*make)();
};

TEST(Claims, SmallFilesClaimingHugePicturesAreBadImages) {
    const Claim claims[] = {
        {"Utah RLE", "rle", rle_load_image, UtahRle}, {"RLE8 BMP", "bmp", bmp_load_image, Rle8Bmp},
        {"PNG", "png", png_load_image, Png},          {"GIF", "gif", gif_load_image, Gif},
        {"XPM", "xpm", xpm_load_image, Xpm},          {"SGI", "sgi", sgi_load_image, Sgi},
        {"JBIG", "jbg", jbig_load_image, Jbig},
    };
    TempDir dir;
    for (const Claim& c : claims) {
        const std::string file = dir.File(std::string("huge.") + c.ext);
        WriteAll(file, c.make());
        int rc = -1;
        Record r = Load(c.load, file, &rc);
        EXPECT_EQ(rc, ER_BADIMAGE) << c.name;
        EXPECT_EQ(r->p_bit_data, nullptr) << c.name;
    }
}

// A progressive JPEG keeps every coefficient of the picture while it is decoded: a file large
// enough to claim 16000 x 16000 would need 1.5 GB for them, past the decoder's memory bound, and
// is out of resources at once rather than damaged or slowly thrashing.
TEST(Claims, ProgressiveJpegPastTheDecodersMemoryBoundIsOutOfResources) {
    TempDir dir;
    const std::string small = dir.File("small.jpg");
    int status = -1;
    Shell("convert -size 16x16 gradient:red-blue -sampling-factor 1x1 -interlace JPEG '" + small + "' 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    std::vector<std::uint8_t> b = ReadAll(small);
    std::size_t sof = 2;
    while (sof + 9 < b.size() && b[sof + 1] != 0xC2)
        sof += 2 + ((std::size_t(b[sof + 2]) << 8) | b[sof + 3]);
    ASSERT_LT(sof + 9, b.size());
    b[sof + 5] = b[sof + 7] = 16000 >> 8;
    b[sof + 6] = b[sof + 8] = 16000 & 0xFF;
    // Comment segments make the file long enough for the pixels it claims (1024 a byte).
    std::vector<std::uint8_t> comments;
    for (int i = 0; i < 4; ++i) {
        comments.insert(comments.end(), {0xFF, 0xFE, 0xFF, 0xFF});
        comments.resize(comments.size() + 0xFFFD, ' ');
    }
    b.insert(b.begin() + 2, comments.begin(), comments.end());
    WriteAll(dir.File("huge.jpg"), b);
    int rc = -1;
    Record r = Load(jpeg_load_image, dir.File("huge.jpg"), &rc);
    EXPECT_EQ(rc, ER_MEMORYERR);
    EXPECT_EQ(r->p_bit_data, nullptr);
}

} // namespace
