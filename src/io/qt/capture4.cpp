// TForm4: the square that follows the mouse for an icon capture.
#include "io/qt/capture4.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellorin {

TForm4::TForm4(const TScreenPictures& pictures, QWidget* parent) : TSelectionForm(pictures, "Form4", parent) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void TForm4::SetSquareSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void TForm4::paintEvent(QPaintEvent* event) {
    TSelectionForm::paintEvent(event);
    painted_ = true;
}

void TForm4::PaintMarks(QPainter& painter) {
    if (drawn_) DrawInvertedFrame(painter, QRect(last_.Left, last_.Top, last_.Width(), last_.Height()), 1);
}

void TForm4::mouseMoveEvent(QMouseEvent* event) {
    // Moves before the picture is on the screen would frame a square the user never saw.
    if (!painted_) return;
    const QPoint p = ScreenPoint(event->position());
    last_ = TRect{p.x(), p.y(), p.x() + width_, p.y() + height_};
    drawn_ = true;
    update();
}

void TForm4::mouseReleaseEvent(QMouseEvent*) {
    accept();
}

} // namespace vellorin
