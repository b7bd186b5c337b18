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
    : srcHeight_(srcHeight), dstWidth_(dstWidth), channels_(channels == TReduceChannels::Bgr ? 3 : 4),
      weightedByAlpha_(channels == TReduceChannels::Bgra), rowAt_(std::move(rowAt)) {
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

// The row reduced across with plain weights: each channel summed on its own.
template <int Channels> void TRowReducer::ReduceAcross(const std::uint8_t* pixels, int step) {
    static_assert(Channels == 3 || Channels == 4);
    for (int x = 0; x < dstWidth_; ++x) {
        std::uint64_t b = 0, g = 0, r = 0, a = 0;
        for (int k = xStart_[std::size_t(x)]; k < xStart_[std::size_t(x) + 1]; ++k) {
            const TTap& t = xTaps_[std::size_t(k)];
            const std::uint8_t* p = pixels + std::size_t(t.index) * std::size_t(step);
            b += std::uint64_t(t.weight) * p[0];
            g += std::uint64_t(t.weight) * p[1];
            r += std::uint64_t(t.weight) * p[2];
            if constexpr (Channels == 4) a += std::uint64_t(t.weight) * p[3];
        }
        std::uint64_t* out = &line_[std::size_t(x) * Channels];
        out[0] = b, out[1] = g, out[2] = r;
        if constexpr (Channels == 4) out[3] = a;
    }
}

void TRowReducer::AddRow(const std::uint8_t* pixels, int step) {
    if (Done()) return;
    if (weightedByAlpha_) {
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
    } else if (channels_ == 4) {
        ReduceAcross<4>(pixels, step);
    } else {
        ReduceAcross<3>(pixels, step);
    }
    AddReducedLine();
}

namespace {
int Bit(const std::uint8_t* bits, int i) {
    return (bits[i >> 3] >> (7 - (i & 7))) & 1;
}

// Set bits among bits [from, to) of a row, high bit first.
std::uint64_t CountBits(const std::uint8_t* bits, int from, int to) {
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = std::uint8_t(std::bitset<8>(std::size_t(v)).count());
        return t;
    }();
    std::uint64_t n = 0;
    while (from < to && (from & 7))
        n += std::uint64_t(Bit(bits, from++));
    for (; from + 8 <= to; from += 8)
        n += table[bits[from >> 3]];
    while (from < to)
        n += std::uint64_t(Bit(bits, from++));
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
        if (weightedByAlpha_) {
            const std::uint64_t za = zeros * zero[3], oa = ones * one[3];
            for (int c = 0; c < 3; ++c)
                out[c] = za * zero[c] + oa * one[c];
            out[3] = za + oa;
            continue;
        }
        for (int c = 0; c < channels_; ++c)
            out[c] = zeros * zero[c] + ones * one[c];
    }
    AddReducedLine();
}

void TRowReducer::AddReducedLine() {
    const int source = nextSource_++;
    for (const TTap& feed : yFeeds_[std::size_t(source)]) {
        // Destination rows open in order, so a row not open yet is the next one.
        if (open_.empty() || open_.back().row < feed.index) {
            // The sums of finished rows are used again: a picture's rows need no allocation each.
            std::vector<std::uint64_t> sums;
            if (!spareSums_.empty()) {
                sums = std::move(spareSums_.back());
                spareSums_.pop_back();
            }
            sums.assign(line_.size(), 0);
            open_.push_back(Open{feed.index, std::move(sums)});
        }
        Open& open = open_[std::size_t(feed.index - open_.front().row)];
        for (std::size_t i = 0; i < line_.size(); ++i)
            open.sums[i] += std::uint64_t(feed.weight) * line_[i];
    }
    while (!open_.empty() && lastSource_[std::size_t(open_.front().row)] <= source) {
        Finish(open_.front());
        spareSums_.push_back(std::move(open_.front().sums));
        open_.pop_front();
    }
}

void TRowReducer::Finish(Open& open) {
    std::uint8_t* out = rowAt_(open.row);
    if (!out) return;
    const std::uint64_t yTotal = yTotal_[std::size_t(open.row)];
    if (weightedByAlpha_) {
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
    if (channels_ == 4)
        FinishPlain<4>(open.sums.data(), yTotal, out);
    else
        FinishPlain<3>(open.sums.data(), yTotal, out);
}

// Each channel's sum divided by the pixel's total weight, rounded. The total is 1 wherever both
// axes grow, and small for icon-sized pictures: those sums are divided by multiplying with the
// total's reciprocal, exact for 32-bit numbers (Lemire, Kaser and Kurz, "Faster remainder by
// direct computation"), as division is most of the cost of a small picture.
template <int Channels>
void TRowReducer::FinishPlain(const std::uint64_t* sums, std::uint64_t yTotal, std::uint8_t* out) const {
    std::uint64_t reciprocalOf = 0, reciprocal = 0;
    for (int x = 0; x < dstWidth_; ++x, sums += Channels, out += Channels) {
        const std::uint64_t total = xTotal_[std::size_t(x)] * yTotal;
        if (total == 1) {
            for (int c = 0; c < Channels; ++c)
                out[c] = std::uint8_t(sums[c]);
        } else if (total <= kSmallTotal) { // sum + total / 2 is below 256 * total: 32 bits
            if (total != reciprocalOf) reciprocalOf = total, reciprocal = ~std::uint64_t(0) / total + 1;
            for (int c = 0; c < Channels; ++c) {
                const unsigned __int128 n = sums[c] + total / 2; // below 2^32, see above
                out[c] = std::uint8_t((n * reciprocal) >> 64);
            }
        } else {
            for (int c = 0; c < Channels; ++c)
                out[c] = std::uint8_t((sums[c] + total / 2) / total);
        }
    }
}

} // namespace vellorin::pixel
