// Fitted loads: a caller that only needs a small picture (an icon page) asks for it with
// isirw_request_fit, and a decoder that reads rows one by one scales them into the record as
// they arrive instead of holding the whole picture.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/RowReducer.h"
#include "rz_common.h"

namespace razaruv {

namespace {
// Where the request lies in the record's reserved bytes: two little-endian 16-bit sides.
constexpr std::size_t kFitAt = 0;

// Reads two bytes low byte first, so the bytes 0x40, 0x01 give 0x0140 = 320.
std::uint32_t Get16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}
} // namespace

// Gives false when either stored side is zero (no request) or the picture already fits both sides.
// Otherwise each side is clamped on its own: a 1000x200 picture with a 256x256 request gives a fit
// of 256x200.
bool FitRequested(const INFOSTR* info, std::uint32_t width, std::uint32_t height, std::uint32_t& fitWidth,
                  std::uint32_t& fitHeight) {
    if (!info) return false;
    const std::uint32_t maxWidth = Get16(info->reserved + kFitAt),
                        maxHeight = Get16(info->reserved + kFitAt + 2);
    if (maxWidth == 0 || maxHeight == 0 || (width <= maxWidth && height <= maxHeight)) return false;
    fitWidth = width < maxWidth ? width : maxWidth;
    fitHeight = height < maxHeight ? height : maxHeight;
    return true;
}

// Lives only between Start and destruction. `width` is the source width that AddIndexed unpacks,
// and `bgr` is one source row of scratch at `channels` bytes a pixel.
struct FitSink::State {
    LPINFOSTR info = nullptr;
    std::uint32_t width = 0;
    int channels = 3;
    std::unique_ptr<vellorin::pixel::TRowReducer> reducer;
    std::vector<std::uint8_t> bgr;
};

FitSink::FitSink() = default;
FitSink::~FitSink() {
    delete state_;
}

// Must come before any Add call, because those return false while `state_` is null. A second Start
// drops the earlier state. The reducer writes its output straight into the record's rows through
// the lambda, so the record must outlive the sink's use.
int FitSink::Start(LPINFOSTR info, std::uint32_t width, std::uint32_t height, std::uint32_t fitWidth,
                   std::uint32_t fitHeight, bool alpha) {
    int rc = AllocImage(info, fitWidth, fitHeight, alpha ? 32 : 24, ORDER_TOPDOWN);
    if (rc != ER_SUCCESS) return rc;
    info->r_mask = 0xFF0000u, info->g_mask = 0x00FF00u, info->b_mask = 0x0000FFu;
    info->a_mask = alpha ? 0xFF000000u : 0;
    info->pal_count = 0;
    try {
        delete state_;
        state_ = new State;
        state_->info = info;
        state_->width = width;
        state_->channels = alpha ? 4 : 3;
        state_->bgr.resize(std::size_t(width) * std::size_t(state_->channels));
        state_->reducer = std::make_unique<vellorin::pixel::TRowReducer>(
            int(width), int(height), int(fitWidth), int(fitHeight),
            [info](int y) { return Row(info, static_cast<std::uint32_t>(y)); },
            alpha ? vellorin::pixel::TReduceChannels::Bgra : vellorin::pixel::TReduceChannels::Bgr);
    } catch (const std::bad_alloc&) {
        return ER_MEMORYERR;
    }
    return ER_SUCCESS;
}

bool FitSink::AddBgr(const std::uint8_t* row, int step) {
    // A 32-bit sink takes only 4-byte pixels, so every reduced pixel has an alpha byte to average.
    if (!state_ || (state_->channels == 4 && step != 4)) return false;
    try {
        state_->reducer->AddRow(row, step);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool FitSink::AddIndexed(const std::uint8_t* row, std::uint32_t bits, const PALITEM* palette,
                         std::uint32_t count) {
    if (!state_) return false;
    const int channels = state_->channels;
    auto colour = [&](std::uint32_t i, std::uint8_t* out) {
        // An index at or past `count` reads as black, so a short palette is never read past its
        // end.
        const PALITEM p = i < count ? palette[i] : PALITEM{0, 0, 0, 0};
        out[0] = p.blue, out[1] = p.green, out[2] = p.red;
        if (channels == 4) out[3] = 255;
    };
    try {
        // One-bit rows go to the reducer packed, together with the two colours, and are not
        // unpacked into `bgr`.
        if (bits == 1) {
            std::uint8_t zero[4], one[4];
            colour(0, zero);
            colour(1, one);
            state_->reducer->AddBitRow(row, zero, one);
            return true;
        }
        std::uint8_t* out = state_->bgr.data();
        // Pixels are taken most significant bits first. With bits = 4, perByte = 2: x = 2 reads
        // byte 1 at shift 4 (the high nibble), and x = 3 reads the same byte at shift 0.
        const std::uint32_t mask = (1u << bits) - 1, perByte = 8 / bits;
        for (std::uint32_t x = 0; x < state_->width; ++x) {
            const std::uint32_t shift = (perByte - 1 - x % perByte) * bits;
            colour((row[x / perByte] >> shift) & mask, out + std::size_t(channels) * x);
        }
        state_->reducer->AddRow(out, channels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// True only once Start has run and the reducer reports that every output row is written.
bool FitSink::Done() const {
    return state_ && state_->reducer->Done();
}

} // namespace razaruv

// Stores each side in the record's reserved bytes, clamped to 0xFFFF. A zero side leaves
// FitRequested reporting no request.
extern "C" void isirw_request_fit(LPINFOSTR info, uint32_t maxWidth, uint32_t maxHeight) {
    if (!info) return;
    auto put = [&](std::size_t at, std::uint32_t v) {
        const std::uint32_t side = v > 0xFFFF ? 0xFFFF : v;
        info->reserved[at] = std::uint8_t(side);
        info->reserved[at + 1] = std::uint8_t(side >> 8);
    };
    put(razaruv::kFitAt, maxWidth);
    put(razaruv::kFitAt + 2, maxHeight);
}
