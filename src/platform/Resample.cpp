// Scaling of premultiplied pixels onto a bitmap and of bitmaps into rows, all through the row
// reducer's area averaging.
#include "platform/Resample.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "platform/BitmapStore.h"
#include "platform/TBitmap.h"

namespace vellorin::pixel {

// Each colour channel is scaled by a/255 with rounding. 0x80FF4000 gives red (255*128+127)/255 =
// 128 and green (64*128+127)/255 = 32, so the result is 0x80802000. An opaque pixel is returned
// unchanged.
std::uint32_t Premultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    auto ch = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return (a << 24) | ch(16) | ch(8) | ch(0);
}

namespace {

// Rows of uint32 pixels are handed to the reducer as raw bytes, so on a little-endian machine each
// pixel reads as B,G,R,A.
static_assert(std::endian::native == std::endian::little,
              "a premultiplied 0xAARRGGBB pixel is read and written as the bytes B,G,R,A");

const std::uint8_t* BytesOf(const std::uint32_t* pixels) {
    return reinterpret_cast<const std::uint8_t*>(pixels);
}

// `src` (sw x sh) through the one area-averaging reducer; each finished row of dw pixels goes to
// rowAt(y) (nullptr skips the row).
void Reduce(const std::vector<std::uint32_t>& src, int sw, int sh, int dw, int dh,
            const std::function<std::uint32_t*(int y)>& rowAt) {
    // The reducer asks rowAt for the buffer of each output row it fills, so the callers here
    // decide where each row lands or skip it.
    TRowReducer reducer(
        sw, sh, dw, dh, [&](int y) { return reinterpret_cast<std::uint8_t*>(rowAt(y)); },
        TReduceChannels::PremultipliedBgra);
    // Source rows are fed top to bottom, 4 bytes per pixel.
    for (int y = 0; y < sh; ++y)
        reducer.AddRow(BytesOf(src.data() + std::size_t(y) * sw), 4);
}

} // namespace

void StretchBlendPremultiplied(TBitmap& target, const TRect& dest, const std::vector<std::uint32_t>& src,
                               int sw, int sh) {
    const int dw = dest.Width(), dh = dest.Height();
    // Sizes that are zero or negative, or a src shorter than sw x sh, draw nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.size() < std::size_t(sw) * sh) return;
    // dest may reach past the target; only the part inside the target is blended.
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, target.Width());
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, target.Height());
    if (x0 >= x1 || y0 >= y1) return;

    // Rows finish in order: each visible row is blended when the reducer asks for the next one.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(dw));
    // pending is the dest-relative row that the reducer is writing into the single buffer `row`,
    // or -1 when there is none. A request for the next row means that row is finished.
    int pending = -1;
    auto blendPending = [&] {
        if (pending < 0) return;
        const int y = dest.Top + pending;
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t v = row[std::size_t(x - dest.Left)];
            const std::uint32_t a = v >> 24;
            // A fully transparent result leaves the target pixel as it is.
            if (a == 0) continue;
            const std::uint32_t dst = target.GetPixelARGB(x, y);
            auto blend = [&](int shift) {
                const std::uint32_t s = (v >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
                // This is premultiplied source-over: s + d*(255-a)/255. With a = 128, s = 128 and
                // d = 200 it gives 128 + 100 = 228, and the sum is clamped to 255.
                return std::min<std::uint32_t>(255, s + (d * (255 - a) + 127) / 255);
            };
            // The target keeps its own alpha.
            target.SetPixelARGB(x, y, (dst & 0xFF000000u) | (blend(16) << 16) | (blend(8) << 8) | blend(0));
        }
        pending = -1;
    };
    Reduce(src, sw, sh, dw, dh, [&](int y) -> std::uint32_t* {
        blendPending();
        // Rows outside the visible band get nullptr, so the reducer skips them and nothing is
        // blended.
        if (dest.Top + y < y0 || dest.Top + y >= y1) return nullptr;
        pending = y;
        return row.data();
    });
    // No request follows the final row, so it is blended here.
    blendPending();
}

std::vector<std::uint32_t> ScalePremultiplied(const std::vector<std::uint32_t>& src, int sw, int sh, int dw,
                                              int dh) {
    std::vector<std::uint32_t> out;
    // Bad sizes give an empty vector.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.size() < std::size_t(sw) * sh) return out;
    out.resize(std::size_t(dw) * dh);
    // Each output row lands directly in its place in `out`.
    Reduce(src, sw, sh, dw, dh, [&](int y) { return out.data() + std::size_t(y) * dw; });
    return out;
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
        // These rows are handed over as they are stored; 32-bit rows keep their fourth byte for
        // the reducer to step over.
        if (pf == TPixelFormat::pf24bit || pf == TPixelFormat::pf32bit) { // already B,G,R(,A)
            reducer.AddRow(row, pf == TPixelFormat::pf24bit ? 3 : 4);
            continue;
        }
        bgr.resize(std::size_t(sw) * 3);
        // When ToDirect declines this format, the row is decoded to ARGB and repacked as B,G,R.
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

void ReduceToBgra(const TBitmap& source, int width, int height, TRowReducer::RowAt rowAt) {
    const int sw = source.Width(), sh = source.Height();
    if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return;
    TRowReducer reducer(sw, sh, width, height, std::move(rowAt), TReduceChannels::Bgra);
    const TPixelFormat pf = source.PixelFormat();
    const bool keyed = source.Transparent;
    const std::uint32_t key = std::uint32_t(source.TransparentColor) & 0xFFFFFFu; // 0x00BBGGRR
    const RowDecoder decode(pf, source.Palette());
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* row = source.ScanLine(y);
        // A keyed 32-bit image still has to be decoded, so that its key-coloured pixels get alpha
        // 0.
        if (pf == TPixelFormat::pf32bit && !keyed) { // already B,G,R,A
            reducer.AddRow(row, 4);
            continue;
        }
        argb.resize(std::size_t(sw));
        decode(row, sw, argb.data());
        bgra.resize(std::size_t(sw) * 4);
        for (int x = 0; x < sw; ++x) {
            const std::uint32_t c = argb[std::size_t(x)];
            // Red and blue are swapped so that the ARGB colour can be compared with the 0x00BBGGRR
            // key.
            const std::uint32_t asKey = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
            std::uint8_t* p = &bgra[std::size_t(x) * 4];
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c >> 16);
            // Outside the key the alpha comes from the decoded pixel.
            p[3] = keyed && asKey == key ? 0 : std::uint8_t(c >> 24);
        }
        reducer.AddRow(bgra.data(), 4);
    }
}

} // namespace vellorin::pixel
