// The library properties dialog off-screen: names, counts, the distinct formats and the size.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QtTest>

#include "formats/fLibProp.h"
#include "icon/PageBuilder.h"
#include "icon/uIconList.h"

using namespace vellorin;

namespace {

// Builds one page as raw bytes with only width, height and bit depth set, so a test can patch
// header bytes before adding it.
std::vector<std::uint8_t> Page(int width, int height, int bits) {
    return test::MakePage({.Width = width, .Height = height, .Bits = bits});
}

QString Text(const TfrmLibProp& dialog, const char* name) {
    return dialog.findChild<QLabel*>(name)->text();
}

// Lists the texts of format labels 1 to 16 that are not hidden, in tag order. isHidden is used
// because most tests never show the dialog, and isVisible would then be false for every label.
QStringList ShownFormats(const TfrmLibProp& dialog) {
    QStringList shown;
    for (int tag = 1; tag <= 16; ++tag)
        if (!dialog.FormatLabel(tag)->isHidden()) shown << dialog.FormatLabel(tag)->text();
    return shown;
}

} // namespace

class TestLibProp : public QObject {
    Q_OBJECT
  private slots:
    // A file name of blanks counts as untitled: the dialog shows no path, zero counts, no format
    // labels and a size of 0 bytes.
    void emptyUntitledLibrary() {
        TQvIconList list;
        TfrmLibProp dialog;
        dialog.Fill(list, "  ");
        QCOMPARE(dialog.windowTitle(), QString("File Properties"));
        QCOMPARE(Text(dialog, "lbFileName"), QString("Untitled"));
        QCOMPARE(dialog.findChild<QLineEdit*>("editPath")->text(), QString());
        QCOMPARE(Text(dialog, "lbIconCount"), QString("0"));
        QCOMPARE(Text(dialog, "lbImageCount"), QString("0"));
        QCOMPARE(ShownFormats(dialog), QStringList());
        QCOMPARE(dialog.findChild<QGroupBox*>("groupbFormats")->title(), QString("Image formats (0)"));
        QCOMPARE(Text(dialog, "lbSize"), QString("Icon size: 0 bytes"));
    }

    // Formats count once however often they occur, in the order met; equal size and depth is one
    // format whatever the other header fields say.
    void threeIconsSharingTwoFormats() {
        TQvIconList list;
        qlonglong size = 0;
        // Each icon gets a 16x16 and a 32x32 page, both 8-bit: six images but only two formats.
        for (const char* name : {"One", "Two", "Three"}) {
            TQvIcon& icon = list.Add();
            icon.SetName(name);
            icon.AddPage(Page(16, 16, 8));
            auto big = Page(32, 32, 8);
            big[24] = 0x13; // biXPelsPerMeter differs from icon to icon
            // Add has already run, so Count() is 1, 2, 3 in turn, and each icon's large page
            // differs in a second header byte as well.
            big[25] = static_cast<std::uint8_t>(list.Count());
            icon.AddPage(big);
            // The expected size adds each name's length to its two page sizes; "Three" adds 5
            // bytes plus both of its pages.
            size += static_cast<qlonglong>(std::string(name).size()) + icon.PageSize(0) + icon.PageSize(1);
        }
        TfrmLibProp dialog;
        // A full path is split into the file name label and the folder, which keeps its trailing
        // slash.
        dialog.Fill(list, "/home/user/icons/My Library.icl");
        QCOMPARE(Text(dialog, "lbFileName"), QString("My Library.icl"));
        QCOMPARE(dialog.findChild<QLineEdit*>("editPath")->text(), QString("/home/user/icons/"));
        QCOMPARE(Text(dialog, "lbIconCount"), QString("3"));
        QCOMPARE(Text(dialog, "lbImageCount"), QString("6"));
        QCOMPARE(ShownFormats(dialog), (QStringList{"16x16, 256 Color", "32x32, 256 Color"}));
        QCOMPARE(dialog.FormatLabel(2)->text(), QString("32x32, 256 Color"));
        // The total is grouped with the system locale's separators.
        QCOMPARE(Text(dialog, "lbSize"),
                 QString("Icon size: %1 bytes").arg(QLocale::system().toString(size)));
    }

    void twentyFormatsShowTheFirstSixteen() {
        TQvIconList list;
        TQvIcon& icon = list.Add();
        for (int i = 0; i < 10; ++i) {
            // Sizes 16 to 25, each at 4 and 8 bits, give twenty formats in the order 16x16 4-bit,
            // 16x16 8-bit, 17x17 4-bit and so on. The sixteenth is i = 7 at 8 bits, hence "23x23,
            // 256 Color".
            icon.AddPage(Page(16 + i, 16 + i, 4));
            icon.AddPage(Page(16 + i, 16 + i, 8)); // same size, other depth: a format of its own
        }
        TfrmLibProp dialog;
        dialog.Fill(list, "");
        // The group title counts all twenty formats although only sixteen are shown.
        QCOMPARE(dialog.findChild<QGroupBox*>("groupbFormats")->title(), QString("Image formats (20)"));
        const QStringList shown = ShownFormats(dialog);
        QCOMPARE(shown.size(), 16);
        QCOMPARE(shown.first(), QString("16x16, 16 Color"));
        QCOMPARE(shown.last(), QString("23x23, 256 Color"));
        // Tags 1 to 8 stand in the left column, 9 to 16 in the right, each from the top.
        dialog.show();
        // Label positions only mean something once the window is exposed and its layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.FormatLabel(1)->x(), dialog.FormatLabel(8)->x());
        QVERIFY(dialog.FormatLabel(9)->x() > dialog.FormatLabel(1)->x());
        QVERIFY(dialog.FormatLabel(2)->y() > dialog.FormatLabel(1)->y());
        QCOMPARE(dialog.FormatLabel(9)->y(), dialog.FormatLabel(1)->y());
    }
};

QTEST_MAIN(TestLibProp)
#include "test_lib_prop.moc"
