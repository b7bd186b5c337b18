// TForm2: selecting an area of the screen by dragging a rectangle with the left button.
#pragma once

#include "io/qt/SelectionForm.h"
#include "platform/Graphics.h"

namespace vellorin {

class TForm2 : public TSelectionForm {
    Q_OBJECT
  public:
    explicit TForm2(const TScreenPictures& pictures, QWidget* parent = nullptr);
    // From the press to the last point, in screen coordinates; left >= right or top >= bottom
    // when the user clicked without dragging or dragged up or to the left.
    TRect Selection() const override { return selection_; }

  protected:
    void PaintMarks(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TRect selection_;
    bool dragging_ = false;
};

} // namespace vellorin
