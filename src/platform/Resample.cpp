// Scaling of premultiplied pixels onto a bitmap.
#include "platform/Resample.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "platform/BitmapStore.h"
#include "platform/TBitmap.h"

namespace vellorin::pixel {

using Tap = TTap;

// When shrinking, dest pixel i covers [i*s, (i+1)*s) and source pixel j covers [j*d, (j+1)*d)
// on a common scale, so the overlaps are exact integer weights summing to s.
std::vector<TTap> AxisTaps(int i, int s, int d) {
    std::vector<TTap> taps;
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
        xTaps[std::size_t(x - x0)] = AxisTaps(x - dest.Left, sw, dw);
    for (int y = y0; y < y1; ++y) {
        const std::vector<Tap> yTaps = AxisTaps(y - dest.Top, sh, dh);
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

TRowReducer::TRowReducer(int srcWidth, int srcHeight, int dstWidth, int dstHeight, RowAt rowAt)
    : srcWidth_(srcWidth), srcHeight_(srcHeight), dstWidth_(dstWidth), dstHeight_(dstHeight),
      rowAt_(std::move(rowAt)) {
    xStart_.reserve(std::size_t(dstWidth) + 1);
    for (int x = 0; x < dstWidth; ++x) {
        xStart_.push_back(int(xTaps_.size()));
        std::uint64_t total = 0;
        for (const TTap& t : AxisTaps(x, srcWidth, dstWidth)) {
            xTaps_.push_back(t);
            total += t.weight;
        }
        xTotal_.push_back(total);
    }
    xStart_.push_back(int(xTaps_.size()));
    yFeeds_.resize(std::size_t(srcHeight));
    lastSource_.assign(std::size_t(dstHeight), 0);
    for (int y = 0; y < dstHeight; ++y) {
        std::uint64_t total = 0;
        for (const TTap& t : AxisTaps(y, srcHeight, dstHeight)) {
            yFeeds_[std::size_t(t.index)].push_back(TTap{y, t.weight});
            lastSource_[std::size_t(y)] = std::max(lastSource_[std::size_t(y)], t.index);
            total += t.weight;
        }
        yTotal_.push_back(total);
    }
    line_.assign(std::size_t(dstWidth) * 3, 0);
}

void TRowReducer::AddRow(const std::uint8_t* pixels, int step) {
    if (Done()) return;
    for (int x = 0; x < dstWidth_; ++x) {
        std::uint64_t b = 0, g = 0, r = 0;
        for (int k = xStart_[std::size_t(x)]; k < xStart_[std::size_t(x) + 1]; ++k) {
            const TTap& t = xTaps_[std::size_t(k)];
            const std::uint8_t* p = pixels + std::size_t(t.index) * std::size_t(step);
            b += std::uint64_t(t.weight) * p[0];
            g += std::uint64_t(t.weight) * p[1];
            r += std::uint64_t(t.weight) * p[2];
        }
        std::uint64_t* out = &line_[std::size_t(x) * 3];
        out[0] = b, out[1] = g, out[2] = r;
    }
    AddReducedLine();
}

namespace {
int Bit(const std::uint8_t* bits, int i) { return (bits[i >> 3] >> (7 - (i & 7))) & 1; }

// Set bits among bits [from, to) of a row, high bit first.
std::uint64_t CountBits(const std::uint8_t* bits, int from, int to) {
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v) t[std::size_t(v)] = std::uint8_t(std::bitset<8>(std::size_t(v)).count());
        return t;
    }();
    std::uint64_t n = 0;
    while (from < to && (from & 7)) n += std::uint64_t(Bit(bits, from++));
    for (; from + 8 <= to; from += 8) n += table[bits[from >> 3]];
    while (from < to) n += std::uint64_t(Bit(bits, from++));
    return n;
}
} // namespace

void TRowReducer::AddBitRow(const std::uint8_t* bits, const std::uint8_t zero[3], const std::uint8_t one[3]) {
    if (Done()) return;
    for (int x = 0; x < dstWidth_; ++x) {
        const int first = xStart_[std::size_t(x)], last = xStart_[std::size_t(x) + 1] - 1;
        // The weight of the set pixels: the end taps by themselves; between them every tap has
        // the same weight (a whole source pixel inside the destination pixel), so those are counted.
        std::uint64_t ones = 0;
        const TTap& a = xTaps_[std::size_t(first)];
        ones += std::uint64_t(a.weight) * std::uint64_t(Bit(bits, a.index));
        if (last > first) {
            const TTap& b = xTaps_[std::size_t(last)];
            ones += std::uint64_t(b.weight) * std::uint64_t(Bit(bits, b.index));
            if (last > first + 1)
                ones += std::uint64_t(xTaps_[std::size_t(first) + 1].weight) *
                        CountBits(bits, xTaps_[std::size_t(first) + 1].index, b.index);
        }
        const std::uint64_t zeros = xTotal_[std::size_t(x)] - ones;
        std::uint64_t* out = &line_[std::size_t(x) * 3];
        for (int c = 0; c < 3; ++c) out[c] = zeros * zero[c] + ones * one[c];
    }
    AddReducedLine();
}

void TRowReducer::AddReducedLine() {
    const int source = nextSource_++;
    for (const TTap& feed : yFeeds_[std::size_t(source)]) {
        // Destination rows open in order, so a row not open yet is the next one.
        if (open_.empty() || open_.back().row < feed.index)
            open_.push_back(Open{feed.index, std::vector<std::uint64_t>(line_.size(), 0)});
        Open& open = open_[std::size_t(feed.index - open_.front().row)];
        for (std::size_t i = 0; i < line_.size(); ++i)
            open.sums[i] += std::uint64_t(feed.weight) * line_[i];
    }
    while (!open_.empty() && lastSource_[std::size_t(open_.front().row)] <= source) {
        Finish(open_.front());
        open_.pop_front();
    }
}

void TRowReducer::Finish(Open& open) {
    std::uint8_t* out = rowAt_(open.row);
    if (!out) return;
    const std::uint64_t yTotal = yTotal_[std::size_t(open.row)];
    for (int x = 0; x < dstWidth_; ++x) {
        const std::uint64_t total = xTotal_[std::size_t(x)] * yTotal;
        for (int c = 0; c < 3; ++c)
            out[std::size_t(x) * 3 + std::size_t(c)] =
                std::uint8_t((open.sums[std::size_t(x) * 3 + std::size_t(c)] + total / 2) / total);
    }
}

void ReduceToBgr(const TBitmap& source, int width, int height, TRowReducer::RowAt rowAt) {
    const int sw = source.Width(), sh = source.Height();
    if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return;
    TRowReducer reducer(sw, sh, width, height, std::move(rowAt));
    const TPixelFormat pf = source.PixelFormat();
    const RowDecoder decode(pf, source.Palette());
    std::vector<std::uint8_t> bgr;
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* row = source.ScanLine(y);
        if (pf == TPixelFormat::pf24bit || pf == TPixelFormat::pf32bit) { // already B,G,R(,A)
            reducer.AddRow(row, pf == TPixelFormat::pf24bit ? 3 : 4);
            continue;
        }
        bgr.resize(std::size_t(sw) * 3);
        if (!decode.ToDirect(row, sw, TPixelFormat::pf24bit, bgr.data())) {
            argb.resize(std::size_t(sw));
            decode(row, sw, argb.data());
            for (int x = 0; x < sw; ++x) {
                const std::uint32_t c = argb[std::size_t(x)];
                std::uint8_t* p = &bgr[std::size_t(x) * 3];
                p[0] = std::uint8_t(c), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c >> 16);
            }
        }
        reducer.AddRow(bgr.data(), 3);
    }
}

} // namespace vellorin::pixel
