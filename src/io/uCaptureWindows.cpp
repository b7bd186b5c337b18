// The window picker's probe grid and its choice of the window under the mouse.
#include "io/uCaptureWindows.h"

namespace vellorin {

namespace {

// Right and Bottom count as inside here, unlike in a half-open rectangle.
bool HoldsWithEdges(const TRect& r, int x, int y) {
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

// The product is taken in long long, so that a large width times height cannot overflow int.
long long Area(const TRect& r) {
    return static_cast<long long>(r.Right - r.Left) * (r.Bottom - r.Top);
}

} // namespace

std::vector<TWindowEntry> ProbeWindows(int width, int height,
                                       const std::function<TWindowId(int, int)>& windowAt,
                                       const std::function<TRect(TWindowId)>& rectOf) {
    std::vector<TWindowEntry> entries;
    for (int x = 0; x < width; x += kWindowProbeStep) {
        for (int y = 0; y < height; y += kWindowProbeStep) {
            const TWindowId window = windowAt(x, y);
            bool listed = false;
            // A point is skipped only when the same window is already listed with a rectangle
            // holding that point. If the window is met at a point outside its listed rectangle, it
            // gets a second entry.
            for (const TWindowEntry& e : entries)
                if (e.Window == window && HoldsWithEdges(e.Rect, x, y)) {
                    listed = true;
                    break;
                }
            // rectOf is called once for each new entry, not for each probe.
            if (!listed) entries.push_back(TWindowEntry{window, rectOf(window)});
        }
    }
    return entries;
}

int SmallestEntryAt(const std::vector<TWindowEntry>& entries, int x, int y) {
    int best = -1;
    // Starting at the limit excludes large entries: a 2560x1600 entry (4096000) is never picked,
    // while a 1920x1080 one (2073600) can be.
    long long bestArea = kMaxPickedArea;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TRect& r = entries[i].Rect;
        if (!HoldsWithEdges(r, x, y)) continue;
        const long long area = Area(r);
        // The comparison is strict, so on equal areas the earlier entry stays.
        if (area < bestArea) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    return best;
}

} // namespace vellorin
