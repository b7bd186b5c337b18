// The view's geometry: arranging with the one-empty-row rule, the paint walk in fixed and
// individual cell sizes, scrolling by bar codes, keys and wheel, and hit testing.
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

#include "view/FakeSource.h"
#include "view/qt/ImageListView2.h"
#include "view/uViewLayout.h"

using namespace vellorin;
using vellorin::test::TFakeSource;

namespace {
// The layout is arranged before it is returned, so TopIndex, ScrollPos and ScrollMax already hold
// the arranged values.
TViewLayout LayoutFor(TZaRedirList2& source, int availWidth, int height, int topIndex = 0) {
    TViewLayout l;
    l.Source = &source;
    l.AvailWidth = availWidth;
    l.Height = height;
    l.TopIndex = topIndex;
    l.Arrange();
    return l;
}

// Returning true from the callback asks Walk to go on, so the count depends only on the walk's own
// stop rule.
std::vector<TPlacedItem> Placed(const TViewLayout& l) {
    std::vector<TPlacedItem> out;
    l.Walk([&](const TPlacedItem& p) {
        out.push_back(p);
        return true;
    });
    return out;
}

// A view whose item area is exactly availWidth x height.
void SizeView(TZaRedirListView2& view, int availWidth, int height) {
    // The scroll bar's style width is added so the item area, which excludes the bar, comes out as
    // availWidth; resizeRearranges checks AvailWidth for exactly this.
    view.resize(availWidth + view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.ScrollBar()),
                height);
}
} // namespace

class TestGeometry : public QObject {
    Q_OBJECT

  private slots:
    void arrangeFixed_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("topIndex");
        QTest::addColumn<int>("expectTop");
        QTest::addColumn<int>("expectPos");
        QTest::addColumn<int>("expectMax");
        // 72 x 64 cells in 720 x 640: 10 columns, 10 rows.
        QTest::newRow("rows exactly fill the height: one step") << 100 << 0 << 0 << 0 << 1;
        // ScrollMax is rows minus page rows plus one once the rows reach the page: 100 items make
        // 10 rows, 10 - 10 + 1 = 1; 101 make 11 rows, max 2; 50 make 5 rows, under the page, max
        // 0.
        QTest::newRow("page holds all, top forced to 0") << 100 << 30 << 0 << 0 << 1;
        QTest::newRow("fewer rows than the page") << 50 << 0 << 0 << 0 << 0;
        QTest::newRow("one row over the page") << 101 << 0 << 0 << 0 << 2;
        // Top 35 lies inside row 3, yet the arranged top is 40 at position 4, the next row start;
        // max is 50 - 10 + 1 = 41.
        QTest::newRow("top kept, rounded up to a row start") << 500 << 35 << 40 << 4 << 41;
        // With 200 items (20 rows, max 11) a top at or past the end goes back to 0 instead of
        // being clamped.
        QTest::newRow("top past the end after removal") << 200 << 490 << 0 << 0 << 11;
        QTest::newRow("top exactly at the end") << 200 << 200 << 0 << 0 << 11;
        // 150 items give max 6; top 140 would be row 14, so the position is cut to 6 and the top
        // becomes 6 * 10 = 60.
        QTest::newRow("position limited to the maximum") << 150 << 140 << 60 << 6 << 6;
        QTest::newRow("empty source") << 0 << 10 << 0 << 0 << 0;
    }
    void arrangeFixed() {
        QFETCH(int, count);
        QFETCH(int, topIndex);
        TFakeSource source(count, 72, 64);
        const TViewLayout l = LayoutFor(source, 720, 640, topIndex);
        QTEST(l.TopIndex, "expectTop");
        QTEST(l.ScrollPos, "expectPos");
        QTEST(l.ScrollMax, "expectMax");
    }

    void narrowViewHasOneColumn() {
        TFakeSource source(5, 72, 64);
        const TViewLayout l = LayoutFor(source, 50, 200);
        // An avail width of 50 is narrower than one 72-pixel cell, yet the layout keeps one
        // column.
        QCOMPARE(l.Cols(), 1);
        const auto placed = Placed(l);
        QCOMPARE(int(placed.size()), 5); // the item wrapping onto the row at 256 is still placed
        for (std::size_t i = 0; i < placed.size(); ++i) {
            QCOMPARE(placed[i].X, 0);
            QCOMPARE(placed[i].Y, int(i) * 64);
        }
        // 200 pixels hold three full 64-pixel rows, so five rows give 5 - 3 + 1 = 3.
        QCOMPARE(l.ScrollMax, 5 - 3 + 1);
        int part = 0;
        // Hit testing goes by the cell width, not the avail width: x 60 in the row at 64 hits item
        // 1, x 73 lies outside every cell.
        QCOMPARE(l.HitTest(60, 70, part), 1);
        QCOMPARE(l.HitTest(73, 70, part), -1);
    }

    void walkStopsBelowTheBottomEdge() {
        TFakeSource source(100, 72, 64);
        const TViewLayout l = LayoutFor(source, 300, 130); // 4 columns, rows at 0, 64, 128
        const auto placed = Placed(l);
        // Rows at 0, 64 and 128 fill the view; the first item wrapping onto the row at 192 is
        // still placed, the walk stops at the next one.
        QCOMPARE(int(placed.size()), 13);
        QCOMPARE(placed.back().Y, 192);
        QCOMPARE(placed.back().X, 0);
    }

    void rawRowEndingExactlyOnAvailWidth() {
        TFakeSource source({{100, 40, 60, 8}, {100, 50, 60, 8}, {100, 30, 60, 8}});
        TViewLayout l = LayoutFor(source, 200, 500);
        // Items 0 and 1, 100 wide each, end exactly at 200 and still share a row; the table holds
        // the first item of each row.
        QCOMPARE(l.RowTable(), (std::vector<int>{0, 2}));
        auto placed = Placed(l);
        QCOMPARE(int(placed.size()), 3);
        QCOMPARE(placed[1].X, 100);
        QCOMPARE(placed[1].Y, 0);
        QCOMPARE(placed[2].X, 0);
        QCOMPARE(placed[2].Y, 50); // rows are as tall as their tallest cell
        // In this arrangement ScrollMax is the row count minus one: two rows give 1, three give 2.
        QCOMPARE(l.ScrollMax, 1);

        // At 199 two 100-wide items no longer fit, so each item takes its own row.
        l.AvailWidth = 199;
        l.Arrange();
        QCOMPARE(l.RowTable(), (std::vector<int>{0, 1, 2}));
        QCOMPARE(l.ScrollMax, 2);
    }

    void rawArrangeKeepsTheRowOfTheTopItem() {
        std::vector<TItemSize> sizes(10, TItemSize{100, 40, 60, 8});
        TFakeSource source(sizes);
        TViewLayout l = LayoutFor(source, 200, 80); // 2 per row, 5 rows
        QVERIFY(l.Scroll(scBottom));
        // scBottom goes to the last row, which starts at item 8.
        QCOMPARE(l.TopIndex, 8);
        l.AvailWidth = 300; // 3 per row: item 8 is in row 2
        l.Arrange();
        QCOMPARE(l.ScrollPos, 2);
        // The top becomes the first item of the row holding the old top item, not the old index.
        QCOMPARE(l.TopIndex, 6);
        QCOMPARE(l.PageRows(0), 3); // 40 + 40 + 40 passes 80 during the third row
    }

    void scrollCodes() {
        TFakeSource source(200, 72, 64);
        TViewLayout l = LayoutFor(source, 720, 640); // 20 rows, 10 per page, max 11
        QCOMPARE(l.ScrollMax, 11);
        QVERIFY(!l.Scroll(scLineUp));
        // A page step moves by the 10 rows of the page and then stops at max 11; TopIndex is
        // ScrollPos times the 10 columns.
        QVERIFY(l.Scroll(scPageDown));
        QCOMPARE(l.ScrollPos, 10);
        QVERIFY(l.Scroll(scPageDown));
        QCOMPARE(l.ScrollPos, 11);
        QCOMPARE(l.TopIndex, 110);
        // Scroll returns whether the position changed, so a step past either end returns false.
        QVERIFY(!l.Scroll(scLineDown));
        QVERIFY(l.Scroll(scPageUp));
        QCOMPARE(l.ScrollPos, 1);
        QVERIFY(l.Scroll(scPageUp));
        QCOMPARE(l.ScrollPos, 0);
        // A thumb position of 500 is clamped to 11.
        QVERIFY(l.Scroll(scThumbTrack, 500));
        QCOMPARE(l.ScrollPos, 11);
        QVERIFY(l.Scroll(scTop));
        // scEndScroll moves nothing and so returns false.
        QVERIFY(!l.Scroll(scEndScroll));
        QCOMPARE(l.TopIndex, 0);
    }

    void hitTestParts_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("part");
        // 72 x 64 cells with a 32 x 32 image, 2 columns in 200 pixels, 3 full rows in 200.
        QTest::newRow("image") << 72 + 20 << 3 << 1 << int(hpImage);
        // These two rows pin the image's vertical extent in the cell: y 34 is still image, y 2 is
        // above it.
        QTest::newRow("image bottom edge") << 52 << 34 << 0 << int(hpImage);
        QTest::newRow("just above the image") << 30 << 2 << 0 << int(hpCell);
        QTest::newRow("caption band") << 10 << 64 + 42 << 2 << int(hpCaption);
        QTest::newRow("blank part") << 3 << 38 << 0 << int(hpCell);
        // Two columns end at 144, so x 150 falls in the strip and hits nothing.
        QTest::newRow("strip right of the last column") << 150 << 10 << -1 << int(hpCell);
        // y 195 is in row 3, only partly shown in 200 pixels, and column 0 there holds item 6.
        QTest::newRow("partly shown row counts") << 10 << 195 << 6 << int(hpCell);
        // Row 3 holds only item 6, the last of 7, so column 1 there is empty.
        QTest::newRow("past the items") << 80 << 3 * 64 + 10 << -1 << int(hpCell);
    }
    void hitTestParts() {
        QFETCH(int, x);
        QFETCH(int, y);
        TFakeSource source(7, 72, 64);
        const TViewLayout l = LayoutFor(source, 200, 200);
        int part = -1;
        QTEST(l.HitTest(x, y, part), "index");
        QTEST(part, "part");
    }

    void hitTestRaw() {
        TFakeSource source({{100, 40, 60, 8}, {80, 50, 40, 8}, {100, 30, 60, 8}});
        const TViewLayout l = LayoutFor(source, 200, 500);
        int part = -1;
        QCOMPARE(l.HitTest(150, 10, part), 1);
        QCOMPARE(l.HitTest(190, 10, part), -1); // row 0 ends at 180
        QCOMPARE(l.HitTest(10, 60, part), 2);
        // Row 1 holds only item 2, 30 tall, and spans 50 to 80, so y 90 is below every row.
        QCOMPARE(l.HitTest(10, 90, part), -1);
        QCOMPARE(l.HitTest(120 + 20, 40, part), 1);
        QCOMPARE(part, int(hpCaption)); // band of item 1 starts at 50 - 22
    }

    void emptySourceShowsBackgroundOnly() {
        TFakeSource source(0, 72, 64);
        source.SetBackColor(RGB(10, 20, 30));
        TZaRedirListView2 view;
        SizeView(view, 300, 200);
        view.SetSource(&source);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // With no items the bar is hidden and Page Down leaves the top at 0.
        QVERIFY(view.ScrollBar()->isHidden());
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.TopIndex(), 0);
        view.PaintToBitmap();
        // The paint bitmap shows only the source's background colour.
        QCOMPARE(view.PaintBitmap().pixelColor(150, 100), QColor(10, 20, 30));
    }

    void keysAndWheelScrollRows() {
        TFakeSource source(200, 72, 64);
        TZaRedirListView2 view;
        SizeView(view, 720, 640);
        view.SetSource(&source);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.ScrollBar()->isHidden());
        QCOMPARE(view.ScrollBar()->maximum(), 11);

        QTest::keyClick(&view, Qt::Key_Down);
        // Down scrolls one row of 10 items; Home, End, Left and Right without Ctrl do not scroll.
        QCOMPARE(view.TopIndex(), 10);
        for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right}) {
            QTest::keyClick(&view, key);
            QCOMPARE(view.TopIndex(), 10);
        }
        // Ctrl+End goes to the last position, 11 (top 110), and the bar's value follows.
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.TopIndex(), 110);
        QCOMPARE(view.ScrollBar()->value(), 11);
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view.TopIndex(), 0);

        auto wheel = [&](int delta) {
            QWheelEvent e(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &e);
        };
        // One 120-step notch scrolls one row, and half notches add up before they count.
        wheel(-120);
        QCOMPARE(view.TopIndex(), 10);
        wheel(-60);
        QCOMPARE(view.TopIndex(), 10); // half a notch waits for the other half
        wheel(-60);
        QCOMPARE(view.TopIndex(), 20);
        wheel(120);
        QCOMPARE(view.TopIndex(), 10);

        // A page step from position 1 reaches 1 + 10 = 11, the max, so the top is 110.
        view.ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(view.TopIndex(), 110);
        QCOMPARE(view.ScrollBar()->value(), 11);
    }

    void paintDrawsThePlacedItemsFromTheTop() {
        TFakeSource source(200, 72, 64);
        source.SetBackColor(RGB(0, 0, 80));
        TZaRedirListView2 view;
        SizeView(view, 720, 100); // one full row and a partly shown one
        view.SetSource(&source);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // One line down makes item 10 the top.
        view.Scroll(scLineDown);
        source.drawn.clear();
        view.PaintToBitmap();
        std::vector<int> expected;
        // Rows at 0 and 64; item 30 wraps onto the row at 128, below the edge, and is still drawn.
        for (int i = 10; i <= 30; ++i)
            expected.push_back(i);
        QCOMPARE(source.drawn, expected);
        const QImage& bitmap = view.PaintBitmap();
        QCOMPARE(bitmap.size(), view.size());
        QCOMPARE(bitmap.pixelColor(0, 0), QColor(255, 0, 0));  // the frame of item 10's cell
        QCOMPARE(bitmap.pixelColor(10, 10), QColor(0, 0, 80)); // background inside it

        // With painting disabled the source is asked to draw no item.
        view.SetDisablePaint(true);
        source.drawn.clear();
        view.PaintToBitmap();
        QVERIFY(source.drawn.empty());
    }

    void resizeRearranges() {
        TFakeSource source(30, 72, 64);
        TZaRedirListView2 view;
        SizeView(view, 720, 128);
        view.SetSource(&source);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // 128 pixels hold 2 rows; 30 items in 10 columns make 3 rows, so 3 - 2 + 1 = 2.
        QCOMPARE(view.Layout().ScrollMax, 2); // 3 rows, 2 per page
        SizeView(view, 720 * 3, 128);
        // The resize alone rearranges: 2160 pixels make 30 columns, one row under the page, so max
        // is 0.
        QCOMPARE(view.Layout().ScrollMax, 0);
        QCOMPARE(view.AvailWidth(), 720 * 3);
    }
};

QTEST_MAIN(TestGeometry)
#include "test_geometry.moc"
