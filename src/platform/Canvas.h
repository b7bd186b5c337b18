// What the icon model draws on. The bitmap's raster canvas implements it; the GUI's painter
// implements it too, so icons look the same in the view, in exports and in HTML pages.
#pragma once

#include "platform/Graphics.h"
#include "platform/IconImage.h"

namespace vellorin {

class TIconCanvas {
  public:
    virtual ~TIconCanvas() = default;
    // Draws the icon at its natural size with its top-left corner at (x, y), by the icon rules.
    virtual void DrawIcon(int x, int y, const TIconImage& icon) = 0;
    // Draws the icon scaled into dest: area-averaged when shrinking; pixels the mask makes
    // transparent stay transparent.
    virtual void StretchDrawIcon(const TRect& dest, const TIconImage& icon) = 0;
};

} // namespace vellorin
