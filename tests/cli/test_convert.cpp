// vellorin-cli convert: files written by ImageMagick, converted by us to PPM, give the pixels
// ImageMagick's own PPM gives; the depth chosen for the output; exit statuses and messages.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/CliRunner.h"

namespace fs = std::filesystem;

namespace {

// Per-test folder keyed by process id and test name. Parameterised names hold '/', which is
// replaced so the name stays one path component. Leftovers from an earlier run are removed first.
fs::path TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::temp_directory_path() / ("cli_convert_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns std::system's raw status with stderr discarded, so only 0 means success.
int Shell(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str());
}

// A netpbm image of any of the six kinds, as RGB triples.
struct Pixmap {
    int width = 0, height = 0;
    // Holds width * height * 3 values, each scaled to 0..255.
    std::vector<int> rgb;
};

// Reads the header numbers, skipping "#" comments. P1 and P4 carry no maxval. Returns false on a
// header or pixel that runs past the data.
bool ParsePnm(const std::string& bytes, Pixmap& out) {
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
    };
    auto number = [&](int& v) {
        skipSpace();
        if (pos >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[pos]))) return false;
        v = 0;
        while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])))
            v = v * 10 + (bytes[pos++] - '0');
        return true;
    };
    if (bytes.size() < 2 || bytes[0] != 'P') return false;
    int kind = bytes[1] - '0';
    pos = 2;
    int maxval = 1;
    if (!number(out.width) || !number(out.height)) return false;
    if (kind != 1 && kind != 4 && !number(maxval)) return false;
    if (kind >= 4) ++pos; // the single white-space byte before binary data
    out.rgb.clear();
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int channels = (kind == 3 || kind == 6) ? 3 : 1;
            int v[3];
            for (int c = 0; c < channels; ++c) {
                if (kind == 4) {
                    std::size_t at = pos + std::size_t(x / 8);
                    if (at >= bytes.size()) return false;
                    // P4 packs eight pixels per byte, highest bit first, and 1 means black.
                    v[c] = (static_cast<unsigned char>(bytes[at]) >> (7 - x % 8)) & 1;
                } else if (kind >= 5) {
                    if (pos >= bytes.size()) return false;
                    v[c] = static_cast<unsigned char>(bytes[pos++]);
                } else if (!number(v[c])) {
                    return false;
                }
            }
            if (channels == 1) {
                // Grey values are scaled to 255 and repeated into all three channels. With maxval
                // 15 a value of 7 becomes 7*255/15 = 119, and a bitmap 1 becomes 0.
                int g = (kind == 1 || kind == 4) ? (v[0] ? 0 : 255) : v[0] * 255 / maxval;
                out.rgb.insert(out.rgb.end(), {g, g, g});
            } else {
                for (int c = 0; c < 3; ++c)
                    out.rgb.push_back(v[c] * 255 / maxval);
            }
        }
        // Each P4 row is padded to whole bytes: a 7-pixel row takes (7+7)/8 = 1 byte.
        if (kind == 4) pos += std::size_t((out.width + 7) / 8);
    }
    return true;
}

// A 7 x 5 picture of six colours (few enough for GIF and palettes), written as a binary PPM.
void WriteSourcePpm(const fs::path& p) {
    const int colours[6][3] = {{255, 0, 0},     {0, 128, 0},  {0, 0, 255},
                               {255, 255, 255}, {20, 40, 60}, {250, 200, 0}};
    std::ostringstream s;
    s << "P6\n7 5\n255\n";
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 3; ++c)
                s.put(char(colours[(x + 2 * y) % 6][c]));
    std::ofstream(p, std::ios::binary) << s.str();
}

class ConvertAgainstImageMagick : public ::testing::TestWithParam<const char*> {};

TEST_P(ConvertAgainstImageMagick, OurPpmEqualsTheirs) {
    fs::path dir = TempDir();
    std::string ext = GetParam();
    fs::path src = dir / "src.ppm", theirs = dir / ("their." + ext), ourPpm = dir / "ours.ppm",
             theirPpm = dir / "their.ppm";
    WriteSourcePpm(src);
    // ImageMagick writes the source in the tested format, then turns its own file into an 8-bit
    // PPM as the reference.
    ASSERT_EQ(Shell("convert '" + src.string() + "' '" + theirs.string() + "'"), 0);
    ASSERT_EQ(Shell("convert '" + theirs.string() + "' -depth 8 'ppm:" + theirPpm.string() + "'"), 0);

    CliResult r = RunCli({"convert", theirs.string(), ourPpm.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    Pixmap a, b;
    ASSERT_TRUE(ParsePnm(ReadAll(ourPpm), a));
    ASSERT_TRUE(ParsePnm(ReadAll(theirPpm), b));
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    // Both sides go through ParsePnm first, so a different netpbm kind or maxval in our PPM still
    // compares equal.
    EXPECT_EQ(a.rgb, b.rgb);
    fs::remove_all(dir);
}

// Not TGA: this ImageMagick writes TGA rows top first while declaring the bottom-left origin
// (netpbm's tgatoppm reads those files upside down against ImageMagick, as we do).
INSTANTIATE_TEST_SUITE_P(Formats, ConvertAgainstImageMagick,
                         ::testing::Values("png", "bmp", "gif", "tif", "pcx", "sgi", "ras", "xpm", "pgm",
                                           "psd"));

// The depth written is the image's own when the format writes it, else the format's default;
// --depth overrides.
TEST(Convert, ChoosesTheDepthAsTheExportersDo) {
    fs::path dir = TempDir();
    fs::path src = dir / "src.ppm";
    WriteSourcePpm(src);
    fs::path pal = dir / "pal.png";
    // The PNG8: prefix makes ImageMagick write an 8-bit palette PNG.
    ASSERT_EQ(Shell("convert '" + src.string() + "' PNG8:'" + pal.string() + "'"), 0);

    auto bmpBits = [&](const fs::path& p) {
        std::string s = ReadAll(p);
        // Byte 28 is the low byte of the BMP info header's bits-per-pixel field. Files too short
        // give -1.
        return s.size() > 29 ? int(static_cast<unsigned char>(s[28])) : -1;
    };
    // An 8-bit image stays 8-bit in BMP; a 24-bit one stays 24-bit.
    ASSERT_EQ(RunCli({"convert", pal.string(), (dir / "a.bmp").string()}).Status, 0);
    EXPECT_EQ(bmpBits(dir / "a.bmp"), 8);
    ASSERT_EQ(RunCli({"convert", src.string(), (dir / "b.bmp").string()}).Status, 0);
    EXPECT_EQ(bmpBits(dir / "b.bmp"), 24);
    // XBM writes only 1 bit; a 24-bit image goes to its default depth.
    ASSERT_EQ(RunCli({"convert", src.string(), (dir / "c.xbm").string()}).Status, 0);
    // An XBM file is C source, so "#define" shows it was written as XBM.
    EXPECT_NE(ReadAll(dir / "c.xbm").find("#define"), std::string::npos);
    // --depth 1 gives a bitmap (P1), --depth 4 a 4-bit BMP.
    ASSERT_EQ(RunCli({"convert", "--depth", "1", src.string(), (dir / "d.pbm").string()}).Status, 0);
    EXPECT_EQ(ReadAll(dir / "d.pbm").substr(0, 2), "P1");
    ASSERT_EQ(RunCli({"convert", "--depth=4", src.string(), (dir / "e.bmp").string()}).Status, 0);
    EXPECT_EQ(bmpBits(dir / "e.bmp"), 4);
    // The converted 4-bit file still holds the six colours exactly.
    ASSERT_EQ(RunCli({"convert", (dir / "e.bmp").string(), (dir / "e.ppm").string()}).Status, 0);
    Pixmap a, b;
    ASSERT_TRUE(ParsePnm(ReadAll(dir / "e.ppm"), a));
    ASSERT_TRUE(ParsePnm(ReadAll(src), b));
    EXPECT_EQ(a.rgb, b.rgb);
    fs::remove_all(dir);
}

TEST(Convert, ExitStatusesAndMessages) {
    fs::path dir = TempDir();
    fs::path src = dir / "src.ppm";
    WriteSourcePpm(src);
    std::string out = (dir / "out.png").string();
    fs::create_directories(dir / "folder.png");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err; // part of stderr
    } cases[] = {
        {{"convert"}, 2, "needs an input and an output file"},
        {{"convert", src.string()}, 2, "needs an input and an output file"},
        {{"convert", src.string(), out, out}, 2, "needs an input and an output file"},
        {{"convert", "--frobnicate", src.string(), out}, 2, "unknown option"},
        {{"convert", "--depth", src.string(), out}, 2, "--depth"},
        {{"convert", "--depth", "3", src.string(), out}, 2, "--depth takes"},
        {{"convert", "--depth", "16", src.string(), out}, 2, "cannot write 16 bits"},
        {{"convert", (dir / "missing.png").string(), out},
         1,
         "missing.png: File read/write failed. (No such file or directory)"},
        {{"convert", (dir / "folder.png").string(), out},
         1,
         "folder.png: File read/write failed. (is a folder, not a file)"},
        {{"convert", (dir / "src.xyz").string(), out}, 1, "Not support this file type."},
        {{"convert", src.string(), (dir / "out.ico").string()}, 1, "No support this file type."},
        {{"convert", src.string(), (dir / "out").string()}, 1, "No support this file type."},
        {{"convert", src.string(), (dir / "no" / "out.png").string()},
         1,
         "out.png: File read/write failed. (No such file or directory)"},
    };
    for (const auto& c : cases) {
        // Traces by the first argument after "convert", or "no arguments" for the bare command.
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no arguments");
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    // No failing case left an output file behind.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "out.ico"));

    CliResult help = RunCli({"convert", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: vellorin-cli convert"), std::string::npos);
    EXPECT_NE(help.Out.find("inputs must be regular files"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
