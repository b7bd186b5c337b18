// TForm3: the window list, the frame that follows the mouse, and the picker's cursor.
#include "io/qt/capture3.h"

#include <QBitmap>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "io/qt/ScrnCap.h"

namespace vellorin {

namespace {
constexpr int kFramePenWidth = 2;
constexpr int kTimerInterval = 1000; // the first frame waits until the mouse has settled
} // namespace

QCursor WindowPickCursor() {
    // Bits: black where both are set, white where only the mask is set, clear elsewhere.
    QBitmap bits(32, 32), mask(32, 32);
    bits.fill(Qt::color0);
    mask.fill(Qt::color0);
    auto draw = [](QBitmap& target, int grow) {
        QPainter p(&target);
        p.setPen(QPen(Qt::color1, 1 + 2 * grow));
        p.drawLine(15, 1, 15, 13); // the cross, open at the hot spot
        p.drawLine(15, 17, 15, 29);
        p.drawLine(1, 15, 13, 15);
        p.drawLine(17, 15, 29, 15);
        p.drawRect(19, 19, 11, 9); // the window beside it, with its title bar
        p.drawLine(19, 21, 30, 21);
    };
    draw(mask, 1);
    draw(bits, 0);
    return QCursor(bits, mask, 15, 15);
}

TForm3::TForm3(const TScreenPictures& pictures, QWidget* parent) : TSelectionForm(pictures, "Form3", parent) {
    setCursor(WindowPickCursor());
    setMouseTracking(true);
    const TScreenWindows windows = pictures.Windows();
    const QRect screen = pictures.ScreenRect();
    entries_ = ProbeWindows(
        screen.width(), screen.height(), [&](int x, int y) { return windows.WindowAt(x, y); },
        [&](TWindowId id) {
            TRect r;
            windows.WindowRect(id, r);
            return r;
        });
    timer1_.setObjectName("Timer1");
    timer1_.setInterval(kTimerInterval);
    timer1_.setSingleShot(false);
    connect(&timer1_, &QTimer::timeout, this, &TForm3::TimerFired);
}

void TForm3::PaintMarks(QPainter& painter) {
    if (highlighted_ < 0) return;
    const TRect& r = entries_[std::size_t(highlighted_)].Rect;
    DrawInvertedFrame(painter, QRect(r.Left, r.Top, r.Width(), r.Height()), kFramePenWidth);
}

void TForm3::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = ScreenPoint(event->position());
    const int found = SmallestEntryAt(entries_, p.x(), p.y());
    if (found < 0 || found == highlighted_) return;
    if (highlighted_ >= 0) {
        highlighted_ = found;
        update();
    } else if (!timer1_.isActive()) {
        timer1_.start();
    }
}

void TForm3::TimerFired() {
    const QPoint p = QCursor::pos();
    const int found = SmallestEntryAt(entries_, p.x(), p.y());
    if (found >= 0) {
        highlighted_ = found;
        update();
    }
    timer1_.stop();
}

void TForm3::mouseReleaseEvent(QMouseEvent*) {
    accept();
}

} // namespace vellorin
