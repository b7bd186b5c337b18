// TForm4: placing an icon-sized square on the screen; its top-left corner follows the mouse.
#pragma once

#include "io/qt/SelectionForm.h"
#include "platform/Graphics.h"

namespace vellorin {

class TForm4 : public TSelectionForm {
    Q_OBJECT
  public:
    explicit TForm4(const TScreenPictures& pictures, QWidget* parent = nullptr);
    void SetSquareSize(int width, int height);
    // The square drawn last in screen coordinates; empty when the mouse never moved.
    TRect Selection() const override { return drawn_ ? last_ : TRect{}; }

  protected:
    void PaintMarks(QPainter& painter) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int width_ = 32, height_ = 32;
    TRect last_;
    bool drawn_ = false;
    bool painted_ = false;
};

} // namespace vellorin
