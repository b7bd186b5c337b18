// Scaling of premultiplied pixels onto a bitmap.
#include "platform/Resample.h"

#include <algorithm>

#include "platform/TBitmap.h"

namespace vellorin::pixel {

namespace {
struct Tap {
    int index;
    std::uint32_t weight;
};

// Source taps of dest index i for an axis scaled from s to d pixels. When shrinking, dest pixel
// i covers [i*s, (i+1)*s) and source pixel j covers [j*d, (j+1)*d) on a common scale, so the
// overlaps are exact integer weights summing to s.
std::vector<Tap> TapsFor(int i, int s, int d) {
    std::vector<Tap> taps;
    if (s <= d) {
        const std::int64_t j = (std::int64_t(2 * std::int64_t(i) + 1) * s) / (2 * std::int64_t(d));
        taps.push_back({int(std::min<std::int64_t>(j, s - 1)), 1});
        return taps;
    }
    const std::int64_t lo = std::int64_t(i) * s, hi = lo + s;
    for (std::int64_t j = lo / d; j * d < hi && j < s; ++j) {
        const std::int64_t a = std::max(lo, j * d), b = std::min(hi, (j + 1) * d);
        if (b > a) taps.push_back({int(j), std::uint32_t(b - a)});
    }
    return taps;
}
} // namespace

std::uint32_t Premultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    auto ch = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return (a << 24) | ch(16) | ch(8) | ch(0);
}

void StretchBlendPremultiplied(TBitmap& target, const TRect& dest, const std::vector<std::uint32_t>& src,
                               int sw, int sh) {
    const int dw = dest.Width(), dh = dest.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.size() < std::size_t(sw) * sh) return;
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, target.Width());
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, target.Height());
    if (x0 >= x1 || y0 >= y1) return;

    std::vector<std::vector<Tap>> xTaps(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x)
        xTaps[std::size_t(x - x0)] = TapsFor(x - dest.Left, sw, dw);
    for (int y = y0; y < y1; ++y) {
        const std::vector<Tap> yTaps = TapsFor(y - dest.Top, sh, dh);
        for (int x = x0; x < x1; ++x) {
            std::uint64_t sum[4] = {0, 0, 0, 0}, total = 0;
            for (const Tap& ty : yTaps) {
                const std::uint32_t* row = src.data() + std::size_t(ty.index) * sw;
                for (const Tap& tx : xTaps[std::size_t(x - x0)]) {
                    const std::uint64_t w = std::uint64_t(ty.weight) * tx.weight;
                    const std::uint32_t p = row[tx.index];
                    sum[0] += w * (p >> 24);
                    sum[1] += w * ((p >> 16) & 0xFF);
                    sum[2] += w * ((p >> 8) & 0xFF);
                    sum[3] += w * (p & 0xFF);
                    total += w;
                }
            }
            std::uint32_t v[4];
            for (int c = 0; c < 4; ++c)
                v[c] = std::uint32_t((sum[c] + total / 2) / total);
            const std::uint32_t a = v[0];
            if (a == 0) continue;
            const std::uint32_t dst = target.GetPixelARGB(x, y);
            auto blend = [&](std::uint32_t s, int shift) {
                const std::uint32_t d = (dst >> shift) & 0xFF;
                return std::min<std::uint32_t>(255, s + (d * (255 - a) + 127) / 255);
            };
            target.SetPixelARGB(
                x, y, (dst & 0xFF000000u) | (blend(v[1], 16) << 16) | (blend(v[2], 8) << 8) | blend(v[3], 0));
        }
    }
}

} // namespace vellorin::pixel
