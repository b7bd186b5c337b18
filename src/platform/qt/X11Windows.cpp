// Reading the X11 window tree: one query per window that is shown, its children's attributes
// and geometry asked for together before any answer is awaited.
#include "platform/qt/X11Windows.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace vellorin {

namespace {

xcb_connection_t* Connection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <typename T> struct FreeReply {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

// Windows nest rarely more than a few levels; the limit stops a hostile or changing tree.
constexpr int kMaxDepth = 64;

void ReadChildren(xcb_connection_t* c, TScreenWindow& parent, int originX, int originY, int depth) {
    if (depth > kMaxDepth) return;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent.Id), nullptr));
    if (!tree) return;
    const xcb_window_t* ids = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes(static_cast<std::size_t>(count));
    std::vector<xcb_get_geometry_cookie_t> geometry(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        attributes[std::size_t(i)] = xcb_get_window_attributes(c, ids[i]);
        geometry[std::size_t(i)] = xcb_get_geometry(c, ids[i]);
    }
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, attributes[std::size_t(i)], nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometry[std::size_t(i)], nullptr));
        // Only what is on the screen counts; input-only windows show nothing.
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        TScreenWindow child;
        child.Id = ids[i];
        const int left = originX + g->x, top = originY + g->y;
        const int border = g->border_width;
        child.Rect = TRect{left, top, left + g->width + 2 * border, top + g->height + 2 * border};
        ReadChildren(c, child, left + border, top + border, depth + 1);
        parent.Children.push_back(std::move(child));
    }
}

} // namespace

bool X11WindowsAvailable() {
    return Connection() != nullptr;
}

bool ReadX11Windows(TScreenWindows& windows) {
    windows = TScreenWindows{};
    xcb_connection_t* c = Connection();
    if (!c || xcb_connection_has_error(c)) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) return false;
    const xcb_screen_t* screen = screens.data;
    windows.Root.Id = screen->root;
    windows.Root.Rect = TRect{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    ReadChildren(c, windows.Root, 0, 0, 0);
    return true;
}

} // namespace vellorin
