// What the three selection forms of screen capture share: a borderless window that stays on top,
// covers the whole screen and shows a still picture of it taken when the form was made, so that
// the user selects on a picture that does not change. Escape gives up the selection.
#pragma once

#include <QDialog>
#include <QImage>

#include "platform/Graphics.h"

class QPainter;

namespace vellorin {

class TScreenPictures;

class TSelectionForm : public QDialog {
    Q_OBJECT
  public:
    TSelectionForm(const TScreenPictures& pictures, const char* name, QWidget* parent = nullptr);

    const QImage& Picture() const { return picture_; }
    // The rectangle selected, in screen coordinates (Area and Icon).
    virtual TRect Selection() const { return {}; }
    // Shows the form over the whole screen and runs it; Accepted when a mouse button ended it.
    int exec() override;

  protected:
    // Draws what marks the selection over the picture.
    virtual void PaintMarks(QPainter& /*painter*/) {}
    // A frame drawn by inverting the picture under a dotted pen, as a focus rectangle is.
    static void DrawInvertedFrame(QPainter& painter, const QRect& rect, int penWidth);
    // The mouse point in screen coordinates.
    QPoint ScreenPoint(const QPointF& local) const;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QImage picture_;
    QRect screen_;
};

} // namespace vellorin
