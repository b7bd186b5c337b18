// TQtItemCanvas: cell drawing on a QImage.
#include "view/qt/QtItemCanvas.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cstdlib>

#include "platform/TBitmap.h"
#include "view/uRaZaruvics.h"

namespace vellorin {

namespace {
// Resolves the color first, then packs only red, green and blue; qRgb always sets the alpha byte
// to 0xFF.
QRgb ToRgb(TColor color) {
    const TColor c = ResolveColor(color);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
// An icon is drawable only when both masks hold at least Width*Height entries; negative sizes
// count as zero, and the product is taken in size_t. For example, 32x32 needs 1024 entries in Xor
// and in And.
bool Consistent(const TIconImage& icon) {
    const std::size_t n = std::size_t(std::max(icon.Width, 0)) * std::size_t(std::max(icon.Height, 0));
    return !icon.Empty() && icon.Xor.size() >= n && icon.And.size() >= n;
}
} // namespace

QColor ToQColor(TColor color) {
    return QColor::fromRgb(ToRgb(color));
}

// Alpha is dropped, so FromQColor(ToQColor(c)) keeps only the resolved RGB of c.
TColor FromQColor(const QColor& color) {
    return RGB(std::uint8_t(color.red()), std::uint8_t(color.green()), std::uint8_t(color.blue()));
}

TQtItemCanvas::TQtItemCanvas(QImage& image, const QFont& font) : image_(image), font_(font), metrics_(font) {}

TQtItemCanvas::~TQtItemCanvas() {
    EndPainter();
}

// Opened lazily on the first text after any pixel work, and each newly opened painter gets the
// font set again.
QPainter& TQtItemCanvas::Painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setFont(font_);
    }
    return *painter_;
}

// Ending the painter writes its pending text into the image. The destructor calls this, so the
// last caption lands in the image before the view copies it.
void TQtItemCanvas::EndPainter() {
    if (painter_) painter_->end();
    painter_.reset();
}

// Any text drawn before this call is already in the scan line returned here, so icon compositing
// blends over it.
QRgb* TQtItemCanvas::Row(int y) {
    EndPainter();
    return reinterpret_cast<QRgb*>(image_.scanLine(y));
}

// Clips per pixel, because Line may run far outside the image.
void TQtItemCanvas::Plot(int x, int y, QRgb c) {
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height()) Row(y)[x] = c;
}

// The right and bottom limits are computed in long long so that x + Width cannot overflow. The
// mask index stays relative to the icon's origin, so clipping skips into the masks: x = -3 starts
// image column 0 at icon column 3.
void TQtItemCanvas::DrawIcon(int x, int y, const TIconImage& icon) {
    if (!Consistent(icon)) return;
    const int x0 = std::max(x, 0), x1 = int(std::min<long long>(image_.width(), (long long)x + icon.Width));
    const int y0 = std::max(y, 0), y1 = int(std::min<long long>(image_.height(), (long long)y + icon.Height));
    for (int ty = y0; ty < y1; ++ty) {
        QRgb* row = Row(ty);
        for (int tx = x0; tx < x1; ++tx) {
            const std::size_t i = std::size_t(ty - y) * icon.Width + std::size_t(tx - x);
            row[tx] = CompositeIconPixel(row[tx], icon, i);
        }
    }
}

void TQtItemCanvas::StretchDrawIcon(const TRect& dest, const TIconImage& icon) {
    if (!Consistent(icon) || dest.Width() <= 0 || dest.Height() <= 0) return;
    // At exact size the plain per-pixel path gives the same result without the copy.
    if (dest.Width() == icon.Width && dest.Height() == icon.Height) {
        DrawIcon(dest.Left, dest.Top, icon);
        return;
    }
    // Scaling runs on a bitmap of the visible part of dest through the raster canvas, so the
    // averaging and blending are the very same as on bitmaps.
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, image_.width());
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, image_.height());
    if (x0 >= x1 || y0 >= y1) return;
    TBitmap part(x1 - x0, y1 - y0, TPixelFormat::pf24bit);
    for (int y = y0; y < y1; ++y) {
        const QRgb* row = Row(y);
        for (int x = x0; x < x1; ++x)
            part.SetPixelARGB(x - x0, y - y0, row[x]);
    }
    // dest is shifted by the visible part's origin and may start at a negative offset. For dest
    // {-10,0,54,64} on a 40-wide image, the bitmap is 40 wide and receives {-10,0,54,64}.
    part.Canvas().StretchDrawIcon(TRect{dest.Left - x0, dest.Top - y0, dest.Right - x0, dest.Bottom - y0},
                                  icon);
    for (int y = y0; y < y1; ++y) {
        QRgb* row = Row(y);
        for (int x = x0; x < x1; ++x)
            row[x] = (row[x] & 0xFF000000u) | (part.GetPixelARGB(x - x0, y - y0) & 0xFFFFFFu);
    }
}

// Right and bottom are exclusive. std::max(x0, x1) turns an empty or off-image span into an empty
// fill instead of a reversed range.
void TQtItemCanvas::FillRect(const TRect& r, TColor color) {
    const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, image_.width());
    const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, image_.height());
    const QRgb c = ToRgb(color);
    for (int y = y0; y < y1; ++y)
        std::fill(Row(y) + x0, Row(y) + std::max(x0, x1), c);
}

// The end point itself is never plotted, so (0,0)-(3,0) sets x = 0, 1, 2, and a zero-length line
// sets nothing. The error terms are long long so that distant coordinates do not overflow.
void TQtItemCanvas::Line(int x0, int y0, int x1, int y1, TColor color) {
    const QRgb c = ToRgb(color);
    long long cx = x0, cy = y0;
    const long long dx = std::llabs((long long)x1 - cx), dy = -std::llabs((long long)y1 - cy);
    const int sx = cx < x1 ? 1 : -1, sy = cy < y1 ? 1 : -1;
    long long err = dx + dy;
    while (cx != x1 || cy != y1) {
        Plot(int(cx), int(cy), c);
        const long long e2 = 2 * err;
        if (e2 >= dy) err += dy, cx += sx;
        if (e2 <= dx) err += dx, cy += sy;
    }
}

// Because Line stops short of its end, {0,0,4,3} gives the top row x 0..3 at y 0, the bottom row
// at y 2, and columns x 0 and x 3 over y 0..2.
void TQtItemCanvas::FrameRect(const TRect& r, TColor color) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    Line(r.Left, r.Top, r.Right, r.Top, color);
    Line(r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, color);
    Line(r.Left, r.Top, r.Left, r.Bottom, color);
    Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom, color);
}

int TQtItemCanvas::TextWidth(const std::string& text) {
    return metrics_.horizontalAdvance(QString::fromStdString(text));
}

// Every text gets the font's full line height, whatever its content.
int TQtItemCanvas::TextHeight(const std::string&) {
    return metrics_.height();
}

// The background fills the full width and one line height even for empty text. The baseline sits
// at y + ascent, so y is the top of the line.
void TQtItemCanvas::TextOut(int x, int y, int width, const std::string& text, TColor color, TColor back) {
    FillRect(TRect{x, y, x + width, y + metrics_.height()}, back);
    if (text.empty()) return;
    QPainter& p = Painter();
    p.setPen(ToQColor(color));
    p.drawText(QPoint(x, y + metrics_.ascent()), QString::fromStdString(text));
}

// Takes the active palette's highlight, without alpha.
TColor TQtItemCanvas::HighlightColor() const {
    return FromQColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

} // namespace vellorin
