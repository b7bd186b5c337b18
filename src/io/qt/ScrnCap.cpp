// TScreenPictures: the live screen through QScreen, windows through the X11 window stack, and
// the portal's still picture on Wayland.
#include "io/qt/ScrnCap.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "platform/qt/ScreenshotPortal.h"
#include "platform/qt/X11Windows.h"

namespace vellorin {

// live_ starts true, so only Wayland turns the live screen off and relies on the portal; elsewhere
// windows can be picked only where X11 windows are available.
TScreenPictures::TScreenPictures() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        live_ = false;
        portal_ = ScreenshotPortalAvailable();
    } else {
        liveWindows_ = X11WindowsAvailable();
    }
}

bool TScreenPictures::Available(QString* why) const {
    // A live screen counts as available when a primary screen exists; under Wayland only the
    // portal check decides.
    if (live_ ? QGuiApplication::primaryScreen() != nullptr : portal_) return true;
    if (why)
        *why =
            live_ ? QObject::tr("Screen capture is not available: there is no screen.")
                  : QObject::tr("Screen capture is not available: this desktop offers no screenshot portal.");
    return false;
}

bool TScreenPictures::TakeStill(QString& error) {
    if (live_) return true;
    // Each call replaces the previous still; success is judged only by whether the new picture is
    // non-null.
    still_ = TakePortalScreenshot(error);
    return !still_.isNull();
}

QRect TScreenPictures::ScreenRect() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The rectangle always starts at (0, 0), and it is empty when there is no primary screen.
    return screen ? QRect(QPoint(0, 0), screen->size()) : QRect();
}

QImage TScreenPictures::GrabLive(const QRect& rect) const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // Window id 0 asks Qt for the whole screen, cut to rect.
    return screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

QImage TScreenPictures::Still() const {
    const QRect screen = ScreenRect();
    if (live_) return GrabLive(screen);
    // The portal's picture has the screen's device pixels; the forms work in the screen's points.
    return still_.size() == screen.size()
               ? still_
               : still_.scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage TScreenPictures::CaptureRect(const QRect& rect) const {
    if (rect.isEmpty()) return {};
    const QRect shown = rect.intersected(ScreenRect());
    QImage part;
    if (!shown.isEmpty()) {
        if (live_) {
            part = GrabLive(shown);
        } else if (!still_.isNull()) {
            // The ratio between the portal picture's pixels and the screen's points: a 2880x1800
            // still on a 1440x900 screen gives 2, so shown (10,20,100,50) copies (20,40,200,100),
            // which is later scaled back to 100x50.
            const double sx = double(still_.width()) / ScreenRect().width();
            const double sy = double(still_.height()) / ScreenRect().height();
            part = still_.copy(QRect(qRound(shown.x() * sx), qRound(shown.y() * sy),
                                     qRound(shown.width() * sx), qRound(shown.height() * sy)));
        }
        // A screen scaled for high density gives more pixels than points: the picture keeps the
        // size the user chose.
        if (!part.isNull() && part.size() != shown.size())
            part = part.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The result always has rect's size: for rect (-10,0,100,100), shown is (0,0,90,100), drawn at
    // offset (10,0), so the first 10 columns stay black.
    QImage result(rect.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    if (!part.isNull()) {
        QPainter painter(&result);
        painter.drawImage(shown.topLeft() - rect.topLeft(), part);
    }
    return result;
}

QImage TScreenPictures::CaptureWindow(TWindowId window) const {
    TRect r;
    if (!Windows().WindowRect(window, r)) return {};
    // TRect's Right and Bottom are taken here as lying outside the rectangle, while QRect's corner
    // form includes its bottom-right point; the -1 keeps the width at Right - Left.
    return CaptureRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
}

TScreenWindows TScreenPictures::Windows() const {
    TScreenWindows windows;
    // Without X11 windows the list stays empty, so CaptureWindow then returns a null picture.
    if (liveWindows_) ReadX11Windows(windows);
    return windows;
}

} // namespace vellorin
