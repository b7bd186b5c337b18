// TForm3: picking a window or control. The windows are listed once, from a probe of the screen
// on a 5-pixel grid; under the mouse the smallest listed window is framed.
#pragma once

#include <QTimer>
#include <vector>

#include "io/qt/SelectionForm.h"
#include "io/uCaptureWindows.h"

namespace vellorin {

class TForm3 : public TSelectionForm {
    Q_OBJECT
  public:
    explicit TForm3(const TScreenPictures& pictures, QWidget* parent = nullptr);

    const std::vector<TWindowEntry>& Entries() const { return entries_; }
    // The entry framed now, or -1.
    int Highlighted() const { return highlighted_; }
    QTimer& Timer1() { return timer1_; }

  protected:
    void PaintMarks(QPainter& painter) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void TimerFired();

    std::vector<TWindowEntry> entries_;
    int highlighted_ = -1;
    QTimer timer1_;
};

// The window picker's cursor: a 32 x 32 monochrome cross with a small window at its side.
QCursor WindowPickCursor();

} // namespace vellorin
