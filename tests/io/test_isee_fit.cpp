// Fitted loads: a bridge asked for a picture of at most 128 pixels a side gets from the codecs
// that decode row by row (PNG, TIFF, JPEG) the same picture that loading it whole and scaling it
// down gives (with its alpha, colours weighted by it); the rest, and pictures that already fit,
// load whole.
#include <cstdlib>

#include <gtest/gtest.h>

#include "formats/TempDir.h"
#include "io/ISee.h"
#include "platform/Resample.h"

using namespace vellorin;
using fixtures::TempDir;

namespace {

// A picture with smooth gradients, a few sharp edges and (in 32 bits) varying alpha.
TISeeBitmap* Paint(TISeeBitmap& b, int w, int h, TPixelFormat pf) {
    b.SetPixelFormat(TPixelFormat::pf32bit);
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = (x / 17 + y / 13) % 5 == 0;
            const std::uint32_t a = std::uint32_t((x * 7 + y) % 256);
            b.SetPixelARGB(x, y,
                           (a << 24) | (std::uint32_t(edge ? 255 : x * 255 / w) << 16) |
                               (std::uint32_t(y * 255 / h) << 8) | std::uint32_t((x + y) & 0xFF));
        }
    b.SetPixelFormat(pf);
    return &b;
}

// The picture loaded whole and scaled down as a page would be: B,G,R, or B,G,R,A for a picture
// with alpha (`channels` tells which).
std::vector<std::uint8_t> WholeThenReduced(const std::string& file, int& w, int& h, int& channels) {
    TISeeBitmap whole;
    whole.LoadFromFile(file);
    EXPECT_FALSE(whole.Empty()) << whole.LastError;
    w = std::min(whole.Width(), kIconPageSide), h = std::min(whole.Height(), kIconPageSide);
    channels = whole.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    std::vector<std::uint8_t> out(std::size_t(w) * h * channels);
    auto rowAt = [&](int y) { return out.data() + std::size_t(y) * w * channels; };
    if (channels == 4)
        pixel::ReduceToBgra(whole, w, h, rowAt);
    else
        pixel::ReduceToBgr(whole, w, h, rowAt);
    return out;
}

std::vector<std::uint8_t> Rows(const TBitmap& b, int channels) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < b.Height(); ++y)
        out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + std::size_t(b.Width()) * channels);
    return out;
}

struct Case {
    const char* name;
    const char* ext;
    TPixelFormat pf;
    int w, h;
    bool fitted; // the codec fits the picture while decoding; else it loads whole
    int worst;   // the largest difference of a channel from the whole picture reduced
    double mean; // and the mean difference
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.ext << " " << c.w << "x" << c.h << ", " << c.name;
}

class FittedLoad : public ::testing::TestWithParam<Case> {};

TEST_P(FittedLoad, GivesThePictureScaledDownAsAWholeLoadWould) {
    const Case& c = GetParam();
    TempDir dir;
    const std::string file = dir / (std::string("p.") + c.ext);
    TISeeBitmap source;
    ASSERT_TRUE(Paint(source, c.w, c.h, c.pf)->SaveAs(c.ext, file)) << source.LastError;

    TISeeBitmap fitted;
    fitted.FitWithin = kIconPageSide;
    fitted.LoadFromFile(file);
    ASSERT_FALSE(fitted.Empty()) << fitted.LastError;
    if (!c.fitted) {
        EXPECT_EQ(fitted.Width(), c.w);
        EXPECT_EQ(fitted.Height(), c.h);
        return;
    }
    int w = 0, h = 0, channels = 3;
    const std::vector<std::uint8_t> want = WholeThenReduced(file, w, h, channels);
    ASSERT_EQ(fitted.Width(), w);
    ASSERT_EQ(fitted.Height(), h);
    const TPixelFormat pf = channels == 4 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    if (c.w > kIconPageSide || c.h > kIconPageSide) {
        EXPECT_EQ(fitted.PixelFormat(), pf);
    }
    fitted.SetPixelFormat(pf);
    const std::vector<std::uint8_t> got = Rows(fitted, channels);
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    double total = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(want[i]));
        worst = std::max(worst, d);
        total += d;
    }
    EXPECT_LE(worst, c.worst);
    EXPECT_LE(total / double(got.size()), c.mean);
}

const Case kCases[] = {
    {"PngBilevel", "PNG", TPixelFormat::pf1bit, 1000, 300, true, 0, 0},
    {"PngPalette4", "PNG", TPixelFormat::pf4bit, 257, 129, true, 0, 0},
    {"PngPalette8", "PNG", TPixelFormat::pf8bit, 300, 140, true, 0, 0},
    {"PngRgb", "PNG", TPixelFormat::pf24bit, 640, 480, true, 0, 0},
    {"PngRgba", "PNG", TPixelFormat::pf32bit, 200, 500, true, 0, 0},
    {"PngThatFits", "PNG", TPixelFormat::pf24bit, 128, 100, true, 0, 0},
    {"TiffBilevel", "TIF", TPixelFormat::pf1bit, 333, 222, true, 0, 0},
    {"TiffGrey8", "TIF", TPixelFormat::pf8bit, 300, 300, true, 0, 0},
    {"TiffRgb", "TIF", TPixelFormat::pf24bit, 513, 130, true, 0, 0},
    {"TiffRgba", "TIF", TPixelFormat::pf32bit, 150, 400, true, 0, 0},
    // The JPEG decoder first averages whole 8 x 8 blocks by its own transform: near, not equal,
    // and furthest at sharp edges.
    {"Jpeg", "JPG", TPixelFormat::pf24bit, 1200, 900, true, 48, 2},
    {"BmpLoadsWhole", "BMP", TPixelFormat::pf24bit, 300, 200, false, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Formats, FittedLoad, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
