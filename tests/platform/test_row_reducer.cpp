// Scaling pictures row by row as their rows arrive: the result is the area average (nearest
// pixel where an axis grows), bilevel rows reduce as their colours would, a bitmap of any
// format reduces as its 24-bit conversion, and with alpha the colours count by their alpha.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "platform/Resample.h"
#include "platform/TBitmap.h"

using namespace vellorin;
using pixel::TRowReducer;

namespace {

// A picture of B,G,R bytes, top row first.
struct Picture {
    // Rows are packed with no padding, so row y starts at y*w*3 bytes.
    int w = 0, h = 0;
    std::vector<std::uint8_t> bgr;
    const std::uint8_t* Row(int y) const { return bgr.data() + std::size_t(y) * w * 3; }
};

// Runs every source row through a TRowReducer, three bytes per pixel. It counts how often the
// reducer asks for each destination row, then checks that it finished and that it asked for every
// row exactly once.
Picture Reduce(const Picture& src, int dw, int dh) {
    Picture out{dw, dh, std::vector<std::uint8_t>(std::size_t(dw) * dh * 3, 0)};
    std::vector<int> done(std::size_t(dh), 0);
    // The reducer gets the buffer for destination row y through this callback. The count records
    // each request.
    TRowReducer r(src.w, src.h, dw, dh, [&](int y) {
        ++done[std::size_t(y)];
        return out.bgr.data() + std::size_t(y) * dw * 3;
    });
    for (int y = 0; y < src.h; ++y)
        r.AddRow(src.Row(y), 3);
    EXPECT_TRUE(r.Done());
    for (int y = 0; y < dh; ++y)
        EXPECT_EQ(done[std::size_t(y)], 1) << "row " << y << " of " << dw << "x" << dh;
    return out;
}

// The share of source pixel j in destination pixel i along an axis of s -> d pixels.
double Share(int i, int j, int s, int d) {
    // When the axis grows or keeps its size, pixel i takes the one source pixel holding its
    // centre, floor((2i+1)s/(2d)) capped at s-1. For example, with s=3, d=7 and i=3, this gives
    // 21/14 = 1.5, so j is 1.
    if (s <= d) return j == std::min(s - 1, int((2.0 * i + 1) * s / (2.0 * d))) ? 1 : 0;
    // When the axis shrinks, pixel i covers [i*s/d, (i+1)*s/d) in source pixels, and the share of
    // j is its overlap with [j, j+1). For example, with s=7, d=3 and i=0, this gives [0, 2.33), so
    // j=2 has share 0.33.
    const double lo = double(i) * s / d, hi = double(i + 1) * s / d;
    return std::max(0.0, std::min(hi, j + 1.0) - std::max(lo, double(j)));
}

// The sizes cover shrinking, equal size, one axis growing while the other shrinks, growing on both
// axes, and single rows and columns.
TEST(RowReducer, GivesTheAreaAverageOnEveryAxis) {
    // A fixed seed makes every run use the same pixels, so a failure can be repeated.
    std::mt19937 random(7);
    struct Size {
        int sw, sh, dw, dh;
    };
    for (Size s : {Size{300, 40, 128, 40}, Size{7, 5, 3, 2}, Size{5, 3, 5, 3}, Size{4, 9, 10, 4},
                   Size{3, 2, 7, 6}, Size{1000, 1, 128, 1}, Size{1, 1000, 1, 128}}) {
        Picture src{s.sw, s.sh, std::vector<std::uint8_t>(std::size_t(s.sw) * s.sh * 3)};
        for (auto& v : src.bgr)
            v = std::uint8_t(random());
        const Picture out = Reduce(src, s.dw, s.dh);
        for (int y = 0; y < s.dh; ++y)
            for (int x = 0; x < s.dw; ++x)
                for (int c = 0; c < 3; ++c) {
                    // The expected value weights each source pixel by the product of its two axis
                    // shares and divides by the total weight.
                    double sum = 0, weight = 0;
                    for (int j = 0; j < s.sh; ++j)
                        for (int i = 0; i < s.sw; ++i) {
                            const double w = Share(y, j, s.sh, s.dh) * Share(x, i, s.sw, s.dw);
                            sum += w * src.Row(j)[i * 3 + c];
                            weight += w;
                        }
                    // A tolerance of 0.5 allows the result to be rounded to the nearest byte and
                    // nothing more.
                    ASSERT_NEAR(out.Row(y)[x * 3 + c], sum / weight, 0.5 + 1e-6)
                        << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh << " at " << x << "," << y;
                }
    }
}

// Bits come most significant first within a byte, and each row is padded to whole bytes: w=9 gives
// a stride of 2. The bits are expanded to the two colours and reduced as plain pixels, and the bit
// path must match that byte for byte.
TEST(RowReducer, BitRowsReduceAsTheirColoursWould) {
    std::mt19937 random(11);
    const std::uint8_t zero[3] = {10, 200, 30}, one[3] = {250, 5, 128};
    for (int w : {1, 7, 8, 9, 77, 300, 1000}) {
        for (int dw : {1, 3, 64, 128}) {
            // Only reductions of the width are tried.
            if (dw > w) continue;
            const int h = 5, dh = 2, stride = (w + 7) / 8;
            std::vector<std::uint8_t> bits(std::size_t(stride) * h);
            for (auto& b : bits)
                b = std::uint8_t(random());
            Picture expanded{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Pixel x is bit 7 - x%8 of byte x/8 in its row.
                    const bool set = (bits[std::size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1;
                    std::copy_n(set ? one : zero, 3, expanded.bgr.begin() + (std::size_t(y) * w + x) * 3);
                }
            const Picture want = Reduce(expanded, dw, dh);
            std::vector<std::uint8_t> got(std::size_t(dw) * dh * 3);
            TRowReducer r(w, h, dw, dh, [&](int y) { return got.data() + std::size_t(y) * dw * 3; });
            for (int y = 0; y < h; ++y)
                r.AddBitRow(bits.data() + std::size_t(y) * stride, zero, one);
            EXPECT_EQ(got, want.bgr) << w << " -> " << dw;
        }
    }
}

// The pattern is converted to each format, which may change its colours. What is compared is
// ReduceToBgr of the converted bitmap against Reduce of that same bitmap brought back to 24 bits,
// so only the reduction is tested, not the conversion.
TEST(RowReducer, BitmapsOfEveryFormatReduceAsTheir24BitConversion) {
    for (TPixelFormat pf :
         {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
          TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap b(150, 131, TPixelFormat::pf24bit);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                b.SetPixel(x, y, RGB(std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t(x ^ y)));
        b.SetPixelFormat(pf);
        // The copy keeps b in format pf for ReduceToBgr, while converted goes back to 24 bits.
        TBitmap converted = b;
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        Picture whole{converted.Width(), converted.Height(), {}};
        // Only width*3 bytes of each scan line are copied, so the rows are packed as Picture
        // expects.
        for (int y = 0; y < converted.Height(); ++y)
            whole.bgr.insert(whole.bgr.end(), converted.ScanLine(y),
                             converted.ScanLine(y) + converted.Width() * 3);

        std::vector<std::uint8_t> got(128 * 128 * 3);
        pixel::ReduceToBgr(b, 128, 128, [&](int y) { return got.data() + std::size_t(y) * 128 * 3; });
        EXPECT_EQ(got, Reduce(whole, 128, 128).bgr) << BitsOf(pf) << " bits";
    }
}

// The expected alpha is the share-weighted average of alpha. The expected colour is weighted by
// share times alpha, so a wholly transparent pixel adds nothing to the colour.
TEST(RowReducer, WithAlphaColoursCountByTheirAlphaAndHiddenOnesNeverShow) {
    std::mt19937 random(5);
    struct Size {
        int sw, sh, dw, dh;
    };
    for (Size s : {Size{300, 40, 128, 40}, Size{7, 5, 3, 2}, Size{5, 3, 5, 3}, Size{3, 2, 7, 6}}) {
        std::vector<std::uint8_t> src(std::size_t(s.sw) * s.sh * 4);
        for (auto& v : src)
            v = std::uint8_t(random());
        // Every fourth pixel, starting at the first, gets alpha 0.
        for (std::size_t i = 3; i < src.size(); i += 16)
            src[i] = 0; // some pixels wholly transparent
        std::vector<std::uint8_t> out(std::size_t(s.dw) * s.dh * 4);
        TRowReducer r(
            s.sw, s.sh, s.dw, s.dh, [&](int y) { return out.data() + std::size_t(y) * s.dw * 4; },
            pixel::TReduceChannels::Bgra);
        for (int y = 0; y < s.sh; ++y)
            r.AddRow(src.data() + std::size_t(y) * s.sw * 4, 4);
        for (int y = 0; y < s.dh; ++y)
            for (int x = 0; x < s.dw; ++x) {
                double coverage = 0, weight = 0, colour[3] = {0, 0, 0};
                for (int j = 0; j < s.sh; ++j)
                    for (int i = 0; i < s.sw; ++i) {
                        const double w = Share(y, j, s.sh, s.dh) * Share(x, i, s.sw, s.dw);
                        const std::uint8_t* p = &src[(std::size_t(j) * s.sw + i) * 4];
                        for (int c = 0; c < 3; ++c)
                            colour[c] += w * p[3] * p[c];
                        coverage += w * p[3];
                        weight += w;
                    }
                const std::uint8_t* got = &out[(std::size_t(y) * s.dw + x) * 4];
                const std::string where = std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " +
                                          std::to_string(s.dw) + "x" + std::to_string(s.dh) + " at " +
                                          std::to_string(x) + "," + std::to_string(y);
                ASSERT_NEAR(got[3], coverage / weight, 0.5 + 1e-6) << where;
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(got[c], got[3] ? colour[c] / coverage : 0, 0.5 + 1e-6) << where;
            }
    }
    // Half a pixel of opaque red next to transparent green: red at half alpha, no green at all.
    const std::uint8_t pair[8] = {0, 0, 255, 255, 0, 255, 0, 0};
    std::uint8_t one[4] = {};
    TRowReducer half(
        2, 1, 1, 1, [&](int) { return one; }, pixel::TReduceChannels::Bgra);
    half.AddRow(pair, 4);
    // Alpha is (255+0)/2 = 127.5, rounded to 128. Only the opaque red has weight, so red is 255
    // and green is 0.
    EXPECT_EQ(std::vector<int>(one, one + 4), (std::vector<int>{0, 0, 255, 128}));
}

// In a premultiplied pixel, every byte, alpha included, is averaged on its own. Each byte is
// placed as the B of a picture and reduced by the plain path, which gives the exact expected
// value.
TEST(RowReducer, PremultipliedPicturesAverageEveryChannelAlike) {
    std::mt19937 random(9);
    const int sw = 37, sh = 23;
    std::vector<std::uint32_t> src(std::size_t(sw) * sh);
    for (auto& p : src)
        p = pixel::Premultiply(std::uint32_t(random()));
    // Each channel on its own as the B of a B,G,R picture: the plain average of that channel.
    for (auto [dw, dh] : {std::pair{16, 16}, std::pair{37, 5}, std::pair{50, 40}}) {
        const std::vector<std::uint32_t> scaled = pixel::ScalePremultiplied(src, sw, sh, dw, dh);
        ASSERT_EQ(scaled.size(), std::size_t(dw) * dh);
        for (int shift : {0, 8, 16, 24}) {
            Picture channel{sw, sh, std::vector<std::uint8_t>(std::size_t(sw) * sh * 3, 0)};
            for (std::size_t i = 0; i < src.size(); ++i)
                channel.bgr[i * 3] = std::uint8_t(src[i] >> shift);
            const Picture want = Reduce(channel, dw, dh);
            for (std::size_t i = 0; i < scaled.size(); ++i)
                ASSERT_EQ(std::uint8_t(scaled[i] >> shift), want.bgr[i * 3])
                    << dw << "x" << dh << " pixel " << i;
        }
    }
}

// The clipped destination rectangle has the same 30x20 size as the whole one, shifted by -6,-5.
// Pixel (x,y) of small therefore stands where pixel (x+6,y+5) of big stands, and the results must
// match exactly.
TEST(RowReducer, StretchBlendClipsToTheTargetAsIfDrawnWhole) {
    std::mt19937 random(13);
    const int sw = 11, sh = 7;
    std::vector<std::uint32_t> src(std::size_t(sw) * sh);
    for (auto& p : src)
        p = pixel::Premultiply(std::uint32_t(random()));
    // The same backdrop under both: a target holding the whole destination, and a small target
    // that the destination overhangs on every side.
    const TRect whole{0, 0, 30, 20}, clipped{-6, -5, 24, 15};
    TBitmap big(30, 20, TPixelFormat::pf32bit), small(18, 10, TPixelFormat::pf32bit);
    for (int y = 0; y < big.Height(); ++y)
        for (int x = 0; x < big.Width(); ++x)
            big.SetPixelARGB(x, y, std::uint32_t(random()));
    for (int y = 0; y < small.Height(); ++y)
        for (int x = 0; x < small.Width(); ++x)
            small.SetPixelARGB(x, y, big.GetPixelARGB(x + 6, y + 5));
    pixel::StretchBlendPremultiplied(big, whole, src, sw, sh);
    pixel::StretchBlendPremultiplied(small, clipped, src, sw, sh);
    for (int y = 0; y < small.Height(); ++y)
        for (int x = 0; x < small.Width(); ++x)
            ASSERT_EQ(small.GetPixelARGB(x, y), big.GetPixelARGB(x + 6, y + 5)) << x << "," << y;
}

TEST(RowReducer, BitmapTransparencyBecomesAlpha) {
    // An 8-bit picture whose transparent colour is blue, and a 32-bit one with its own alpha.
    TBitmap keyed(4, 1, TPixelFormat::pf24bit);
    // Blue occurs twice, and both blue pixels must become transparent.
    const TColor colours[4] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int x = 0; x < 4; ++x)
        keyed.SetPixel(x, 0, colours[x]);
    keyed.SetPixelFormat(TPixelFormat::pf8bit);
    keyed.Transparent = true;
    keyed.TransparentColor = RGB(0, 0, 255);
    TBitmap withAlpha(2, 1, TPixelFormat::pf32bit);
    withAlpha.SetPixelARGB(0, 0, 0x80102030u);
    withAlpha.SetPixelARGB(1, 0, 0x00FFFFFFu);
    struct Case {
        const TBitmap& bitmap;
        std::vector<int> bgra;
    };
    // Keyed: blue pixels become all zeros, the others get alpha 255. withAlpha: 0x80102030 comes
    // out as B 0x30, G 0x20, R 0x10, A 0x80, and the hidden white comes out as all zeros.
    for (const Case& c : {Case{keyed, {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0}},
                          Case{withAlpha, {0x30, 0x20, 0x10, 0x80, 0, 0, 0, 0}}}) {
        std::vector<std::uint8_t> got(std::size_t(c.bitmap.Width()) * 4);
        // The output width equals the source width, so each output pixel stands for exactly one
        // source pixel.
        pixel::ReduceToBgra(c.bitmap, c.bitmap.Width(), 1, [&](int) { return got.data(); });
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.bgra) << c.bitmap.Width();
    }
}

} // namespace
