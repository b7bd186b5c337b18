// A Qt picture as one of our bitmaps, for the pictures Qt hands us: the screen and the grid.
#pragma once

#include <QImage>

#include "platform/TBitmap.h"

namespace vellorin {

// A 24-bit bitmap of the picture's pixels; empty when the picture is.
TBitmap ImageToBitmap(const QImage& picture);

} // namespace vellorin
