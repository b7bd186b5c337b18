// The codec bridge over real files: depth normalisation on load, multi-frame GIFs, save
// parameters, and a save-then-load round trip for every writable format at every depth.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <png.h>

#include "io/ISee.h"

namespace fs = std::filesystem;
using namespace vellorin;

namespace {

// Builds a per-process and per-test directory and starts it empty.
fs::path TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterised test names contain '/', which would otherwise create nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::temp_directory_path() / ("isee_files_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Writes the bytes exactly as given, in binary mode.
void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the command with its error output discarded; the raw status from std::system is returned,
// which is 0 when the command succeeds.
int Shell(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str());
}

// Writes a palette PNG of 2 bits per pixel with libpng: 5 x 3 pixels, index (x + y) % 4.
bool WriteTwoBitPng(const fs::path& p, const png_color (&colors)[4]) {
    // Writes through a C file handle, because libpng takes a FILE*.
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error; both structures and the file are released and false is
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // A 5 x 3 image at 2 bits per pixel with a four-colour palette and no interlacing.
    png_set_IHDR(png, info, 5, 3, 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colors, 4);
    png_write_info(png, info);
    for (int y = 0; y < 3; ++y) {
        // 5 pixels at 2 bits need 10 bits, so each row takes 2 bytes.
        png_byte row[2] = {0, 0};
        for (int x = 0; x < 5; ++x)
            row[x / 4] |= png_byte(((x + y) % 4) << (6 - 2 * (x % 4)));
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of fclose is returned so that a failed final flush counts as a failed write.
    return std::fclose(f) == 0;
}

// A 2-bit palette image has no matching bitmap pixel format, so it loads widened to 4 bits with
// its colours intact.
TEST(ISeeFiles, TwoBitPngLoadsAsFourBitBitmap) {
    fs::path dir = TempDir();
    const png_color colors[4] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {250, 250, 10}};
    ASSERT_TRUE(WriteTwoBitPng(dir / "two.png", colors));
    TISeeBitmap b;
    b.LoadFromFile((dir / "two.png").string());
    ASSERT_FALSE(b.Empty()) << b.LastError;
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf4bit);
    EXPECT_EQ(b.BitCount, 4);
    ASSERT_EQ(b.Width(), 5);
    ASSERT_EQ(b.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const png_color& c = colors[(x + y) % 4];
            // Every pixel is checked against the palette colour of its index (x + y) % 4.
            EXPECT_EQ(b.GetPixel(x, y), RGB(c.red, c.green, c.blue)) << x << "," << y;
        }
    fs::remove_all(dir);
}

// A BMP file: 40-byte header, bit-field masks when given, then the rows bottom-up.
std::vector<std::uint8_t> Bmp(int width, int height, int bits, std::uint32_t compression,
                              const std::vector<std::uint32_t>& masks,
                              const std::vector<std::uint8_t>& rows) {
    // Builds the file byte by byte in little-endian order.
    std::vector<std::uint8_t> out;
    // Low byte first; u32 builds on it as the low half followed by the high half.
    auto u16 = [&](std::uint32_t v) { out.push_back(std::uint8_t(v)), out.push_back(std::uint8_t(v >> 8)); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // The pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // mask; with three masks that is 66.
    std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(masks.size());
    out.push_back('B'), out.push_back('M');
    // Total file size, a reserved zero, then the offset of the pixel data.
    u32(offset + std::uint32_t(rows.size())), u32(0), u32(offset);
    // Header size, width and height, one plane, then bits per pixel; a positive height means the
    // rows are stored bottom-up.
    u32(40), u32(std::uint32_t(width)), u32(std::uint32_t(height)), u16(1), u16(std::uint32_t(bits));
    // Compression type, pixel data size and the horizontal and vertical resolution, then zero
    // colours used and zero colours important.
    u32(compression), u32(std::uint32_t(rows.size())), u32(2835), u32(2835), u32(0), u32(0);
    for (auto m : masks)
        u32(m);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

TEST(ISeeFiles, TrueColourDepthsAreKeptOrConverted) {
    fs::path dir = TempDir();
    // 24 bits, standard layout: used as it is.
    WriteBytes(dir / "rgb.bmp", Bmp(2, 1, 24, 0, {}, {30, 20, 10, 60, 50, 40, 0, 0}));
    // 32 bits with the masks in R, G, B order from the low byte: converted to the plain layout.
    WriteBytes(dir / "rgbx.bmp",
               Bmp(2, 1, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, {10, 20, 30, 0, 40, 50, 60, 0}));
    // Both files must read back as the same two colours, whatever their layout in the file.
    for (const char* name : {"rgb.bmp", "rgbx.bmp"}) {
        SCOPED_TRACE(name);
        TISeeBitmap b;
        b.LoadFromFile((dir / name).string());
        ASSERT_FALSE(b.Empty()) << b.LastError;
        EXPECT_EQ(b.GetPixel(0, 0), RGB(10, 20, 30));
        EXPECT_EQ(b.GetPixel(1, 0), RGB(40, 50, 60));
    }
    TISeeBitmap b;
    b.LoadFromFile((dir / "rgb.bmp").string());
    // BitCount records the file's depth: 24 for the plain file, 32 for the masked one.
    EXPECT_EQ(b.BitCount, 24);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    b.LoadFromFile((dir / "rgbx.bmp").string());
    EXPECT_EQ(b.BitCount, 32);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    fs::remove_all(dir);
}

TEST(ISeeFiles, GifWithThreeFramesGivesTwoExtraImages) {
    fs::path dir = TempDir();
    fs::path gif = dir / "anim.gif";
    // ImageMagick's convert must be on the path; it builds a 6 x 5 red frame, a 3 x 2 blue frame
    // at +2+1 and a 2 x 2 lime frame at +4+3.
    ASSERT_EQ(Shell("convert -size 6x5 xc:red \\( -size 3x2 xc:blue -repage +2+1 \\) "
                    "\\( -size 2x2 xc:lime -repage +4+3 \\) -set delay 7 '" +
                    gif.string() + "'"),
              0);
    TISeeBitmap b;
    b.LoadFromFile(gif.string());
    ASSERT_FALSE(b.Empty()) << b.LastError;
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(b.Height(), 5);
    // The main image is the first frame, the full red one.
    EXPECT_EQ(b.GetPixel(5, 4), RGB(255, 0, 0));
    ASSERT_EQ(b.SubImages.Count(), 2);
    const struct {
        int left, top, w, h;
        TColor c;
    } frames[] = {{2, 1, 3, 2, RGB(0, 0, 255)}, {4, 3, 2, 2, RGB(0, 255, 0)}};
    for (int i = 0; i < 2; ++i) {
        const TISeeSubImage& e = b.SubImages[i];
        EXPECT_EQ(e.Left, frames[i].left);
        EXPECT_EQ(e.Top, frames[i].top);
        ASSERT_EQ(e.Bitmap->Width(), frames[i].w);
        ASSERT_EQ(e.Bitmap->Height(), frames[i].h);
        // Both frames are at least 2 x 2, so pixel (1, 1) lies inside each.
        EXPECT_EQ(e.Bitmap->GetPixel(1, 1), frames[i].c);
    }
    // The frames play in file order: the main image, then the two extra images.
    EXPECT_EQ(b.PlayOrder.Values(), (std::vector<std::uint32_t>{0, 1, 2}));
    fs::remove_all(dir);
}

// ---- Round trips ----

struct RoundTrip {
    // Used as the format name for SaveAs and as the file's extension.
    const char* ext;
    // Depth of the source bitmap, mapped to a pixel format by PixelFormatForBits.
    int bits;
    bool grey = false; // the format's form at this depth is grey (PGM, 8-bit JPEG)
    int tolerance = 0; // largest channel difference allowed (lossy formats)
    int option = 0;    // PnmStoredType / TiffCompress / JpegQuality when non-zero
};

// Google Test calls this to print a parameter in failure messages.
void PrintTo(const RoundTrip& rt, std::ostream* os) {
    *os << rt.ext << " " << rt.bits << " bits, option " << rt.option;
}

// Builds the test name, for example "PBM_8_opt1"; Google Test accepts only letters, digits and
// underscores here.
std::string Name(const ::testing::TestParamInfo<RoundTrip>& info) {
    std::string s = std::string(info.param.ext) + "_" + std::to_string(info.param.bits);
    if (info.param.option) s += "_opt" + std::to_string(info.param.option);
    return s;
}

// An image whose colours fit the depth exactly: black and white at 1 bit, 16 colours at 4 bits,
// 256 greys or 200 colours at 8 bits; smooth at 24 bits for lossy formats.
TBitmap SourceImage(const RoundTrip& rt, int w, int h) {
    // Drawn at 24 bits and then reduced, with colours chosen so the reduction loses nothing.
    TBitmap src(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TColor c;
            int i = x + y * w;
            // At 1 bit, columns come in pairs that alternate between black and white, shifted by
            // one on each row.
            if (rt.bits == 1)
                c = ((x / 2 + y) % 2) ? clWhite : clBlack;
            else if (rt.bits == 4)
                c = RGB(std::uint8_t((i % 16) * 17), std::uint8_t(255 - (i % 16) * 13),
                        std::uint8_t((i % 16) * 5));
            else if (rt.bits == 8 && rt.grey) {
                // A lossy grey image gets a smooth ramp that reaches at most (31 + 31) * 4 = 248
                // at 32 x 32; a lossless one gets scattered greys from (i * 7) % 256.
                std::uint8_t g = std::uint8_t(rt.tolerance ? (x + y) * 4 : (i * 7) % 256);
                c = RGB(g, g, g);
            } else if (rt.bits == 8)
                c = RGB(std::uint8_t((i % 200) * 3), std::uint8_t((i % 200) * 11), std::uint8_t(i % 200));
            else if (rt.tolerance)
                c = RGB(std::uint8_t(x * 8), std::uint8_t(y * 8), 128);
            else
                c = RGB(std::uint8_t(x * 19 + y), std::uint8_t(y * 23 + 1), std::uint8_t((x * y * 7) % 256));
            src.SetPixel(x, y, c);
        }
    // The reduction to the target depth happens here, after every pixel has been set.
    src.SetPixelFormat(PixelFormatForBits(rt.bits));
    return src;
}

class ISeeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ISeeRoundTrip, SavedFileLoadsWithTheSamePixels) {
    const RoundTrip& rt = GetParam();
    fs::path dir = TempDir();
    // Lossy formats use a 32 x 32 smooth image; the others use 13 x 7, whose width is not a
    // multiple of the row padding.
    const int w = rt.tolerance ? 32 : 13, h = rt.tolerance ? 32 : 7;
    TBitmap src = SourceImage(rt, w, h);
    ASSERT_EQ(src.PixelFormat(), PixelFormatForBits(rt.bits));

    TISeeBitmap out;
    // Assigning a plain TBitmap brings its pixels and pixel format into the bridge bitmap.
    out.Assign(&src);
    if (rt.option) {
        // All three option fields take the option value, so one table entry serves PBM and TIF
        // alike.
        out.PnmStoredType = std::uint8_t(rt.option == 1);
        out.TiffCompress = std::uint8_t(rt.option == 1);
        out.JpegQuality = rt.option;
    } else {
        // Without an option, JPEG saves use quality 95, the quality that the tolerance of 12 is
        // set for.
        out.JpegQuality = 95;
    }
    std::string file = (dir / (std::string("image.") + rt.ext)).string();
    ASSERT_TRUE(out.SaveAs(rt.ext, file)) << out.LastError;
    EXPECT_EQ(out.PixelFormat(), src.PixelFormat()) << "saving does not change the bitmap";

    TISeeBitmap in;
    in.LoadFromFile(file);
    ASSERT_FALSE(in.Empty()) << in.LastError;
    ASSERT_EQ(in.Width(), w);
    ASSERT_EQ(in.Height(), h);

    // 16-bit pixels travel as 5-5-5: both sides are compared in that form.
    TBitmap expected = src, actual = in;
    // 16-bit pixels are compared at 15 bits, so the unused bit cannot cause a false mismatch.
    if (rt.bits == 16) {
        expected.SetPixelFormat(TPixelFormat::pf15bit);
        actual.SetPixelFormat(TPixelFormat::pf15bit);
    }
    int worst = 0, mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TColor a = expected.GetPixel(x, y), b = actual.GetPixel(x, y);
            // The largest difference of the three channels for this pixel.
            int d = std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                              std::abs(GetBValue(a) - GetBValue(b))});
            worst = std::max(worst, d);
            // Only the first three bad pixels are reported; EXPECT_LE below still fails the test
            // for any further ones.
            if (d > rt.tolerance && mismatches++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a << " became " << b;
        }
    EXPECT_LE(worst, rt.tolerance);
    fs::remove_all(dir);
}

// JPEG at quality 95 (and TIFF with JPEG compression) on a smooth image: each channel within 12.
INSTANTIATE_TEST_SUITE_P(
    AllWritableFormats, ISeeRoundTrip,
    ::testing::Values(RoundTrip{"BMP", 1}, RoundTrip{"BMP", 4}, RoundTrip{"BMP", 8}, RoundTrip{"BMP", 16},
                      RoundTrip{"BMP", 24}, RoundTrip{"BMP", 32}, RoundTrip{"DIB", 24},
                      RoundTrip{"JPG", 8, true, 12}, RoundTrip{"JPG", 24, false, 12}, RoundTrip{"PCX", 1},
                      RoundTrip{"PCX", 4}, RoundTrip{"PCX", 8}, RoundTrip{"PCX", 24}, RoundTrip{"PIC", 24},
                      RoundTrip{"PIX", 24}, RoundTrip{"PBM", 1}, RoundTrip{"PBM", 8, true},
                      RoundTrip{"PBM", 24}, RoundTrip{"PBM", 1, false, 0, 1}, RoundTrip{"PBM", 8, true, 0, 1},
                      RoundTrip{"PBM", 24, false, 0, 1},
                      // PNG's 2-bit depth has no bitmap pixel format; loading 2-bit PNGs is tested above.
                      RoundTrip{"PNG", 1}, RoundTrip{"PNG", 4}, RoundTrip{"PNG", 8}, RoundTrip{"PNG", 24},
                      RoundTrip{"RAS", 24}, RoundTrip{"RLA", 24}, RoundTrip{"RLE", 8}, RoundTrip{"RLE", 24},
                      RoundTrip{"SGI", 24}, RoundTrip{"TGA", 8}, RoundTrip{"TGA", 16}, RoundTrip{"TGA", 24},
                      RoundTrip{"TGA", 32}, RoundTrip{"TIF", 1}, RoundTrip{"TIF", 4}, RoundTrip{"TIF", 8},
                      RoundTrip{"TIF", 24}, RoundTrip{"TIF", 24, false, 12, 1}, RoundTrip{"XBM", 1},
                      RoundTrip{"XPM", 1}, RoundTrip{"XPM", 4}, RoundTrip{"XPM", 8}),
    Name);

TEST(ISeeFiles, SaveParametersReachTheFile) {
    fs::path dir = TempDir();
    // The smooth 32 x 32 image, so JPEG file sizes and quality estimates are meaningful.
    TBitmap src = SourceImage(RoundTrip{"JPG", 24, false, 12}, 32, 32);
    TISeeBitmap b;
    b.Assign(&src);

    // PNM: text unless the stored type is binary; "PPM" is the PBM entry.
    b.PnmStoredType = 0;
    // The lower-case "ppm" finds the PBM entry; stored type 0 gives the text "P3" header.
    ASSERT_TRUE(b.SaveAs("ppm", (dir / "t.ppm").string())) << b.LastError;
    EXPECT_EQ(ReadText(dir / "t.ppm").substr(0, 2), "P3");
    b.PnmStoredType = 1;
    ASSERT_TRUE(b.SaveAs("PPM", (dir / "b.ppm").string())) << b.LastError;
    // Stored type 1 gives the binary "P6" header.
    EXPECT_EQ(ReadText(dir / "b.ppm").substr(0, 2), "P6");

    // JPEG: the quality is the one set on the bitmap ("JPEG" is the JPG entry).
    b.JpegQuality = 10;
    ASSERT_TRUE(b.SaveAs("JPEG", (dir / "low.jpg").string())) << b.LastError;
    b.JpegQuality = 100;
    ASSERT_TRUE(b.SaveAs("JPG", (dir / "high.jpg").string())) << b.LastError;
    // A lower quality gives a smaller file, which shows the quality reached the encoder.
    EXPECT_LT(fs::file_size(dir / "low.jpg"), fs::file_size(dir / "high.jpg"));
    // ImageMagick estimates the quality from the quantisation tables.
    Shell("identify -format %Q '" + (dir / "low.jpg").string() + "' > '" + (dir / "q.txt").string() + "'");
    EXPECT_EQ(ReadText(dir / "q.txt"), "10");

    // TIFF: compression 1 is JPEG compression, as another reader sees it.
    b.TiffCompress = 1;
    ASSERT_TRUE(b.SaveAs("TIFF", (dir / "c.tif").string())) << b.LastError;
    b.TiffCompress = 0;
    ASSERT_TRUE(b.SaveAs("TIF", (dir / "n.tif").string())) << b.LastError;
    // identify prints the compression name of each TIFF, and the two names are compared.
    Shell("identify -format %C '" + (dir / "c.tif").string() + "' > '" + (dir / "c.txt").string() + "'");
    Shell("identify -format %C '" + (dir / "n.tif").string() + "' > '" + (dir / "n.txt").string() + "'");
    EXPECT_EQ(ReadText(dir / "c.txt"), "JPEG");
    EXPECT_EQ(ReadText(dir / "n.txt"), "None");
    fs::remove_all(dir);
}

TEST(ISeeFiles, SaveReplacesAnExistingFileWhole) {
    fs::path dir = TempDir();
    std::string file = (dir / "x.bmp").string();
    { std::ofstream(file) << std::string(100000, 'x'); }
    // A permission mode is set on the old file so the check below can see whether the replacement
    // keeps it.
    fs::permissions(file, fs::perms(0640));
    TISeeBitmap b(3, 2);
    b.SetPixel(2, 1, RGB(1, 2, 3));
    ASSERT_TRUE(b.SaveAs("BMP", file)) << b.LastError;
    // The new file is far smaller than the old one, so nothing of the old content remains.
    EXPECT_LT(fs::file_size(file), 1000u);
    // The mode of the old file survives the replacement, even though the data is written through a
    // temporary file.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
    TISeeBitmap in;
    in.LoadFromFile(file);
    EXPECT_EQ(in.GetPixel(2, 1), RGB(1, 2, 3));
    // Only x.bmp remains, so the temporary was renamed into place.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(ISeeFiles, DamagedFileGivesTheLibraryMessage) {
    fs::path dir = TempDir();
    // The first bytes of a PNG signature followed by junk, so the PNG loader runs and then fails.
    WriteBytes(dir / "bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    WriteBytes(dir / "text.gif", {'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!'});
    TISeeBitmap b(2, 2);
    b.LoadFromFile((dir / "bad.png").string());
    EXPECT_TRUE(b.Empty());
    // Either library message is accepted for the damaged PNG.
    EXPECT_TRUE(b.LastError == "The file is bad image." || b.LastError == "The file is not image file.")
        << b.LastError;
    b.LoadFromFile((dir / "text.gif").string());
    EXPECT_TRUE(b.Empty());
    // For text behind a GIF extension, only some message is required.
    EXPECT_FALSE(b.LastError.empty());
    fs::remove_all(dir);
}

} // namespace
