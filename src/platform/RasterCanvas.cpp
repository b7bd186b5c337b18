// The bitmap's raster canvas: rectangles, lines, and drawing other bitmaps.
#include <algorithm>
#include <cstdlib>

#include "platform/BitmapStore.h"
#include "platform/Resample.h"
#include "platform/TBitmap.h"

namespace vellorin {

// As GDI does, the right and bottom edges are not filled; an inverted rectangle fills nothing.
void TCanvas::FillRect(const TRect& r) {
    const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, target_.Width());
    const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, target_.Height());
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            target_.SetPixel(x, y, BrushColor);
}

void TCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void TCanvas::LineTo(int x, int y) {
    // Bresenham along the major axis, halves rounded towards the start's minor coordinate, the
    // end point left out; 64-bit so far-off ends cannot overflow.
    const std::int64_t dx = std::llabs(std::int64_t(x) - penX_), dy = std::llabs(std::int64_t(y) - penY_);
    const int sx = penX_ < x ? 1 : -1, sy = penY_ < y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const std::int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    std::int64_t cx = penX_, cy = penY_, d = 2 * minor - major;
    for (std::int64_t i = 0; i < major; ++i) {
        if (cx >= 0 && cy >= 0 && cx < target_.Width() && cy < target_.Height())
            target_.SetPixel(int(cx), int(cy), PenColor);
        if (d > 0) {
            if (xMajor)
                cy += sy;
            else
                cx += sx;
            d -= 2 * major;
        }
        d += 2 * minor;
        if (xMajor)
            cx += sx;
        else
            cy += sy;
    }
    penX_ = x;
    penY_ = y;
}

void TCanvas::Draw(int x, int y, const TBitmap& source) {
    if (source.Empty()) return;
    // Drawing a bitmap onto itself reads from a copy.
    const TBitmap copy = (&source == &target_) ? source : TBitmap();
    const TBitmap& src = (&source == &target_) ? copy : source;
    const int x0 = std::max(x, 0), x1 = int(std::min<long long>(target_.Width(), (long long)x + src.Width()));
    const int y0 = std::max(y, 0),
              y1 = int(std::min<long long>(target_.Height(), (long long)y + src.Height()));
    const TColor key = src.TransparentColor & 0xFFFFFFu;
    for (int ty = y0; ty < y1; ++ty) {
        for (int tx = x0; tx < x1; ++tx) {
            const std::uint32_t c = src.GetPixelARGB(tx - x, ty - y);
            if (src.Transparent && pixel::ColorFromArgb(c) == key) continue;
            target_.SetPixelARGB(tx, ty, c);
        }
    }
}

// The source counts as opaque apart from its transparent colour; the result is blended by
// coverage, so the edges of transparent areas are averaged with what lies beneath.
void TCanvas::StretchDraw(const TRect& dest, const TBitmap& src) {
    if (src.Empty() || dest.Width() <= 0 || dest.Height() <= 0) return;
    const TColor key = src.TransparentColor & 0xFFFFFFu;
    std::vector<std::uint32_t> argb(std::size_t(src.Width()) * src.Height());
    for (int y = 0; y < src.Height(); ++y) {
        for (int x = 0; x < src.Width(); ++x) {
            const std::uint32_t c = src.GetPixelARGB(x, y) | 0xFF000000u;
            argb[std::size_t(y) * src.Width() + x] =
                (src.Transparent && pixel::ColorFromArgb(c) == key) ? 0u : c;
        }
    }
    pixel::StretchBlendPremultiplied(target_, dest, argb, src.Width(), src.Height());
}

} // namespace vellorin
