// Area-averaging scale of pictures as their rows arrive, with no picture of the full size: the
// taps of one axis, and the row reducer. Free of the bitmap class, so the codec library and
// libZaRedir compile it in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace vellorin::pixel {

// One source pixel's share of a destination pixel along one axis.
struct TTap {
    int index;            // source pixel
    std::uint32_t weight; // the overlap; a destination pixel's weights sum to the source size
                          // when shrinking, and its one weight is 1 when enlarging
};
// The source taps of destination pixel i for an axis scaled from s to d pixels: exact integer
// overlaps when shrinking, the nearest source pixel when enlarging.
std::vector<TTap> AxisTaps(int i, int s, int d);

// What a reducer's pixels hold: B,G,R colours, or B,G,R colours with their alpha (straight, not
// premultiplied). With alpha, each colour counts by its pixel's alpha while averaging, so the
// colour hidden under transparent pixels never bleeds into the edge of what is visible; the
// result holds straight colours again, and a pixel of alpha 0 comes out 0, 0, 0, 0.
// PremultipliedBgra: B,G,R,A with the colours already multiplied by alpha, so all four channels
// are averaged alike (the drawing code scales such pixels).
enum class TReduceChannels { Bgr, Bgra, PremultipliedBgra };

// Scales a picture of srcWidth x srcHeight pixels to dstWidth x dstHeight by area averaging
// (nearest pixel on an axis that grows) while its rows arrive top row first, holding only the
// rows of the result that are not finished yet: a picture of any size becomes an icon page in
// memory of the page's size. Each finished row (B,G,R or B,G,R,A bytes) is written to rowAt(y),
// which gives the destination row y.
class TRowReducer {
  public:
    using RowAt = std::function<std::uint8_t*(int y)>;
    TRowReducer(int srcWidth, int srcHeight, int dstWidth, int dstHeight, RowAt rowAt,
                TReduceChannels channels = TReduceChannels::Bgr);
    // The next source row: pixels at `pixels`, each `step` bytes after the last: B,G,R (step 3,
    // or 4 with the fourth byte unused), or B,G,R,A (step 4) for a reducer with alpha, straight
    // or premultiplied.
    void AddRow(const std::uint8_t* pixels, int step);
    // The next source row of one bit a pixel, leftmost pixel in the high bit, with the colours
    // of 0 and 1 (B,G,R, with A for a reducer with alpha): whole bytes are counted at once, so a
    // bilevel picture of a billion pixels reduces in about a second.
    void AddBitRow(const std::uint8_t* bits, const std::uint8_t* zero, const std::uint8_t* one);
    bool Done() const { return nextSource_ >= srcHeight_; }

  private:
    struct Open {
        int row;
        std::vector<std::uint64_t> sums; // dstWidth x channels
    };
    void Finish(Open& open);
    void AddReducedLine(); // accumulates line_ into the destination rows it feeds
    template <int Channels> void ReduceAcross(const std::uint8_t* pixels, int step);
    template <int Channels>
    void FinishPlain(const std::uint64_t* sums, std::uint64_t yTotal, std::uint8_t* out) const;
    static constexpr std::uint64_t kSmallTotal = 0xFFFFFFFFu / 256;

    int srcHeight_, dstWidth_;
    int channels_;         // bytes a pixel: 3 or 4
    bool weightedByAlpha_; // TReduceChannels::Bgra
    RowAt rowAt_;
    std::vector<int> xStart_; // taps of destination column x: xTaps_[xStart_[x] .. xStart_[x + 1])
    std::vector<TTap> xTaps_;
    std::vector<std::uint64_t> xTotal_;
    // For each source row: the destination rows it feeds with their weights, and the rows it finishes.
    std::vector<std::vector<TTap>> yFeeds_;
    std::vector<std::uint64_t> yTotal_;
    std::vector<int> lastSource_;     // per destination row
    std::vector<std::uint64_t> line_; // the current source row reduced across: dstWidth x channels
    std::deque<Open> open_;
    std::vector<std::vector<std::uint64_t>> spareSums_;
    int nextSource_ = 0;
};

} // namespace vellorin::pixel
