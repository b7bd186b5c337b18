// A still picture of the screen from the desktop's screenshot portal, for desktops (Wayland)
// where a program may not read the screen itself.
#pragma once

#include <QImage>
#include <QString>

namespace vellorin {

// True when the session bus offers the screenshot portal.
bool ScreenshotPortalAvailable();

// Asks the portal for a picture of the whole screen, without its own selection dialog, and
// waits for the answer (the desktop may first ask the user for permission). A null image with
// the reason in `error` when there is no portal, the user refused or the picture is unreadable.
QImage TakePortalScreenshot(QString& error);

} // namespace vellorin
