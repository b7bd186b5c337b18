// The icon properties dialog off-screen: the page lists, the previews, deleting a page and saving
// one page through the exporters.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "gui/ScriptedDialogs.h"
#include "icon/PageBuilder.h"
#include "icon/fIconProp.h"
#include "icon/fIconPropCon.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/uIconIO.h"
#include "view/qt/QtItemCanvas.h"

using namespace vellorin;

namespace {

// A square page whose pixel bytes all equal fill, with the given mask byte.
std::vector<std::uint8_t> Page(int size, int bits, std::uint8_t fill, std::uint8_t mask = 0) {
    return test::MakePage({.Width = size,
                           .Height = size,
                           .Bits = bits,
                           .Fill = [fill](std::size_t) { return fill; },
                           .MaskByte = mask});
}

// The page drawn alone at its natural size on white, as the preview and the exporters draw it.
QImage Drawn(const std::vector<std::uint8_t>& page, QSize area) {
    TQvIcon alone;
    alone.AddPage(page);
    // The page is drawn at the top left with height HeightTruncated(), on a white image of the
    // given size, so pixels outside the page stay white.
    TPageInfo info = alone.PageInfo(0);
    QImage image(area, QImage::Format_RGB32);
    image.fill(Qt::white);
    TQtItemCanvas canvas(image);
    int w = info.Width, h = info.HeightTruncated(), bits = info.BitCount;
    alone.DrawPage(canvas, Rect(0, 0, w, h), w, h, bits, false);
    return image;
}

} // namespace

class TestIconProp : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    TIconIO io_;
    // Reset before every test in init(), so queued answers and recorded messages never carry over
    // from one test to the next.
    test::ScriptedDialogs dialogs_;

    struct Dialog {
        std::unique_ptr<TfrmIconPropContainer> Frame;
        TfrmIconProp& Form() { return Frame->Content(); }
        // Searches the whole frame by object name and returns null when nothing matches.
        template <typename T> T* Get(const char* name) { return Frame->findChild<T*>(name); }
    };
    Dialog Open(TQvIcon& icon) {
        Dialog d{std::make_unique<TfrmIconPropContainer>(nullptr, io_, dialogs_)};
        // The icon is handed over after construction, and the dialog works on it directly.
        d.Form().SetIcon(&icon);
        return d;
    }

  private slots:
    void initTestCase() { io_.Initialize(dir_.filePath("settings.ini").toStdString()); }
    void init() { dialogs_ = {}; }

    void twentyPagesShowTheirCountAndListSixteen() {
        TQvIcon icon;
        // Pages run from 16 x 16 to 35 x 35, so the last of the 16 listed entries, index 15, is 31
        // x 31.
        for (int i = 0; i < 20; ++i)
            QVERIFY(icon.AddPage(Page(16 + i, 8, std::uint8_t(i))));
        icon.SetName("Globe");
        auto d = Open(icon);
        QCOMPARE(d.Frame->windowTitle(), QString("Icon Properties"));
        QCOMPARE(d.Get<QLabel>("paneFormatTitle")->text(), QString("Image formats (20)"));
        QCOMPARE(d.Get<QListWidget>("listbFormat")->count(), 16);
        QCOMPARE(d.Get<QComboBox>("combFormats")->count(), 16);
        QCOMPARE(d.Get<QListWidget>("listbFormat")->item(15)->text(), QString("31x31, 256 Color"));
        QCOMPARE(d.Get<QLabel>("lbName")->text(), QString("Globe"));
        // The expected size is 5 plus the size of every page, shown in the system locale's number
        // format.
        qlonglong size = 5;
        for (int p = 0; p < 20; ++p)
            size += icon.PageSize(std::uint16_t(p));
        QCOMPARE(d.Get<QLabel>("lbSize")->text(),
                 QString("Icon size: %1 bytes").arg(QLocale::system().toString(size)));
        // No icon at all.
        d.Form().SetIcon(nullptr);
        QCOMPARE(d.Get<QLabel>("lbName")->text(), QString("There is no icon to show"));
        QCOMPARE(d.Get<QLabel>("paneFormatTitle")->text(), QString("Image formats"));
        QCOMPARE(d.Get<QComboBox>("combFormats")->count(), 0);
    }

    void theLastPageCannotBeDeletedButCanBeSaved() {
        TQvIcon icon;
        icon.AddPage(Page(32, 8, 9));
        auto d = Open(icon);
        QVERIFY(!d.Get<QAction>("atDeleteFormat")->isEnabled());
        QVERIFY(!d.Get<QToolButton>("sbtnDelete")->isEnabled());
        // Calling the handler directly, past the disabled action, still leaves the page alone and
        // asks nothing.
        d.Form().atDeleteFormatExecute();
        QCOMPARE(icon.PageCount(), 1);
        QVERIFY(dialogs_.Asked.isEmpty());
        for (const char* save : {"atTool_SaveICO", "atTool_SaveBMP", "atTool_SaveJPG", "atTool_SavePNG"})
            QVERIFY(d.Get<QAction>(save)->isEnabled());
        // One scripted answer is queued, so the later BMP save finds none and acts as a cancelled
        // dialog.
        dialogs_.PageSaveAnswers = {dir_.filePath("single.png")};
        d.Get<QAction>("atTool_SavePNG")->trigger();
        QVERIFY(QFileInfo::exists(dir_.filePath("single.png")));
        // A cancelled save dialog writes nothing and says nothing.
        d.Get<QAction>("atTool_SaveBMP")->trigger();
        QVERIFY(dialogs_.Messages.isEmpty());
    }

    void deletingAPageAsksFirstAndLeavesTheLibraryModified() {
        TQvIconList library;
        TQvIcon& icon = library.Add();
        const auto a = Page(16, 8, 1), b = Page(32, 8, 2), c = Page(48, 8, 3);
        for (const auto* p : {&a, &b, &c})
            icon.AddPage(*p);
        // Adding pages marks the library modified; clearing the flag here shows that the change
        // comes from deleting a page.
        library.SetModified(false);
        auto d = Open(icon);
        auto* list = d.Get<QComboBox>("combFormats");
        // Both No and Cancel keep all 3 pages, and the library stays unmodified until the dialog
        // is accepted.
        for (TConfirmResult answer : {TConfirmResult::No, TConfirmResult::Cancel}) {
            list->setCurrentIndex(1);
            dialogs_.Confirms = {answer};
            d.Get<QAction>("atDeleteFormat")->trigger();
            QCOMPARE(icon.PageCount(), 3);
        }
        QCOMPARE(dialogs_.Asked.last(), QString("Are you sure you want remove this format?"));
        QVERIFY(!library.Modified());
        list->setCurrentIndex(1);
        dialogs_.Confirms = {TConfirmResult::Yes};
        d.Get<QAction>("atDeleteFormat")->trigger();
        QCOMPARE(icon.PageCount(), 2);
        // The middle page b is removed and a and c keep their order; the selection moves back to
        // the first entry.
        QVERIFY(std::ranges::equal(icon.Page(0), a) && std::ranges::equal(icon.Page(1), c));
        QCOMPARE(d.Get<QLabel>("paneFormatTitle")->text(), QString("Image formats (2)"));
        QCOMPARE(list->currentIndex(), 0);
        d.Frame->accept();
        QVERIFY(library.Modified());
    }

    // FindPage keeps the higher bit count it finds first for a size, so the 4-bit entry of two
    // 32 x 32 pages previews the 8-bit page.
    void sameSizeLowerDepthPreviewsTheHigherDepthPage() {
        TQvIcon icon;
        const auto deep = Page(32, 8, 5), shallow = Page(32, 4, 0x33);
        icon.AddPage(deep);
        icon.AddPage(shallow);
        auto d = Open(icon);
        // The dialog is shown and exposed so the preview label has its real size before it is
        // checked.
        d.Form().SelectTab(1);
        d.Frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.Frame.get()));
        auto* list = d.Get<QComboBox>("combFormats");
        QCOMPARE(list->itemText(1), QString("32x32, 16 Color"));
        list->setCurrentIndex(1);
        auto* preview = d.Get<QLabel>("imgFormat");
        const QImage shown = preview->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), preview->size());
        const QRect page(0, 0, 32, 32);
        // Only the top-left 32 x 32 region is compared, since the page is drawn there and the rest
        // of the label is cleared to white.
        QCOMPARE(shown.copy(page), Drawn(deep, shown.size()).copy(page));
        QVERIFY(shown.copy(page) != Drawn(shallow, shown.size()).copy(page));
        QCOMPARE(shown.pixel(40, 40), qRgb(255, 255, 255)); // the rest is cleared
    }

    void iconWithoutA32PageIsStretchedIntoThePreview() {
        TQvIcon icon;
        icon.AddPage(Page(16, 8, 7));
        auto d = Open(icon);
        const QImage shown = d.Get<QLabel>("imgIcon")->pixmap().toImage();
        // The only page is 16 x 16, yet the preview is 32 x 32. Its bottom-right pixel (31, 31)
        // matches the small drawing's (15, 15), which shows the page doubled in size.
        QCOMPARE(shown.size(), QSize(32, 32));
        const QImage small = Drawn(Page(16, 8, 7), QSize(16, 16));
        QCOMPARE(QColor(shown.pixel(31, 31)), QColor(small.pixel(15, 15)));
    }

    void aSavedPageReadsBackWithTheSamePixels_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::newRow("BMP") << "atTool_SaveBMP"
                             << "page.bmp";
        QTest::newRow("PNG") << "atTool_SavePNG"
                             << "page.png";
        QTest::newRow("ICO") << "atTool_SaveICO"
                             << "page.ico";
    }
    void aSavedPageReadsBackWithTheSamePixels() {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QTemporaryDir out;
        const QString target = out.filePath(file);
        {
            // An older file at the target must be overwritten, not kept beside a new one.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older file the user replaces");
        }
        TQvIcon icon;
        icon.SetName("Globe");
        // True colour with a pattern, every other run of four pixels transparent: exported exactly.
        const auto chosen = test::MakePage({.Width = 32, .Height = 32, .Bits = 24, .MaskByte = 0x0F});
        icon.AddPage(Page(16, 4, 0x21));
        icon.AddPage(chosen);
        auto d = Open(icon);
        // Index 1 picks the 32 x 32 page, not the 16 x 16 one added first.
        d.Get<QComboBox>("combFormats")->setCurrentIndex(1);
        dialogs_.PageSaveAnswers = {target};
        d.Get<QAction>(action.toLatin1().constData())->trigger();
        QVERIFY2(dialogs_.Messages.isEmpty(), qPrintable(dialogs_.Messages.join('\n')));
        // Exactly the chosen file, replaced; no file named by the export rule beside it.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{file});
        if (file.endsWith(".ico")) {
            TQvIconList back;
            int count = 0;
            // An ICO export must contain exactly the chosen page, byte for byte.
            QVERIFY(io_.ImportFile(back, target.toStdString(), count));
            QCOMPARE(back.Items(0).PageCount(), 1);
            QVERIFY(std::ranges::equal(back.Items(0).Page(0), chosen));
            return;
        }
        TISeeBitmap read;
        read.LoadFromFile(target.toStdString());
        QVERIFY2(read.LastError.empty(), read.LastError.c_str());
        // BMP and PNG exports are compared pixel by pixel with the page drawn on white, since that
        // is how the exporters draw it.
        const QImage expected = Drawn(chosen, QSize(32, 32));
        QCOMPARE(QSize(read.Width(), read.Height()), QSize(32, 32));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                QCOMPARE(ToQColor(read.GetPixel(x, y)), QColor(expected.pixel(x, y)));
        QCOMPARE(icon.Name(), std::string("Globe")); // the library's icon keeps its name
    }

    void formatStripKeepsTheButtonsAtTheRightEdge() {
        TQvIcon icon;
        icon.AddPage(Page(32, 8, 1));
        auto d = Open(icon);
        d.Form().SelectTab(1);
        d.Frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.Frame.get()));
        auto* strip = d.Get<QWidget>("paneDelete");
        // Checked at the shown width and again at 200. For example, with a 200-pixel strip and
        // 20-pixel buttons, Save as starts at 179, Delete at 158, and the combo is 157 wide. The
        // combo formula uses Delete's width twice, so it assumes both buttons are the same width.
        for (int width : {strip->width(), 200}) {
            strip->resize(width, 25);
            const QRect save = d.Get<QToolButton>("sbtnSaveas")->geometry();
            const QRect del = d.Get<QToolButton>("sbtnDelete")->geometry();
            QCOMPARE(save.left(), width - save.width() - 1);
            QCOMPARE(del.left(), width - save.width() - del.width() - 2);
            QCOMPARE(d.Get<QComboBox>("combFormats")->width(), width - 2 * del.width() - 3);
        }
    }
};

// As in the other files, this runs the slots in order, and the moc include serves the Q_OBJECT
// class declared in this .cpp file.
QTEST_MAIN(TestIconProp)
#include "test_icon_prop.moc"
