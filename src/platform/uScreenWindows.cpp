// Looking up windows in a snapshot of the window stack.
#include "platform/uScreenWindows.h"

namespace vellorin {

namespace {

bool Holds(const TRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

const TScreenWindow* Deepest(const TScreenWindow& w, int x, int y) {
    // The topmost child holding the point wins, so children are searched from the top down.
    for (std::size_t i = w.Children.size(); i-- > 0;)
        if (Holds(w.Children[i].Rect, x, y)) return Deepest(w.Children[i], x, y);
    return &w;
}

const TScreenWindow* Find(const TScreenWindow& w, TWindowId id) {
    if (w.Id == id) return &w;
    for (const TScreenWindow& child : w.Children)
        if (const TScreenWindow* found = Find(child, id)) return found;
    return nullptr;
}

} // namespace

TWindowId TScreenWindows::WindowAt(int x, int y) const {
    if (!Holds(Root.Rect, x, y)) return 0;
    return Deepest(Root, x, y)->Id;
}

bool TScreenWindows::WindowRect(TWindowId id, TRect& rect) const {
    const TScreenWindow* w = Find(Root, id);
    if (!w) return false;
    rect = w->Rect;
    return true;
}

} // namespace vellorin
