// The window picker's rules on a made-up window stack: which window lies at a point, the probe
// grid's one entry per window, and the smallest entry under the mouse.
#include <gtest/gtest.h>

#include "io/uCaptureWindows.h"

using namespace vellorin;

namespace {

// A 100 x 60 desktop (1) with window 2 at (10, 10)-(50, 40) holding control 3 at (20, 20)-(30, 30),
// and window 4 at (40, 5)-(90, 55) stacked above window 2.
TScreenWindows Stack() {
    TScreenWindows s;
    s.Root = {1, {0, 0, 100, 60}, {}};
    TScreenWindow two{2, {10, 10, 50, 40}, {{3, {20, 20, 30, 30}, {}}}};
    TScreenWindow four{4, {40, 5, 90, 55}, {}};
    s.Root.Children = {two, four};
    return s;
}

} // namespace

TEST(ScreenWindows, WindowAtGivesTheDeepestTopmostWindow) {
    const TScreenWindows s = Stack();
    EXPECT_EQ(s.WindowAt(25, 25), 3u); // the control inside window 2
    EXPECT_EQ(s.WindowAt(12, 12), 2u);
    EXPECT_EQ(s.WindowAt(45, 20), 4u); // window 4 lies above window 2 there
    EXPECT_EQ(s.WindowAt(95, 58), 1u); // only the desktop
    EXPECT_EQ(s.WindowAt(50, 8), 4u);
    EXPECT_EQ(s.WindowAt(100, 10), 0u); // off the desktop: right edge excluded
    TRect r;
    ASSERT_TRUE(s.WindowRect(3, r));
    EXPECT_EQ(r, (TRect{20, 20, 30, 30}));
    EXPECT_FALSE(s.WindowRect(99, r));
}

TEST(CaptureWindows, ProbeListsEachWindowOnceAndThePickIsTheSmallest) {
    const TScreenWindows s = Stack();
    const auto entries = ProbeWindows(
        100, 60, [&](int x, int y) { return s.WindowAt(x, y); },
        [&](TWindowId id) {
            TRect r;
            s.WindowRect(id, r);
            return r;
        });
    std::vector<TWindowId> ids;
    for (const TWindowEntry& e : entries)
        ids.push_back(e.Window);
    EXPECT_EQ(ids, (std::vector<TWindowId>{1, 2, 3, 4})); // in the order the grid met them
    EXPECT_EQ(entries[SmallestEntryAt(entries, 25, 25)].Window, 3u);
    EXPECT_EQ(entries[SmallestEntryAt(entries, 30, 30)].Window, 3u); // edges count
    EXPECT_EQ(entries[SmallestEntryAt(entries, 45, 20)].Window, 2u); // 2 is smaller than 4
    EXPECT_EQ(SmallestEntryAt(entries, 200, 200), -1);
}

TEST(CaptureWindows, HugeWindowsAreNeverPickedAndTheFirstWinsATie) {
    const std::vector<TWindowEntry> entries = {
        {7, {0, 0, 2000, 2000}}, {8, {0, 0, 10, 10}}, {9, {5, 5, 15, 15}}};
    EXPECT_EQ(SmallestEntryAt(entries, 7, 7), 1);
    EXPECT_EQ(SmallestEntryAt(entries, 500, 500), -1); // 4000000 square pixels or more do not count
}
