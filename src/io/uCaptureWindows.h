// How the window picker of screen capture finds windows: it probes the screen on a 5-pixel grid
// once, keeps one entry per window met, and under the mouse takes the smallest entry.
#pragma once

#include <functional>
#include <vector>

#include "platform/uScreenWindows.h"

namespace vellorin {

struct TWindowEntry {
    TWindowId Window = 0;
    TRect Rect; // screen coordinates
};

inline constexpr int kWindowProbeStep = 5;
// Entries this large or larger (in square pixels) are never picked.
inline constexpr long long kMaxPickedArea = 4000000;

// Probes x = 0, 5, 10, ... below `width` and, for each, y = 0, 5, ... below `height`: a point
// whose window is already listed with a rectangle holding the point (edges included) is
// skipped, any other adds the window at the point with its rectangle.
std::vector<TWindowEntry> ProbeWindows(int width, int height,
                                       const std::function<TWindowId(int, int)>& windowAt,
                                       const std::function<TRect(TWindowId)>& rectOf);

// The index of the entry of smallest area whose rectangle holds (x, y), edges included, among
// those below kMaxPickedArea; the first wins on equal area. -1 when none does.
int SmallestEntryAt(const std::vector<TWindowEntry>& entries, int x, int y);

} // namespace vellorin
