// The icon adapter: cell sizes by view mode, sorting, delete and undelete, the selected library
// indexes, the format list, cell painting, caption colours and name text.
#include <QtTest>

#include "icon/uNameText.h"
#include "view/IconBuilder.h"
#include "view/RecordingCanvas.h"
#include "view/uIconView2.h"
#include "view/uRaZaruvics.h"

using namespace vellorin;
using namespace vellorin::test;

// Registering the vector as a metatype lets cellSizes_data carry a page list in a column.
Q_DECLARE_METATYPE(std::vector<vellorin::test::TFormat>)

namespace {
// Names follows the view's display order and LibraryNames the store's own order, so comparing the
// two shows whether a step reordered only the view or the store too.
std::vector<std::string> Names(const TIconViewList& view) {
    std::vector<std::string> out;
    for (int i = 0; i < view.GetCount(); ++i)
        out.push_back(view.GetIcon(i).Name());
    return out;
}
std::vector<std::string> LibraryNames(const TQvIconList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Items(i).Name());
    return out;
}
using Strings = std::vector<std::string>;
} // namespace

class TestAdapter : public QObject {
    Q_OBJECT

  private slots:
    // The QRect only packs four numbers for one comparison. The rows show a cell is the image plus
    // 40 wide, but never under 72, and the image plus 32 high. Windows mode shows 53 even for one
    // 32 page. Raw with three pages gives 16 + 32 + 48 plus two 5-pixel gaps = 106, so the cell is
    // 146 by 80. With no pages the sum is -5, one gap below zero, and the cell stays 72 by 32.
    void cellSizes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<std::vector<TFormat>>("pages");
        QTest::addColumn<int>("specific");
        QTest::addColumn<QRect>("expected"); // cell width, cell height, image width, image height
        const std::vector<TFormat> one{{32, 32, 8}};
        QTest::newRow("desktop") << 0 << one << 0 << QRect(72, 64, 32, 32);
        QTest::newRow("windows") << 1 << one << 0 << QRect(93, 64, 53, 32);
        QTest::newRow("unknown mode as windows") << 9 << one << 0 << QRect(93, 64, 53, 32);
        QTest::newRow("raw, three pages") << 2 << std::vector<TFormat>{{48, 48, 8}, {16, 16, 8}, {32, 32, 8}}
                                          << 0 << QRect(146, 80, 106, 48);
        QTest::newRow("raw, no pages") << 2 << std::vector<TFormat>{} << 0 << QRect(72, 32, -5, 0);
        QTest::newRow("specific, small") << 3 << one << 16 << QRect(72, 48, 16, 16);
        QTest::newRow("specific, large") << 3 << one << 64 << QRect(104, 96, 64, 64);
    }
    void cellSizes() {
        QFETCH(int, mode);
        QFETCH(std::vector<TFormat>, pages);
        QFETCH(int, specific);
        QFETCH(QRect, expected);
        TQvIconList list;
        AddIcon(list, "a", pages);
        TIconViewList view;
        view.SetIconList(&list);
        // The specific size is passed as both width and height with 8 bits, and only the mode 3
        // rows use it. Index 1 is past the single icon, so it must come back as the 99999 size.
        view.SetViewMode(mode, std::uint16_t(specific), std::uint16_t(specific), 8);
        const TItemSize s = view.GetItemSize(0);
        QCOMPARE(QRect(s.CellWidth, s.CellHeight, s.ImageWidth, s.ImageHeight), expected);
        const TItemSize out = view.GetItemSize(1);
        QCOMPARE(out.CellWidth, 99999);
        QCOMPARE(out.ImageHeight, 99999);
    }

    // With 16 and 32 pages the raw image is 16 + 5 + 32 = 53. After page 0 goes only 32 is left.
    // After the clear and a single 48 page, the cell is 48 + 32 = 80 high.
    void rawSizeFollowsPageChanges() {
        TQvIconList list;
        TQvIcon& icon = AddIcon(list, "a", {{16, 16, 8}, {32, 32, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SetViewMode(vmRaw, 32, 32, 8);
        QCOMPARE(view.GetItemSize(0).ImageWidth, 53);
        // After pages change the owner runs CollectFormats, which drops the sizes kept.
        icon.DeletePage(0);
        view.CollectFormats();
        QCOMPARE(view.GetItemSize(0).ImageWidth, 32);
        icon.ClearPages();
        test::PageSpec spec;
        spec.Width = spec.Height = 48;
        QVERIFY(icon.AddPage(MakePage(spec)));
        view.CollectFormats();
        const TItemSize s = view.GetItemSize(0);
        QCOMPARE(s.ImageWidth, 48);
        QCOMPARE(s.CellHeight, 80);
    }

    // Case is ignored when names are compared, so B and b tie and keep their library positions.
    // Sorting clears the selection and leaves the store's order alone. Inserting one item at a
    // time with a key must place each item where a full sort would.
    void sortByName() {
        TQvIconList list;
        for (const char* n : {"c", "B", "a", "b"})
            AddIcon(list, n, {{16, 16, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SelectAll();
        view.SortItems(skName);
        QCOMPARE(Names(view), (Strings{"a", "B", "b", "c"})); // equal names keep library order
        QCOMPARE(view.GetSelectedCount(), 0);
        QCOMPARE(LibraryNames(list), (Strings{"c", "B", "a", "b"}));

        // One insertion at a time gives the same order.
        view.ClearItems();
        for (int i = 0; i < list.Count(); ++i)
            view.InsertItem(i, skName);
        QCOMPARE(Names(view), (Strings{"a", "B", "b", "c"}));

        view.SortItems(skLibrary);
        QCOMPARE(Names(view), (Strings{"c", "B", "a", "b"}));
    }

    // The most pages come first. three-a and three-b tie at three pages, which differ only in
    // bits, so they stay in library order; insertion must agree.
    void sortByImageCount() {
        TQvIconList list;
        AddIcon(list, "one", {{16, 16, 8}});
        AddIcon(list, "three-a", {{16, 16, 8}, {32, 32, 8}, {48, 48, 8}});
        AddIcon(list, "two", {{16, 16, 8}, {32, 32, 8}});
        AddIcon(list, "three-b", {{16, 16, 4}, {32, 32, 4}, {48, 48, 4}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SortItems(skImageCount);
        QCOMPARE(Names(view), (Strings{"three-a", "three-b", "two", "one"}));
        view.ClearItems();
        for (int i = 0; i < list.Count(); ++i)
            view.InsertItem(i, skImageCount);
        QCOMPARE(Names(view), (Strings{"three-a", "three-b", "two", "one"}));
    }

    // Outside Specific mode the format key leaves library order. In Specific mode at 32 by 32 by
    // 8, the icon that has that size and those bits on different pages comes before the exact
    // page, and the icon with only 4 bits comes last; insertion must match.
    void sortByFormat() {
        TQvIconList list;
        AddIcon(list, "small only", {{16, 16, 8}});
        AddIcon(list, "size and bits on different pages", {{32, 32, 4}, {16, 16, 8}});
        AddIcon(list, "exact", {{32, 32, 8}});
        AddIcon(list, "bits missing", {{32, 32, 4}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SortItems(skFormat); // outside Specific mode: library order
        QCOMPARE(Names(view), LibraryNames(list));
        view.SetViewMode(vmSpecific, 32, 32, 8);
        view.SortItems(skFormat);
        QCOMPARE(Names(view),
                 (Strings{"size and bits on different pages", "exact", "small only", "bits missing"}));
        view.ClearItems();
        for (int i = 0; i < list.Count(); ++i)
            view.InsertItem(i, skFormat);
        QCOMPARE(Names(view),
                 (Strings{"size and bits on different pages", "exact", "small only", "bits missing"}));
    }

    // DeleteSelected removes from the store as well as the view. The second delete leaves a count
    // of 1, so each delete replaces what is held for Undelete instead of adding to it.
    void deleteTwiceThenUndelete() {
        TQvIconList list;
        for (const char* n : {"a", "b", "c", "d", "e"})
            AddIcon(list, n, {{16, 16, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SortItems(skName);
        view.SetSelected(3, true); // d before b: the store keeps display order
        view.SetSelected(1, true);
        view.DeleteSelected();
        QCOMPARE(LibraryNames(list), (Strings{"a", "c", "e"}));
        QCOMPARE(Names(view), (Strings{"a", "c", "e"}));
        QCOMPARE(view.GetDeletedCount(), 2);
        QCOMPARE(view.GetSelectedCount(), 0);

        view.SetSelected(0, true);
        view.DeleteSelected();
        QCOMPARE(view.GetDeletedCount(), 1);
        QCOMPARE(LibraryNames(list), (Strings{"c", "e"}));

        // Clearing the flag first proves that Undelete sets it. The restored icon goes to the end
        // of both the store and the view, unselected.
        list.SetModified(false);
        view.Undelete();
        QCOMPARE(LibraryNames(list), (Strings{"c", "e", "a"}));
        QCOMPARE(Names(view), (Strings{"c", "e", "a"}));
        QCOMPARE(view.GetDeletedCount(), 0);
        QVERIFY(!view.GetSelected(2));
        QVERIFY(list.Modified());

        view.SelectAll();
        view.DeleteSelected();
        QCOMPARE(list.Count(), 0);
        QCOMPARE(view.GetCount(), 0);
        // After ClearDeleted there is nothing held, so Undelete adds nothing.
        view.ClearDeleted();
        QCOMPARE(view.GetDeletedCount(), 0);
        view.Undelete();
        QCOMPARE(list.Count(), 0);
    }

    // After the sort the display is a, b, c at library indexes 1, 2, 0. Display rows 2 and 0 are
    // selected in that order, yet the result is 1, 0: it follows display order, not the order of
    // selection. Inverting leaves only b, library index 2.
    void selectedIndexesAreLibraryIndexesInDisplayOrder() {
        TQvIconList list;
        for (const char* n : {"c", "a", "b"})
            AddIcon(list, n, {{16, 16, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        QVERIFY(GetSelectedIndexes(view).empty());
        view.SortItems(skName); // a, b, c
        view.SetSelected(2, true);
        view.SetSelected(0, true);
        QCOMPARE(GetSelectedIndexes(view), (std::vector<int>{1, 0}));
        view.InvertSelection();
        QCOMPARE(view.GetSelectedCount(), 1);
        QCOMPARE(GetSelectedIndexes(view), (std::vector<int>{2}));
    }

    // Formats are collected once each in first-seen order. a gives 32/8 and 16/8, and b adds only
    // 48/32 because 16/8 is already there, which makes 3.
    void itemsFollowTheLibrary() {
        TQvIconList list;
        AddIcon(list, "a", {{32, 32, 8}, {16, 16, 8}});
        AddIcon(list, "b", {{16, 16, 8}, {48, 48, 32}});
        TIconViewList view;
        view.SetIconList(&list);
        QCOMPARE(view.GetCount(), 2);
        QCOMPARE(view.GetFormatCount(), 3);
        QVERIFY((view.GetFormat(0) == TIconFormat{32, 32, 8}));
        QVERIFY((view.GetFormat(1) == TIconFormat{16, 16, 8}));
        QVERIFY((view.GetFormat(2) == TIconFormat{48, 48, 32}));

        AddIcon(list, "c", {});
        view.AddItems(2, 10); // stops at the list's end
        QCOMPARE(view.GetCount(), 3);
        QCOMPARE(view.GetCaption(2), std::string("c"));

        // A 300-character caption is stored as 255 characters and marks that icon modified.
        view.SetCaption(0, std::string(300, 'x'));
        QCOMPARE(int(view.GetCaption(0).size()), 255);
        QVERIFY(list.Items(0).Modified);
    }

    // The default is windows mode, so the cell is 93 by 64. The 16 image is drawn at 121 and the
    // 32 after a 5-pixel gap at 142, both 2 below the top. The line spans the cell less 5 on each
    // side, 105 to 188. The 3-character caption is 30 pixels wide and centred in the 83 pixels
    // inside those margins. Captions are black on white by default, and no editor is placed when
    // not editing.
    void windowsModeCell() {
        TQvIconList list;
        AddIcon(list, "abc", {{32, 32, 8}, {16, 16, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        TRecordingCanvas canvas;
        TRecordingEditor editor;
        view.DrawItem(canvas, editor, 0, 100, 200, false);
        QCOMPARE(int(canvas.Icons.size()), 2);
        QVERIFY((canvas.Icons[0].Rect == TRect{121, 202, 137, 218}));
        QVERIFY((canvas.Icons[1].Rect == TRect{142, 202, 174, 234}));
        QVERIFY(!canvas.Icons[0].Stretched && !canvas.Icons[1].Stretched);
        QCOMPARE(int(canvas.Lines.size()), 1);
        QVERIFY((canvas.Lines[0] == TRect{105, 240, 188, 240}));
        QCOMPARE(canvas.LineColor, clBlack);
        QCOMPARE(int(canvas.Texts.size()), 1);
        const TDrawnText& t = canvas.Texts[0];
        QCOMPARE(t.Text, std::string("abc"));
        QCOMPARE(t.X, 100 + 5 + (83 - 30) / 2);
        QCOMPARE(t.Y, 242);
        QCOMPARE(t.Color, clBlack);
        QCOMPARE(t.Back, clWhite);
        QVERIFY(editor.Placed.empty());
    }

    // With only a 48 page, it is stretched to 32 by 32 and centred: (72 - 32) / 2 = 20.
    void desktopModeScalesTheNearestPage() {
        TQvIconList list;
        AddIcon(list, "", {{48, 48, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SetViewMode(vmDesktop, 32, 32, 8);
        TRecordingCanvas canvas;
        TRecordingEditor editor;
        view.DrawItem(canvas, editor, 0, 0, 0, false);
        QCOMPARE(int(canvas.Icons.size()), 1);
        QVERIFY(canvas.Icons[0].Stretched);
        QVERIFY((canvas.Icons[0].Rect == TRect{20, 2, 52, 34}));
    }

    // With no 16 page, a 16 by 16 fill stands in for it, centred at 10 + (72 - 16) / 2 = 38.
    void specificModeShowsAPlaceholderWhenThePageIsMissing() {
        TQvIconList list;
        AddIcon(list, "", {{32, 32, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SetViewMode(vmSpecific, 16, 16, 8);
        TRecordingCanvas canvas;
        TRecordingEditor editor;
        view.DrawItem(canvas, editor, 0, 10, 0, false);
        QVERIFY(canvas.Icons.empty());
        QCOMPARE(int(canvas.Fills.size()), 1);
        QVERIFY((canvas.Fills[0].Rect == TRect{10 + 28, 2, 10 + 44, 18}));
        QCOMPARE(canvas.Fills[0].Color, RGB(166, 202, 240));
    }

    // The pages are drawn from shortest to tallest, not in their stored order, and every one is
    // top-aligned at 2.
    void rawModeDrawsPagesByHeight() {
        TQvIconList list;
        AddIcon(list, "", {{48, 48, 8}, {16, 16, 8}, {32, 32, 4}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SetViewMode(vmRaw, 32, 32, 8);
        TRecordingCanvas canvas;
        TRecordingEditor editor;
        view.DrawItem(canvas, editor, 0, 0, 0, false);
        QCOMPARE(int(canvas.Icons.size()), 3);
        // Cell 146 wide, pages 16 + 32 + 48 with two 5-pixel gaps: the group starts at 20.
        QVERIFY((canvas.Icons[0].Rect == TRect{20, 2, 36, 18}));
        QVERIFY((canvas.Icons[1].Rect == TRect{41, 2, 73, 34}));
        QVERIFY((canvas.Icons[2].Rect == TRect{78, 2, 126, 50}));
    }

    // The text area is the 72-pixel cell less 5 on each side: 62 pixels starting at x 5. The
    // 20-character name measures 200 pixels. A selected caption is white on the canvas's highlight
    // colour.
    void longCaptionIsCutProportionally() {
        TQvIconList list;
        AddIcon(list, "abcdefghijklmnopqrst", {{32, 32, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SetViewMode(vmDesktop, 32, 32, 8);
        view.SetSelected(0, true);
        TRecordingCanvas canvas;
        TRecordingEditor editor;
        view.DrawItem(canvas, editor, 0, 0, 0, false);
        QCOMPARE(int(canvas.Texts.size()), 1);
        const TDrawnText& t = canvas.Texts[0];
        QCOMPARE(t.Text, std::string("abcdef")); // 62 * 20 / 200 characters, no ellipsis
        QCOMPARE(t.Width, 62);
        QCOMPARE(t.X, 5);
        QCOMPARE(t.Color, clWhite);
        QCOMPARE(t.Back, RGB(0, 120, 215));
    }

    // When editing, no caption is drawn. The frame spans the text area from 64 + 42 = 106 for 20
    // pixels, and the editor sits 1 pixel inside it.
    void editingPlacesTheEditorInsteadOfTheCaption() {
        TQvIconList list;
        AddIcon(list, "name", {{32, 32, 8}});
        TIconViewList view;
        view.SetIconList(&list);
        view.SetViewMode(vmDesktop, 32, 32, 8);
        TRecordingCanvas canvas;
        TRecordingEditor editor;
        view.DrawItem(canvas, editor, 0, 0, 64, true);
        QVERIFY(canvas.Texts.empty());
        QCOMPARE(int(canvas.Frames.size()), 1);
        QVERIFY((canvas.Frames[0] == TRect{5, 106, 67, 126}));
        QCOMPARE(int(editor.Placed.size()), 1);
        QVERIFY((editor.Placed[0] == TRect{6, 107, 66, 125}));
    }

    // The caption switches between grey 128 and grey 129, where rgbToHsl's lightness goes from 50
    // to 51. System colour values are resolved before the choice is made, but BackColor returns
    // the value as it was set.
    void captionColourFollowsTheBackground() {
        TIconViewList view;
        QCOMPARE(view.BackColor(), clWhite);
        QCOMPARE(view.TextColor(), clBlack);
        view.SetBackColor(RGB(128, 128, 128));
        QCOMPARE(view.TextColor(), clWhite);
        view.SetBackColor(RGB(129, 129, 129));
        QCOMPARE(view.TextColor(), clBlack);
        view.SetBackColor(RGB(0, 0, 128));
        QCOMPARE(view.TextColor(), clWhite);
        view.SetBackColor(0xFF000005u); // the window colour of the system: white
        QCOMPARE(view.TextColor(), clBlack);
        view.SetBackColor(0xFF000012u); // button text: black
        QCOMPARE(view.TextColor(), clWhite);
        QCOMPARE(view.BackColor(), 0xFF000012u);
    }

    // Hue is in degrees and saturation and lightness in rounded percents. Grey 129 is 50.6% and
    // gives 51, and dark teal is 12.5% and rounds up to 13. For the pale row, lightness is (255 +
    // 200) / 2 / 255 = 89%. Saturation is 0.216 / (2 - 1.784) = 1, so 100. Hue is 60 * ((200 -
    // 220) / 55 + 4) = 218.
    void rgbToHsl_data() {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("l");
        QTest::newRow("red") << 255 << 0 << 0 << 0 << 100 << 50;
        QTest::newRow("green") << 0 << 255 << 0 << 120 << 100 << 50;
        QTest::newRow("blue") << 0 << 0 << 255 << 240 << 100 << 50;
        QTest::newRow("pink, hue wraps") << 255 << 0 << 128 << 330 << 100 << 50;
        QTest::newRow("grey 128") << 128 << 128 << 128 << 0 << 0 << 50;
        QTest::newRow("grey 129") << 129 << 129 << 129 << 0 << 0 << 51;
        QTest::newRow("dark teal") << 0 << 64 << 64 << 180 << 100 << 13;
        QTest::newRow("pale, S by the upper formula") << 200 << 220 << 255 << 218 << 100 << 89;
    }
    void rgbToHsl() {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        // The outputs start at -1, so a row fails if the function leaves one unset.
        int h = -1, s = -1, l = -1;
        RGBToHSL(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), h, s, l);
        QTEST(h, "h");
        QTEST(s, "s");
        QTEST(l, "l");
    }

    // Input that is already UTF-8 passes unchanged. Other bytes are converted one at a time as
    // Windows-1252, and a byte with no character there, such as 0x81, becomes the same code point.
    void nameText() {
        QCOMPARE(NameToUtf8("plain"), std::string("plain"));
        QCOMPARE(NameToUtf8("caf\xE9"), std::string("caf\xC3\xA9"));
        QCOMPARE(NameToUtf8("\x80 \x9F \x81"), std::string("\xE2\x82\xAC \xC5\xB8 \xC2\x81"));
        QCOMPARE(NameToUtf8("caf\xC3\xA9"), std::string("caf\xC3\xA9"));
        QCOMPARE(NameToUtf8("\xC0\xAF"), std::string("\xC3\x80\xC2\xAF")); // overlong: not UTF-8

        // Converting back works only for characters the single-byte set holds. Anything else keeps
        // its UTF-8 bytes.
        QCOMPARE(NameFromUtf8("caf\xC3\xA9"), std::string("caf\xE9"));
        QCOMPARE(NameFromUtf8("\xE2\x82\xAC"), std::string("\x80"));
        QCOMPARE(NameFromUtf8("\xE2\x98\x85"), std::string("\xE2\x98\x85"));
        // "Ã©" in Windows-1252 is C3 A9, which would read back as "é": kept as UTF-8.
        QCOMPARE(NameFromUtf8("\xC3\x83\xC2\xA9"), std::string("\xC3\x83\xC2\xA9"));

        // 150 two-byte characters make 300 bytes. Cutting at 255 would split a character, so 254
        // bytes are kept. Single 0xE9 bytes are not UTF-8 and are cut at exactly 255.
        std::string accents;
        for (int i = 0; i < 150; ++i)
            accents += "\xC3\xA9";
        const std::string cut = CutName(accents);
        QCOMPARE(int(cut.size()), 254);
        QVERIFY(IsValidUtf8(cut));
        QCOMPARE(int(CutName(std::string(300, '\xE9')).size()), 255);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAdapter)
#include "test_adapter.moc"
