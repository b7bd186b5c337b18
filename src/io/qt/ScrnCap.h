// Pictures of the screen for screen capture. On X11 (and other displays Qt can read) they come
// from the live screen, and windows can be found by position; on Wayland a program may not read
// the screen, so one still picture is taken through the desktop's screenshot portal and every
// capture is cut from it.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include "platform/TBitmap.h"
#include "platform/qt/ImageBitmap.h" // ImageToBitmap, for the captured pictures
#include "platform/uScreenWindows.h"

namespace vellorin {

class TScreenPictures {
  public:
    TScreenPictures();

    // False, with the reason, when this desktop lets no picture of the screen be taken.
    bool Available(QString* why = nullptr) const;
    // Windows can be listed and picked by position (X11 only).
    bool CanPickWindows() const { return liveWindows_; }
    // Takes the still picture that captures are cut from where the live screen is out of reach
    // (the portal); nothing to do on a live screen.
    bool TakeStill(QString& error);

    // The screen's rectangle in the coordinates of the selection forms and of CaptureRect.
    QRect ScreenRect() const;
    // The picture the selection forms show: the screen as it is now.
    QImage Still() const;
    // A picture of `rect` of the screen, exactly rect's size (parts off the screen are black).
    QImage CaptureRect(const QRect& rect) const;
    QImage CaptureScreen() const { return CaptureRect(ScreenRect()); }
    // The picture of one window's screen rectangle; null when the window is unknown.
    QImage CaptureWindow(TWindowId window) const;
    // The shown windows now (empty where windows cannot be picked).
    TScreenWindows Windows() const;

  private:
    QImage GrabLive(const QRect& rect) const;

    bool live_ = true;
    bool liveWindows_ = false;
    bool portal_ = false;
    QImage still_; // the portal's picture
};

} // namespace vellorin
