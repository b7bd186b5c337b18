// The window stack of an X11 display, read through XCB on the connection Qt already has.
#pragma once

#include "platform/uScreenWindows.h"

namespace vellorin {

// True when the program runs on X11 (not on Wayland or off-screen), where windows can be listed.
bool X11WindowsAvailable();

// The shown windows of the default screen. False (and `windows` empty) when not on X11 or when
// the display could not be asked.
bool ReadX11Windows(TScreenWindows& windows);

} // namespace vellorin
