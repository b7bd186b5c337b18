// TForm2: the rubber rectangle of an area capture.
#include "io/qt/capture2.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellorin {

TForm2::TForm2(const TScreenPictures& pictures, QWidget* parent) : TSelectionForm(pictures, "Form2", parent) {
    setCursor(Qt::CrossCursor);
}

void TForm2::PaintMarks(QPainter& painter) {
    // Nothing is drawn until a left press has started a drag.
    if (!dragging_) return;
    // Normalized only for drawing, so a drag up or to the left shows the same frame; selection_
    // keeps the press point first.
    const QRect r =
        QRect(QPoint(selection_.Left, selection_.Top), QPoint(selection_.Right, selection_.Bottom))
            .normalized();
    DrawInvertedFrame(painter, r, 1);
}

void TForm2::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a selection; other presses are ignored.
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = ScreenPoint(event->position());
    selection_ = TRect{p.x(), p.y(), p.x(), p.y()};
    dragging_ = true;
    update();
}

void TForm2::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPoint p = ScreenPoint(event->position());
    selection_.Right = p.x();
    selection_.Bottom = p.y();
    update();
}

// Releasing any button accepts the form, even without a press, which leaves selection_ at its
// default.
void TForm2::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    update();
    accept();
}

} // namespace vellorin
