// Damaged input for every loader of the BMP, PNG, JPEG, TIFF, GIF, JBIG, ICO, CUR and ANI
// codecs: every prefix of a small valid file, and header fields overwritten with huge sizes,
// counts and offsets. Each must give an error code (the sanitizer build checks the rest).
#include "platform/Files.h"
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void Put32be(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f.at(at + i) = std::uint8_t(v >> (24 - 8 * i));
}
void Put32le(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f.at(at + i) = std::uint8_t(v >> (8 * i));
}
void Put16be(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
    f.at(at) = std::uint8_t(v >> 8), f.at(at + 1) = std::uint8_t(v);
}
void Put16le(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
    f.at(at) = std::uint8_t(v), f.at(at + 1) = std::uint8_t(v >> 8);
}
std::size_t Find(const std::vector<std::uint8_t>& f, std::initializer_list<std::uint8_t> what,
                 std::size_t from = 0) {
    std::vector<std::uint8_t> w(what);
    auto it = std::search(f.begin() + std::ptrdiff_t(from), f.end(), w.begin(), w.end());
    return it == f.end() ? std::string::npos : std::size_t(it - f.begin());
}

// Small valid files, made by our savers or by the peers.
std::vector<std::uint8_t> Saved(Saver save, std::uint32_t bits, const char* ext, std::int32_t param = 0) {
    TempDir dir;
    Record r = NewRecord();
    FillPattern(r.get(), 8, 5, bits);
    SAVESTR s{{param, 0, 0, 0}};
    std::string file = dir.File(std::string("v.") + ext);
    EXPECT_EQ(save(file.c_str(), r.get(), &s), ER_SUCCESS);
    return ReadAll(file);
}
std::vector<std::uint8_t> Peer(const std::string& command) {
    TempDir dir;
    std::string cmd = command;
    for (std::size_t at; (at = cmd.find("$D")) != std::string::npos;)
        cmd.replace(at, 2, dir.File(""));
    int status = 0;
    Shell(cmd + " 2>&1", &status);
    EXPECT_EQ(status, 0) << cmd;
    return ReadAll(dir.File("v"));
}

std::vector<std::uint8_t> TinyIcon() {
    vellorin::ByteWriter w;
    w.u16le(0), w.u16le(1), w.u16le(1);
    w.u8(2), w.u8(2), w.u8(2), w.u8(0), w.u16le(1), w.u16le(1), w.u32le(40 + 8 + 16), w.u32le(22);
    w.u32le(40), w.i32le(2), w.i32le(4), w.u16le(1), w.u16le(1), w.u32le(0), w.u32le(16);
    w.zeros(16);
    w.u32le(0), w.u32le(0x00FFFFFF);
    w.u32le(0x40), w.u32le(0x80), w.u32le(0), w.u32le(0x40);
    return w.buffer();
}

std::vector<std::uint8_t> TinyAni() {
    std::vector<std::uint8_t> icon = TinyIcon();
    vellorin::ByteWriter w;
    auto tag = [&](const char* t) { w.bytes(t, 4); };
    tag("RIFF"), w.u32le(0), tag("ACON");
    tag("anih"), w.u32le(36), w.u32le(36), w.u32le(2), w.u32le(2), w.zeros(16), w.u32le(6), w.u32le(3);
    tag("seq "), w.u32le(8), w.u32le(1), w.u32le(0);
    tag("LIST"), w.u32le(4 + 2 * (8 + std::uint32_t(icon.size()))), tag("fram");
    for (int i = 0; i < 2; ++i)
        tag("icon"), w.u32le(std::uint32_t(icon.size())), w.bytes(icon);
    w.patch32le(4, std::uint32_t(w.size() - 8));
    return w.buffer();
}

struct Sample {
    const char* name;
    const char* format;
    Loader load;
    std::vector<std::uint8_t> (*make)();
    // Header fields to overwrite, one damaged file each.
    std::vector<std::vector<std::uint8_t>> (*damage)(const std::vector<std::uint8_t>&);
};
// CTest names the cases by what this prints: the format and the sample, the same at every build
// (a struct's own bytes hold pointers).
void PrintTo(const Sample& c, std::ostream* os) {
    *os << c.format << " " << c.name;
}

using Damaged = std::vector<std::vector<std::uint8_t>>;

Damaged BmpDamage(const std::vector<std::uint8_t>& f) {
    Damaged d;
    auto patch = [&](std::size_t at, std::uint32_t v) { d.push_back(f), Put32le(d.back(), at, v); };
    patch(18, 0x7FFFFFFF);                    // width
    patch(22, 0x80000000);                    // height, most negative
    patch(22, 40000);                         // height above the side cap
    patch(10, 0xFFFFFFF0);                    // pixel offset
    patch(46, 0xFFFFFFFF);                    // colours used
    patch(14, 0xFFFF);                        // header size
    patch(30, 1);                             // RLE8 on a 4-bit image
    d.push_back(f), Put16le(d.back(), 28, 3); // bit count 3
    return d;
}

Damaged PngDamage(const std::vector<std::uint8_t>& f) {
    Damaged d;
    // Each change keeps the header chunk's CRC right, so the field itself is what is judged.
    auto ihdr = [&](std::size_t at, std::uint32_t v, int bytes) {
        d.push_back(f);
        if (bytes == 4)
            Put32be(d.back(), at, v);
        else
            d.back()[at] = std::uint8_t(v);
        Put32be(d.back(), 29, Crc32(d.back().data() + 12, 17));
    };
    ihdr(16, 0x7FFFFFFF, 4);              // width
    ihdr(20, 40000, 4);                   // height above the side cap
    ihdr(16, 0, 4);                       // width 0
    ihdr(24, 3, 1);                       // bit depth 3
    ihdr(25, 7, 1);                       // colour type 7
    d.push_back(f), d.back()[45] ^= 0xFF; // damaged image data
    return d;
}

Damaged JpegDamage(const std::vector<std::uint8_t>& f) {
    Damaged d;
    std::size_t sof = Find(f, {0xFF, 0xC0});
    EXPECT_NE(sof, std::string::npos);
    d.push_back(f), Put16be(d.back(), sof + 5, 0xFFFF), Put16be(d.back(), sof + 7, 0xFFFF); // 65535 x 65535
    d.push_back(f), Put16be(d.back(), sof + 5, 0);                                          // height 0
    d.push_back(f), d.back()[sof + 9] = 200;                                                // component count
    d.push_back(f), Put16be(d.back(), sof + 2, 0xFFFF);                                     // segment length
    return d;
}

Damaged TiffDamage(const std::vector<std::uint8_t>& f) {
    Damaged d;
    std::uint32_t ifd = f[4] | f[5] << 8 | f[6] << 16 | std::uint32_t(f[7]) << 24;
    std::uint16_t n = std::uint16_t(f.at(ifd) | f.at(ifd + 1) << 8);
    for (std::uint16_t i = 0; i < n; ++i) {
        std::size_t e = ifd + 2 + 12 * i;
        std::uint16_t tag = std::uint16_t(f[e] | f[e + 1] << 8);
        if (tag == 256 || tag == 257) { // width, length
            d.push_back(f), Put16le(d.back(), e + 2, 4), Put32le(d.back(), e + 8, 0x7FFFFFFF);
            d.push_back(f), Put16le(d.back(), e + 2, 4), Put32le(d.back(), e + 8, 0);
        }
        // (A strip byte count beyond the file's end is harmless while the pixels are all there.)
        if (tag == 273) { // strip offset
            d.push_back(f), Put16le(d.back(), e + 2, 4), Put32le(d.back(), e + 4, 1),
                Put32le(d.back(), e + 8, 0xFFFFFFF0);
        }
        if (tag == 258) d.push_back(f), Put32le(d.back(), e + 8, 3); // bits per sample 3
    }
    d.push_back(f), Put16le(d.back(), ifd, 0xFFFF);   // entry count
    d.push_back(f), Put32le(d.back(), 4, 0xFFFFFFF0); // first directory offset
    EXPECT_GE(d.size(), 6u);
    return d;
}

Damaged GifDamage(const std::vector<std::uint8_t>& f) {
    Damaged d;
    std::size_t desc = Find(f, {0x2C, 0x00, 0x00});
    EXPECT_NE(desc, std::string::npos);
    d.push_back(f), Put16le(d.back(), desc + 5, 0xFFFF), Put16le(d.back(), desc + 7, 0xFFFF); // frame size
    d.push_back(f), Put16le(d.back(), desc + 5, 0);                                           // width 0
    d.push_back(f), Put16le(d.back(), 6, 0xFFFF),
        Put16le(d.back(), 8, 0xFFFF); // screen size alone is harmless
    d.pop_back();
    d.push_back(f), d.back()[desc + 10] = 8; // LZW code size byte becomes part of a shifted stream
    d.back()[desc + 9] |= 0x87;              // claims a local colour table that is not there
    return d;
}

Damaged JbigDamage(const std::vector<std::uint8_t>& f) {
    Damaged d;
    d.push_back(f), Put32be(d.back(), 4, 0xFFFFFFFF); // width
    d.push_back(f), Put32be(d.back(), 8, 0xFFFFFFFF); // height
    d.push_back(f), Put32be(d.back(), 12, 0);         // stripe height 0
    d.push_back(f), d.back()[2] = 255;                // planes
    return d;
}

Damaged IcoDamage(const std::vector<std::uint8_t>& f) {
    Damaged d;
    d.push_back(f), Put16le(d.back(), 4, 0xFFFF);      // page count
    d.push_back(f), Put32le(d.back(), 14, 0xFFFFFFFF); // page size
    d.push_back(f), Put32le(d.back(), 18, 0xFFFFFFF0); // page offset
    d.push_back(f), Put32le(d.back(), 26, 0x7FFFFFFF); // DIB width
    d.push_back(f), Put32le(d.back(), 30, 0x80000000); // DIB height
    d.push_back(f), Put32le(d.back(), 22, 0xFFFFFFFF); // DIB header size
    return d;
}

Damaged AniDamage(const std::vector<std::uint8_t>& f) {
    Damaged d;
    d.push_back(f), Put32le(d.back(), 4, 0xFFFFFFF0);  // RIFF size
    d.push_back(f), Put32le(d.back(), 16, 0xFFFFFFF0); // anih size
    std::size_t seq = Find(f, {'s', 'e', 'q', ' '});
    d.push_back(f), Put32le(d.back(), seq + 8, 0xFFFFFFFF); // a step naming a missing frame
    d.push_back(f), Put32le(d.back(), seq + 4, 0xFFFFFFF0); // seq size
    std::size_t icon = Find(f, {'i', 'c', 'o', 'n'});
    d.push_back(f), Put32le(d.back(), icon + 4, 0x7FFFFFFF);          // icon chunk size
    d.push_back(f), Put32le(d.back(), icon + 8 + 8 + 26, 0x7FFFFFFF); // frame's DIB width
    return d;
}

const Sample kSamples[] = {
    {"bmp", "BMP", bmp_load_image, [] { return Saved(bmp_save_image, 4, "bmp"); }, BmpDamage},
    {"png", "PNG", png_load_image, [] { return Saved(png_save_image, 24, "png"); }, PngDamage},
    {"png_palette", "PNG", png_load_image, [] { return Saved(png_save_image, 2, "png"); }, PngDamage},
    {"jpeg", "JPEG", jpeg_load_image, [] { return Saved(jpeg_save_image, 24, "jpg", 75); }, JpegDamage},
    {"tiff", "TIFF", tiff_load_image, [] { return Saved(tiff_save_image, 4, "tif"); }, TiffDamage},
    {"tiff_rgb", "TIFF", tiff_load_image, [] { return Saved(tiff_save_image, 24, "tif"); }, TiffDamage},
    {"gif", "GIF", gif_load_image,
     [] { return Peer("convert -size 4x3 xc:red \\( -size 2x2 xc:blue -repage +1+1 \\) gif:$Dv"); },
     GifDamage},
    {"jbig", "JBIG", jbig_load_image,
     [] { return Peer("convert -size 16x4 pattern:checkerboard -monochrome pbm:- | pbmtojbg > $Dv"); },
     JbigDamage},
    {"ico", "ICO", ico_load_image, TinyIcon, IcoDamage},
    {"cur", "CUR", cur_load_image, TinyIcon, IcoDamage},
    {"ani", "ANI", ani_load_image, TinyAni, AniDamage},
};

class Codec1Damage : public ::testing::TestWithParam<Sample> {};

TEST_P(Codec1Damage, ValidSampleLoadsButEveryPrefixFails) {
    const Sample& s = GetParam();
    const std::vector<std::uint8_t> valid = s.make();
    ASSERT_FALSE(valid.empty());
    TempDir dir;
    const std::string file = dir.File("d");
    WriteAll(file, valid);
    int rc;
    Load(s.load, file, &rc);
    ASSERT_EQ(rc, ER_SUCCESS) << "the unharmed sample must load";
    for (std::size_t n = 0; n < valid.size(); ++n) {
        WriteAll(file, std::vector<std::uint8_t>(valid.begin(), valid.begin() + std::ptrdiff_t(n)));
        Record r = Load(s.load, file, &rc);
        EXPECT_NE(rc, ER_SUCCESS) << "prefix of " << n << " of " << valid.size() << " bytes";
        EXPECT_EQ(r->psubimg, nullptr);
        EXPECT_EQ(r->p_bit_data, nullptr);
    }
}

TEST_P(Codec1Damage, OverwrittenHeaderFieldsFail) {
    const Sample& s = GetParam();
    const std::vector<std::uint8_t> valid = s.make();
    ASSERT_FALSE(valid.empty());
    TempDir dir;
    const std::string file = dir.File("d");
    const Damaged damaged = s.damage(valid);
    ASSERT_FALSE(damaged.empty());
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        WriteAll(file, damaged[i]);
        int rc;
        Record r = Load(s.load, file, &rc);
        EXPECT_NE(rc, ER_SUCCESS) << "damage #" << i;
        EXPECT_EQ(r->p_bit_data, nullptr) << "damage #" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Loaders, Codec1Damage, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Codec1DamageCodes, ForeignAndMissingFiles) {
    TempDir dir;
    WriteAll(dir.File("text"), std::vector<std::uint8_t>(64, 'x'));
    for (const Sample& s : kSamples) {
        int rc;
        Load(s.load, dir.File("text"), &rc);
        EXPECT_EQ(rc, ER_NONIMAGE) << s.name;
        Load(s.load, dir.File("missing"), &rc);
        EXPECT_EQ(rc, ER_FILERWERR) << s.name;
    }
}

} // namespace
