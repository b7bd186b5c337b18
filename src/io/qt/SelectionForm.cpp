// TSelectionForm: the full-screen still picture, the inverted frames drawn over it, Escape.
#include "io/qt/SelectionForm.h"

#include <QKeyEvent>
#include <QPainter>

#include "io/qt/ScrnCap.h"

namespace vellorin {

TSelectionForm::TSelectionForm(const TScreenPictures& pictures, const char* name, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(pictures.Still()), screen_(pictures.ScreenRect()) {
    setObjectName(QString::fromLatin1(name));
    // The picture covers every pixel, so the window's background is never painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(screen_);
}

int TSelectionForm::exec() {
    setWindowState(Qt::WindowFullScreen);
    return QDialog::exec();
}

QPoint TSelectionForm::ScreenPoint(const QPointF& local) const {
    return mapToGlobal(local).toPoint();
}

void TSelectionForm::DrawInvertedFrame(QPainter& painter, const QRect& rect, int penWidth) {
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, penWidth, Qt::DotLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

void TSelectionForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Screen coordinates are the form's own once it covers the screen.
    painter.translate(-mapToGlobal(QPoint(0, 0)));
    painter.drawImage(screen_.topLeft(), picture_);
    PaintMarks(painter);
}

void TSelectionForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vellorin
