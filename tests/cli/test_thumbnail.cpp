// vellorin-cli thumbnail: the first four icons in the quarters of a transparent square, one icon
// alone filling it, and nothing written for a file that cannot be drawn.
#include <filesystem>

#include <gtest/gtest.h>

#include "cli/CliRunner.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"
#include "icon/PageBuilder.h"
#include "icon/uIconList.h"
#include "io/ISee.h"

using fixtures::TempDir;
using namespace vellorin;

namespace {

// A 32 x 32 24-bit icon of one colour (0xRRGGBB); `masked` makes the whole icon transparent.
std::unique_ptr<TQvIcon> SolidIcon(std::uint32_t rgb, bool masked = false) {
    // The Fill lambda gives byte i the value rgb >> 8 * (i % 3), so the bytes run blue, green,
    // red; for 0xC01020 they repeat 0x20, 0x10, 0xC0.
    auto icon = std::make_unique<TQvIcon>();
    icon->AddPage(test::MakePage(
        {.Width = 32,
         .Height = 32,
         .Bits = 24,
         .Fill = [rgb, masked](
                     std::size_t i) { return masked ? std::uint8_t(0) : std::uint8_t(rgb >> (8 * (i % 3))); },
         .MaskByte = std::uint8_t(masked ? 0xFF : 0x00)}));
    return icon;
}

std::string WriteLibrary(const TempDir& dir, const std::string& name,
                         const std::vector<std::uint32_t>& colors) {
    // A colour of 0 selects the fully transparent icon, so a black icon cannot be requested here.
    TQvIconList list;
    for (std::uint32_t c : colors)
        list.Add(c == 0 ? SolidIcon(0, true) : SolidIcon(c));
    TQvIcl writer;
    // EXPECT rather than ASSERT because the function returns a value; the path is returned even
    // when saving failed.
    EXPECT_TRUE(writer.SaveToFile(dir / name, list)) << writer.LastError;
    return dir / name;
}

TEST(CliThumbnail, FirstFourIconsFillTheQuartersOfATransparentSquare) {
    TempDir dir;
    // The fourth icon is all transparent; the fifth is not drawn.
    const std::string lib = WriteLibrary(dir, "lib.icl", {0xC01020, 0x20C040, 0x3050E0, 0, 0xFFFF00});
    // At -s 64 each quarter is 32 x 32, the icons' own size: the first icon goes top-left, the
    // second top-right, the third bottom-left and the masked fourth bottom-right.
    const CliResult r = RunCli({"thumbnail", "-s", "64", lib, dir / "thumb.png"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    TISeeBitmap png;
    png.LoadFromFile(dir / "thumb.png");
    ASSERT_EQ(png.Width(), 64) << png.LastError;
    ASSERT_EQ(png.Height(), 64);
    // Argb is alpha then red, green, blue, so the opaque 0xC01020 is read back as 0xFFC01020.
    const struct {
        int X, Y;
        std::uint32_t Argb;
    } expected[] = {
        {5, 5, 0xFFC01020},   {31, 31, 0xFFC01020}, {32, 0, 0xFF20C040},
        {63, 31, 0xFF20C040}, {0, 32, 0xFF3050E0},  {31, 63, 0xFF3050E0},
    };
    // Opposite corners of each quarter are sampled, e.g. (5,5) and (31,31) for the first icon and
    // (32,0) and (63,31) for the second.
    for (const auto& e : expected)
        EXPECT_EQ(png.GetPixelARGB(e.X, e.Y), e.Argb) << e.X << "," << e.Y;
    // Shifting by 24 keeps only alpha; the fourth quarter must be fully transparent, whatever its
    // colour channels hold.
    EXPECT_EQ(png.GetPixelARGB(40, 40) >> 24, 0u); // the transparent fourth icon
    EXPECT_EQ(png.GetPixelARGB(63, 63) >> 24, 0u);
}

TEST(CliThumbnail, OneIconFillsTheSquareAtTheDefaultSize) {
    TempDir dir;
    const std::string lib = WriteLibrary(dir, "one.icl", {0x808000});
    // Without -s the square is 128 pixels wide, so the single 32-pixel icon is enlarged to fill
    // it.
    const CliResult r = RunCli({"thumbnail", lib, dir / "one.out"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // A PNG whatever its name says (file managers pass names of their own).
    std::filesystem::copy_file(dir / "one.out", dir / "one.png");
    TISeeBitmap png;
    png.LoadFromFile(dir / "one.png");
    ASSERT_EQ(png.Width(), 128) << png.LastError;
    // Samples along the diagonal at both edges and the middle must all be the icon's opaque
    // colour.
    for (int at : {0, 64, 127})
        EXPECT_EQ(png.GetPixelARGB(at, at), 0xFF808000u) << at;
}

TEST(CliThumbnail, ADamagedFileWritesNothing) {
    TempDir dir;
    const std::string lib = WriteLibrary(dir, "good.icl", {0x112233, 0x445566});
    const auto bytes = fixtures::ReadFile(lib);
    // Only the first 200 bytes of a valid library are written, so cut.icl is truncated.
    fixtures::WriteFile(dir / "cut.icl", {bytes.begin(), bytes.begin() + 200});
    fixtures::WriteFile(dir / "empty.icl", {});
    // A truncated file, an empty one and a missing path must each exit with 1, name the file in
    // the error and leave no output.
    for (const std::string& bad : {dir / "cut.icl", dir / "empty.icl", dir / "missing.icl"}) {
        const CliResult r = RunCli({"thumbnail", bad, dir / "out.png"});
        EXPECT_EQ(r.Status, 1) << bad;
        EXPECT_NE(r.Err.find(bad), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png")) << bad;
    }
    // A size of 4, a size that is not a number, and a missing output path each end with status 2,
    // and again nothing is written.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"thumbnail", "-s", "4", lib, dir / "out.png"},
                                               {"thumbnail", "-s", "x", lib, dir / "out.png"},
                                               {"thumbnail", lib}}) {
        EXPECT_EQ(RunCli(args).Status, 2);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

} // namespace
