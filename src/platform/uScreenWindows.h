// The windows on the screen at one moment, as the window system stacks them: each with its
// rectangle in screen coordinates and its child windows. Asking which window lies at a point is
// then a look-up, however many points are asked about.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace vellorin {

using TWindowId = std::uint32_t;

struct TScreenWindow {
    TWindowId Id = 0;
    TRect Rect;                          // screen coordinates, right and bottom exclusive
    std::vector<TScreenWindow> Children; // shown children only, bottom of the stack first
};

class TScreenWindows {
  public:
    // The desktop (root) window, covering the screen, with the shown top-level windows.
    TScreenWindow Root;

    // The deepest shown window whose rectangle holds the point: a control inside a window
    // rather than the window, the desktop where no window is; 0 outside the desktop.
    TWindowId WindowAt(int x, int y) const;
    // The screen rectangle of a listed window; false when it is not listed.
    bool WindowRect(TWindowId id, TRect& rect) const;
};

} // namespace vellorin
