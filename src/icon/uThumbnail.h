// Thumbnails of icon libraries for file managers: the first four icons, each at its best page,
// in the quarters of a transparent square, or a library's one icon filling the square alone.
#pragma once

#include "icon/uIconList.h"

namespace vellorin {

class TBitmap;

// How many icons a thumbnail shows: a reader may stop after these.
inline constexpr int kThumbnailIcons = 4;

// Draws the thumbnail of `list` into `out` as a size x size 32-bit bitmap with alpha (0 where
// nothing is drawn). Each icon's page is the one nearest its cell, scaled to fill the cell with
// its shape kept and centred in it. False when no icon has a page that can be drawn.
bool DrawThumbnail(const TQvIconList& list, int size, TBitmap& out);

} // namespace vellorin
