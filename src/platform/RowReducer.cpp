// The row reducer: area averaging of rows as they arrive, with exact integer weights.
#include "platform/RowReducer.h"

#include <algorithm>
#include <array>
#include <bitset>

namespace vellorin::pixel {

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

TRowReducer::TRowReducer(int srcWidth, int srcHeight, int dstWidth, int dstHeight, RowAt rowAt,
                         TReduceChannels channels)
    : srcHeight_(srcHeight), dstWidth_(dstWidth), channels_(int(channels)), rowAt_(std::move(rowAt)) {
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
    line_.assign(std::size_t(dstWidth) * std::size_t(channels_), 0);
}

void TRowReducer::AddRow(const std::uint8_t* pixels, int step) {
    if (Done()) return;
    if (channels_ == 4) {
        // Colours weighted by their alpha: the sums are of premultiplied colours.
        for (int x = 0; x < dstWidth_; ++x) {
            std::uint64_t b = 0, g = 0, r = 0, a = 0;
            for (int k = xStart_[std::size_t(x)]; k < xStart_[std::size_t(x) + 1]; ++k) {
                const TTap& t = xTaps_[std::size_t(k)];
                const std::uint8_t* p = pixels + std::size_t(t.index) * 4;
                const std::uint64_t wa = std::uint64_t(t.weight) * p[3];
                b += wa * p[0];
                g += wa * p[1];
                r += wa * p[2];
                a += wa;
            }
            std::uint64_t* out = &line_[std::size_t(x) * 4];
            out[0] = b, out[1] = g, out[2] = r, out[3] = a;
        }
        AddReducedLine();
        return;
    }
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

void TRowReducer::AddBitRow(const std::uint8_t* bits, const std::uint8_t* zero, const std::uint8_t* one) {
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
        std::uint64_t* out = &line_[std::size_t(x) * std::size_t(channels_)];
        if (channels_ == 4) {
            const std::uint64_t za = zeros * zero[3], oa = ones * one[3];
            for (int c = 0; c < 3; ++c) out[c] = za * zero[c] + oa * one[c];
            out[3] = za + oa;
            continue;
        }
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
    if (channels_ == 4) {
        for (int x = 0; x < dstWidth_; ++x) {
            const std::uint64_t* sum = &open.sums[std::size_t(x) * 4];
            const std::uint64_t total = xTotal_[std::size_t(x)] * yTotal, coverage = sum[3];
            const auto alpha = std::uint8_t((coverage + total / 2) / total);
            std::uint8_t* pixel = out + std::size_t(x) * 4;
            for (int c = 0; c < 3; ++c)
                pixel[c] = alpha ? std::uint8_t((sum[c] + coverage / 2) / coverage) : 0;
            pixel[3] = alpha;
        }
        return;
    }
    for (int x = 0; x < dstWidth_; ++x) {
        const std::uint64_t total = xTotal_[std::size_t(x)] * yTotal;
        for (int c = 0; c < 3; ++c)
            out[std::size_t(x) * 3 + std::size_t(c)] =
                std::uint8_t((open.sums[std::size_t(x) * 3 + std::size_t(c)] + total / 2) / total);
    }
}

} // namespace vellorin::pixel
