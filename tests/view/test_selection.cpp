// The view's mouse handling: clicks with Ctrl and Shift, the rubber band, the drag-out start and
// in-place renaming, through mouse and key events on an off-screen view.
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>

#include "view/FakeSource.h"
#include "view/qt/ImageListView2.h"

using namespace vellorin;
using vellorin::test::TFakeSource;

namespace {
// 300 pixels of item area hold 4 columns of 72, leaving a 12-pixel strip at 288 to 300.
constexpr int kCellW = 72, kCellH = 64, kCols = 4;

// The point is 36 across and 10 down in the cell, inside the image; for item 5 it is (1 * 72 + 36,
// 1 * 64 + 10) = (108, 74).
QPoint ImagePoint(int index) {
    return {index % kCols * kCellW + 36, index / kCols * kCellH + 10};
}
// 50 down in the cell lies in the caption band.
QPoint CaptionPoint(int index) {
    return {index % kCols * kCellW + 36, index / kCols * kCellH + 50};
}
// 3 across and 38 down lies in neither image nor caption.
QPoint BlankPoint(int index) {
    return {index % kCols * kCellW + 3, index / kCols * kCellH + 38};
}

// Moves carry no button, releases leave no buttons held, and presses and double clicks hold the
// left button; sendEvent delivers the event at once.
void Send(QWidget& w, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(&w, &e);
}

void Click(QWidget& w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(w, QEvent::MouseButtonPress, pos, mods);
    Send(w, QEvent::MouseButtonRelease, pos, mods);
}

// 4 columns (288 pixels and a 12-pixel strip) of 72 x 64 cells.
struct Fixture {
    // The scroll bar's extent is added so the item area is 300 wide; the default height shows four
    // full rows (256) and part of a fifth.
    explicit Fixture(int count, int height = 300) : source(count, kCellW, kCellH) {
        view.resize(300 + view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.ScrollBar()),
                    height);
        view.SetSource(&source);
        view.show();
    }
    TFakeSource source;
    TZaRedirListView2 view;
};
} // namespace

class TestSelection : public QObject {
    Q_OBJECT

  private slots:
    void clickSelectsOnlyTheItem() {
        Fixture f(12);
        f.source.SetSelected(0, true);
        f.source.SetSelected(1, true);
        // One click changes the selection from {0, 1} to {5} and emits OnSelectedChange once.
        QSignalSpy changed(&f.view, &TZaRedirListView2::OnSelectedChange);
        Click(f.view, ImagePoint(5));
        QCOMPARE(f.source.Selection(), std::vector<int>{5});
        QCOMPARE(f.view.CurrentSelected(), 5);
        QCOMPARE(changed.count(), 1);
    }

    void ctrlClickToggles() {
        Fixture f(12);
        Click(f.view, ImagePoint(1));
        // Ctrl+click adds an unselected item and removes a selected one, leaving the rest.
        Click(f.view, ImagePoint(2), Qt::ControlModifier);
        QCOMPARE(f.source.Selection(), (std::vector<int>{1, 2}));
        Click(f.view, ImagePoint(1), Qt::ControlModifier);
        QCOMPARE(f.source.Selection(), std::vector<int>{2});
    }

    void shiftClickSelectsABlockOfTheGrid() {
        Fixture f(16);
        f.source.SetSelected(15, true);
        Click(f.view, ImagePoint(3));                    // row 0, column 3
        Click(f.view, ImagePoint(9), Qt::ShiftModifier); // row 2, column 1
        // Shift+click selects the grid rectangle between the anchor (column 3, row 0) and the
        // clicked cell (column 1, row 2): columns 1 to 3, rows 0 to 2; item 15 outside it is
        // cleared.
        QCOMPARE(f.source.Selection(), (std::vector<int>{1, 2, 3, 5, 6, 7, 9, 10, 11}));
        QCOMPARE(f.view.CurrentSelected(), 9);
    }

    void shiftClickDoesNothingInRawMode() {
        Fixture f(12);
        // After SetMode(2) and Refresh, Shift+click changes nothing: only the plain click's item 0
        // stays.
        f.source.SetMode(2);
        f.view.Refresh();
        Click(f.view, ImagePoint(0));
        Click(f.view, ImagePoint(5), Qt::ShiftModifier);
        QCOMPARE(f.source.Selection(), std::vector<int>{0});
    }

    void clickInTheStripRightOfTheLastColumnHitsNothing() {
        Fixture f(12);
        Click(f.view, ImagePoint(0));
        QCOMPARE(f.view.CurrentSelected(), 0);
        QSignalSpy changed(&f.view, &TZaRedirListView2::OnSelectedChange);
        // x 295 lies in the strip past 288: CurrentSelected becomes -1, but the selection and the
        // signal are untouched.
        Click(f.view, QPoint(295, 10));
        QCOMPARE(f.view.CurrentSelected(), -1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.source.Selection(), std::vector<int>{0});
    }

    void rubberBandReplacesTheSelection() {
        // Rows 0 to 2 are fully shown, row 3 only partly.
        Fixture f(40, 200);
        f.source.SetSelected(0, true);
        f.source.SetSelected(39, true);
        Send(f.view, QEvent::MouseButtonPress, QPoint(75, 60)); // blank part of item 1
        Send(f.view, QEvent::MouseMove, QPoint(150, 120));
        Send(f.view, QEvent::MouseMove, QPoint(226, 168));
        // Ctrl on the release still replaces: items 0 and 39 are dropped, and only cells whose
        // centres (x 108, 180; y 96, 160) lie in the band remain.
        Send(f.view, QEvent::MouseButtonRelease, QPoint(226, 168), Qt::ControlModifier);
        // Cells whose centre lies in the band: rows 1 and 2, columns 1 and 2.
        QCOMPARE(f.source.Selection(), (std::vector<int>{5, 6, 9, 10}));
    }

    void rubberBandSelectsOnlyFullyShownCells() {
        Fixture f(40, 200);
        f.source.SetSelected(13, true);
        Send(f.view, QEvent::MouseButtonPress, QPoint(1, 1)); // above item 0's image: blank
        Send(f.view, QEvent::MouseMove, QPoint(280, 199));
        Send(f.view, QEvent::MouseButtonRelease, QPoint(280, 199));
        // Height 200 shows rows 0 to 2 fully; the band reaches into row 3, yet only items 0 to 11
        // are selected and 13 is cleared.
        std::vector<int> expected(12);
        for (int i = 0; i < 12; ++i)
            expected[std::size_t(i)] = i;
        QCOMPARE(f.source.Selection(), expected);
    }

    void bandReleasedWithoutMovingSelectsTheItem() {
        Fixture f(12);
        f.source.SetSelected(7, true);
        // A press on blank space released in place acts as a click, selecting only item 2.
        Click(f.view, BlankPoint(2));
        QCOMPARE(f.source.Selection(), std::vector<int>{2});
    }

    void dragOutStartsBeyondTenPixels() {
        Fixture f(12);
        QSignalSpy started(&f.view, &TZaRedirListView2::OnBeginDragOut);
        Click(f.view, ImagePoint(4));
        Send(f.view, QEvent::MouseButtonPress, ImagePoint(4));
        // A press on a selected item prepares the drag, which starts once the mouse passes 10
        // pixels on either axis: (10, -10) does not, 11 down does, and it starts once only.
        QVERIFY(f.view.PrepareDrag());
        Send(f.view, QEvent::MouseMove, ImagePoint(4) + QPoint(10, -10));
        QCOMPARE(started.count(), 0);
        Send(f.view, QEvent::MouseMove, ImagePoint(4) + QPoint(0, 11));
        QCOMPARE(started.count(), 1);
        Send(f.view, QEvent::MouseMove, ImagePoint(4) + QPoint(0, 30));
        QCOMPARE(started.count(), 1);
        // The release ending the drag is the drag's own: no click, no selection change.
        Send(f.view, QEvent::MouseButtonRelease, ImagePoint(5));
        QCOMPARE(f.source.Selection(), std::vector<int>{4});
    }

    void noDragWithoutSelection() {
        Fixture f(12);
        Send(f.view, QEvent::MouseButtonPress, ImagePoint(4));
        // With nothing selected a press prepares no drag.
        QVERIFY(!f.view.PrepareDrag());
    }

    void secondClickOnTheCaptionRenames() {
        Fixture f(12);
        f.source.SetCaption(1, "old");
        Click(f.view, ImagePoint(1));
        Click(f.view, ImagePoint(1));
        QVERIFY(!f.view.IsEditing()); // a second click on the image does not open the editor
        Click(f.view, CaptionPoint(1));
        QVERIFY(f.view.IsEditing());
        // The editor opens on the current caption, fully selected.
        QCOMPARE(f.view.Editor()->text(), QString("old"));
        QCOMPARE(f.view.Editor()->selectedText(), QString("old"));
        f.view.PaintToBitmap();
        // The editor lies in item 1's cell, 6 in from each side and 21 above the cell's bottom, 18
        // high: (78, 43, 60, 18).
        QCOMPARE(f.view.Editor()->geometry(), QRect(kCellW + 6, kCellH - 21, kCellW - 12, 18));

        f.view.Editor()->setText("new");
        // Return stores the text and closes the editor, and EditIndex goes back to -1.
        QTest::keyClick(f.view.Editor(), Qt::Key_Return);
        QVERIFY(!f.view.IsEditing());
        QCOMPARE(f.source.GetCaption(1), std::string("new"));
        QCOMPARE(f.view.EditIndex(), -1);
    }

    void escapeKeepsTheCaption() {
        Fixture f(12);
        f.source.SetCaption(2, "keep");
        f.view.BeginEdit(2, true);
        QVERIFY(f.view.IsEditing());
        f.view.Editor()->setText("changed");
        QTest::keyClick(f.view.Editor(), Qt::Key_Escape);
        QVERIFY(!f.view.IsEditing());
        QCOMPARE(f.source.GetCaption(2), std::string("keep"));
        // Escape discards the edit; the one counted call is the setup's own SetCaption.
        QCOMPARE(f.source.setCaptionCalls, 1);
    }

    void clickElsewhereCommitsAndNamesConvert() {
        Fixture f(12);
        f.source.SetCaption(2, "caf\xE9"); // Windows-1252
        f.view.BeginEdit(2, true);
        // The editor shows the Windows-1252 caption decoded, and committing encodes back, so the
        // stored 'ë' is one byte.
        QCOMPARE(f.view.Editor()->text(), QString::fromUtf8("caf\xC3\xA9"));
        f.view.Editor()->setText(QString::fromUtf8("Zo\xC3\xAB"));
        // Clicking another item commits the edit.
        Click(f.view, ImagePoint(6));
        QVERIFY(!f.view.IsEditing());
        QCOMPARE(f.source.GetCaption(2), std::string("Zo\xEB"));
        f.view.BeginEdit(2, false);
        f.view.Editor()->setText(QString::fromUtf8("\xE2\x98\x85 star")); // no Windows-1252 form
        QTest::keyClick(f.view.Editor(), Qt::Key_Enter);
        // Text with no Windows-1252 form is stored as UTF-8 bytes.
        QCOMPARE(f.source.GetCaption(2), std::string("\xE2\x98\x85 star"));
    }

    void unchangedTextIsNotStored() {
        Fixture f(12);
        f.source.SetCaption(3, "same");
        f.source.SetCaption(4, "caf\xC3\xA9"); // UTF-8, which would be Windows-1252 if typed
        f.view.BeginEdit(3, false);
        QTest::keyClick(f.view.Editor(), Qt::Key_Return);
        f.view.BeginEdit(4, false);
        QTest::keyClick(f.view.Editor(), Qt::Key_Return);
        // Unchanged text makes no SetCaption call, so both counted calls are setup; item 4's UTF-8
        // caption stays byte for byte.
        QCOMPARE(f.source.setCaptionCalls, 2);
        QCOMPARE(f.source.GetCaption(4), std::string("caf\xC3\xA9"));
    }

    void scrollingTheEditedItemAwayHidesTheEditor() {
        Fixture f(40, 130);
        f.view.BeginEdit(1, true);
        f.view.PaintToBitmap();
        QVERIFY(f.view.IsEditing());
        // Scrolled to the bottom, item 1 is off the page, and after the next paint IsEditing is
        // false.
        f.view.Scroll(scBottom);
        f.view.PaintToBitmap();
        QVERIFY(!f.view.IsEditing());
    }

    void doubleClickSeesWhatTheFirstPressPrepared() {
        Fixture f(12);
        Click(f.view, ImagePoint(2));
        bool preparedAtDoubleClick = false;
        QObject::connect(&f.view, &TZaRedirListView2::OnDblClick,
                         [&](TZaRedirListView2* v) { preparedAtDoubleClick = v->PrepareDrag(); });
        QSignalSpy presses(&f.view, &TZaRedirListView2::OnMouseDown);
        Send(f.view, QEvent::MouseButtonPress, ImagePoint(2));
        Send(f.view, QEvent::MouseButtonRelease, ImagePoint(2));
        Send(f.view, QEvent::MouseButtonDblClick, ImagePoint(2));
        Send(f.view, QEvent::MouseButtonRelease, ImagePoint(2));
        QVERIFY(preparedAtDoubleClick);
        QCOMPARE(presses.count(), 2); // the double click is also a press
    }

    void rightClickSelectsThroughMouseUp() {
        Fixture f(12);
        QSignalSpy presses(&f.view, &TZaRedirListView2::OnMouseDown);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(ImagePoint(7)),
                          f.view.mapToGlobal(QPointF(ImagePoint(7))), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&f.view, &press);
        QCOMPARE(presses.count(), 1);
        // OnMouseDown's second argument carries the button.
        QCOMPARE(presses.at(0).at(1).value<Qt::MouseButton>(), Qt::RightButton);
        QVERIFY(f.source.Selection().empty()); // a press never selects
        // The right-button selection happens in MouseUp, called directly here.
        f.view.MouseUp(Qt::RightButton, Qt::NoModifier, ImagePoint(7));
        QCOMPARE(f.source.Selection(), std::vector<int>{7});
    }

    void refreshIsAnnouncedEvenWithoutASource() {
        TZaRedirListView2 view;
        QSignalSpy refreshed(&view, &TZaRedirListView2::OnRefresh);
        // OnRefresh is emitted with no source set, and HitTest then returns -1.
        view.Refresh();
        QCOMPARE(refreshed.count(), 1);
        int part = 0;
        QCOMPARE(view.HitTest(10, 10, part), -1);
    }

    void readonlyViewDoesNotRename() {
        Fixture f(12);
        // With voReadonly added, even two caption clicks open no editor.
        f.view.SetOptions(f.view.Options() | voReadonly);
        Click(f.view, CaptionPoint(1));
        Click(f.view, CaptionPoint(1));
        QVERIFY(!f.view.IsEditing());
    }
};

QTEST_MAIN(TestSelection)
#include "test_selection.moc"
