// The main window and the desktop, off-screen: files and folders dropped on the grid join the
// library; a drag-out offers one .ico per selected icon in display order, each holding the icon's
// pages, gone once the data is released; Tools > "Capture icon from screen..." adds the picture
// the screen-capture importer delivers.
#include <QAction>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fMain.h"
#include "formats/uICL.h"
#include "gui/ScriptedDialogs.h"
#include "icon/PageBuilder.h"
#include "io/fCapture.h"
#include "io/uSearchJob.h"
#include "settings/uConf.h"
#include "view/qt/DragMimeData.h"
#include "view/qt/ImageListView2.h"

using namespace vellorin;

namespace {

// Page p is 16 * (p + 1) pixels square, at 8 bits, with every byte equal to `fill`. Three pages
// are therefore 16, 32 and 48.
std::unique_ptr<TQvIcon> MakeIcon(const std::string& name, std::uint8_t fill, int pages = 1) {
    auto icon = std::make_unique<TQvIcon>();
    for (int p = 0; p < pages; ++p)
        icon->AddPage(test::MakePage(
            {.Width = 16 * (p + 1), .Height = 16 * (p + 1), .Bits = 8, .Fill = [fill](std::size_t) {
                 return fill;
             }}));
    icon->SetName(name);
    return icon;
}

// The extraction dialog's jobs run as the dialog would run them, without showing it.
class ImportingDialogs : public test::ScriptedDialogs {
  public:
    // One "folder recursive" entry per search, with `recursive` written as 1 or 0.
    QStringList Searched;
    // Runs the job synchronously, with new progress and count objects, so the icons are in
    // `target` when the drop returns.
    void ExtractFiles(TIconIO& io, TQvIconList& target, const std::vector<std::string>& files) override {
        TSearchProgress progress;
        TSearchCounts counts;
        RunFileListJob(io, target, files, progress, counts);
    }
    void SearchFolder(TIconIO& io, TQvIconList& target, const QString& folder, bool recursive) override {
        Searched << QString("%1 %2").arg(folder).arg(recursive);
        TSearchProgress progress;
        TSearchCounts counts;
        RunFolderJob(io, target, folder.toStdString(), recursive, progress, counts);
    }
};

// Hands out Picture, or fails with Error when Error is not empty.
class FixedPicture : public TScreenCaptureSource {
  public:
    TBitmap Picture;
    std::string Error;
    bool Capture(TBitmap& bitmap, std::string& error) override {
        if (!Error.empty()) {
            error = Error;
            return false;
        }
        bitmap = Picture;
        return true;
    }
};

} // namespace

class TestDragDrop : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Config and Dialogs are declared before Main, so they are destroyed after the window that
    // refers to them.
    struct Window {
        std::unique_ptr<TConfig> Config;
        ImportingDialogs Dialogs;
        std::unique_ptr<TfrmMain> Main;
    };
    // Every window uses the same settings.ini in the temporary folder, and its view is sized 400 x
    // 300.
    std::unique_ptr<Window> Open() {
        auto w = std::make_unique<Window>();
        w->Config = std::make_unique<TConfig>(Path("settings.ini").toStdString());
        w->Main = std::make_unique<TfrmMain>(*w->Config, &w->Dialogs);
        w->Main->View().resize(400, 300);
        return w;
    }

    // Writes a two-page icon (16 and 32 pixels). A failed write stops the test run.
    QString WriteIco(const QString& name, std::uint8_t fill) {
        auto icon = MakeIcon("x", fill, 2);
        if (!icon->SaveToIconFile(Path(name).toStdString(), false, 0, 0)) qFatal("cannot write the icon");
        return Path(name);
    }
    // A program file: a PE image whose resources hold two icons.
    QString WriteProgram(const QString& name) {
        TQvIconList list;
        list.Add(MakeIcon("a", 1));
        list.Add(MakeIcon("b", 2));
        TQvIcl writer;
        if (!writer.SaveToFile(Path(name).toStdString(), list)) qFatal("cannot write the program");
        return Path(name);
    }
    // A 20 x 12 solid green picture.
    QString WritePng(const QString& name) {
        QImage image(20, 12, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        if (!image.save(Path(name), "PNG")) qFatal("cannot write the picture");
        return Path(name);
    }

    // Sends enter and then drop synchronously at (5, 5), in the order a real drag would.
    static void Drop(QWidget& view, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
    }

  private slots:
    // The four local files and one remote URL must give four icons. one.ico (2 pages) becomes item
    // 0, the program's "a" and "b" become items 1 and 2, and the picture becomes item 3, named
    // after its base name. The missing notes.txt and the https URL add nothing and say nothing.
    void droppedFilesOfEveryKindAddTheirIcons() {
        auto w = Open();
        Drop(w->Main->View(),
             {QUrl::fromLocalFile(WriteIco("one.ico", 5)), QUrl::fromLocalFile(WriteProgram("two.exe")),
              QUrl::fromLocalFile(WritePng("three.png")), QUrl::fromLocalFile(Path("notes.txt")),
              QUrl("https://example.org/far.ico")});
        TQvIconList& doc = w->Main->Document();
        QCOMPARE(doc.Count(), 4);
        QCOMPARE(doc.Items(0).PageCount(), 2);
        QCOMPARE(QString::fromStdString(doc.Items(1).Name()), QString("a"));
        QCOMPARE(QString::fromStdString(doc.Items(3).Name()), QString("three"));
        QCOMPARE(w->Main->Adapter().GetCount(), 4); // shown, not only stored
        QVERIFY(w->Dialogs.Messages.isEmpty());     // nothing said to the user
    }

    void aDroppedSingleFileAndAFolder() {
        auto w = Open();
        QDir(dir_.path()).mkpath("tree/inner");
        WriteIco("tree/inner/deep.ico", 9);
        Drop(w->Main->View(), {QUrl::fromLocalFile(WriteIco("single.ico", 3))});
        QCOMPARE(w->Main->Document().Count(), 1);
        Drop(w->Main->View(), {QUrl::fromLocalFile(Path("tree"))});
        // A dropped folder goes through SearchFolder with sub-folders included.
        QCOMPARE(w->Dialogs.Searched, QStringList{Path("tree") + " 1"}); // sub-folders included
        QCOMPARE(w->Main->Document().Count(), 2);
        QCOMPARE(w->Main->Adapter().GetCount(), 2);
        // An unsupported file adds nothing and says nothing.
        Drop(w->Main->View(), {QUrl::fromLocalFile(WritePng("x.unknown"))});
        QCOMPARE(w->Main->Document().Count(), 2);
        QVERIFY(w->Dialogs.Messages.isEmpty());
    }

    // After the name sort, the display order is "", " Disk's  ", "Alpha", "Zeta", and deselecting
    // row 3 leaves the first three. The empty name must become "001.ico" and the padded name is
    // trimmed. File i must reread as the icon in display row i.
    void dragOutOffersOneIcoPerSelectedIconInDisplayOrder() {
        auto w = Open();
        TQvIconList& doc = w->Main->Document();
        doc.Add(MakeIcon("Zeta", 1, 3));
        doc.Add(MakeIcon("", 2, 1));
        doc.Add(MakeIcon("Alpha", 3, 2));
        doc.Add(MakeIcon(" Disk's  ", 4, 1));
        TIconViewList& adapter = w->Main->Adapter();
        adapter.AddItems(0, 3);
        adapter.SortItems(skName); // "", " Disk's  ", "Alpha", "Zeta"
        adapter.SelectAll();
        adapter.SetSelected(3, false); // Zeta stays home

        TZaRedirListView2& view = w->Main->View();
        // A flag shared by the data object and the drop source.
        auto dropped = std::make_shared<bool>(true);
        auto data = std::make_shared<TSiDataObject>(
            dropped, TDataObjectEvents{view.OnDataObjectGenerateTempFiles, view.OnDataObjectCopyTempFiles,
                                       view.OnDataObjectDeleteTempFiles});
        auto* mime = new TDragMimeData(data, std::make_shared<TSiDropSource>(dropped));
        // After the reset, the mime data holds the only reference to the data object. Deleting the
        // mime data below must therefore remove the temporary files.
        data.reset();
        const QList<QUrl> urls = mime->urls();
        QStringList names;
        for (const QUrl& u : urls)
            names << u.fileName();
        QCOMPARE(names, QStringList({"001.ico", "Disk's.ico", "Alpha.ico"}));
        for (int i = 0; i < urls.size(); ++i) {
            TQvIconList reread;
            int count = 0;
            QVERIFY(w->Main->IconIO().ImportFile(reread, urls[i].toLocalFile().toStdString(), count));
            QCOMPARE(count, 1);
            QVERIFY(reread.Items(0).SameAs(adapter.GetIcon(i)));
        }
        delete mime;
        for (const QUrl& u : urls)
            QVERIFY(!QFileInfo::exists(u.toLocalFile()));
    }

    void dragOutNamesFitAFileName() {
        auto w = Open();
        const std::string longName(200, 'n');
        // The byte 0xE9 must come out as "é" in the file name. The second, identical name gets a
        // "1" before the extension.
        w->Main->Document().Add(MakeIcon(longName + "\xE9", 1)); // a Windows-1252 name
        w->Main->Document().Add(MakeIcon(longName + "\xE9", 1));
        w->Main->Adapter().AddItems(0, 1);
        w->Main->Adapter().SelectAll();
        QStringList files;
        w->Main->GenerateTempFiles(files);
        QCOMPARE(files.size(), 2);
        QCOMPARE(QFileInfo(files[0]).fileName(), QString::fromStdString(longName) + "é.ico");
        QCOMPARE(QFileInfo(files[1]).fileName(), QString::fromStdString(longName) + "é1.ico");
        // A name at the limit is cut at a character boundary and keeps its number and extension.
        w->Main->Document().Items(0).SetName(std::string(200, 'a') + std::string(55, '\xE9'));
        w->Main->Document().Items(1).SetName(std::string(200, 'a') + std::string(55, '\xE9'));
        w->Main->GenerateTempFiles(files);
        w->Main->CopyTempFiles(files);
        for (const QString& f : files) {
            const QByteArray name = QFile::encodeName(QFileInfo(f).fileName());
            QVERIFY(name.size() <= 255);
            QVERIFY(name.endsWith(".ico"));
            QVERIFY(QFileInfo::exists(f));
        }
        QVERIFY(QFileInfo(files[1]).fileName().endsWith("é1.ico"));
        TfrmMain::DeleteTempFiles(files);
    }

    // A 40 x 30 picture must become one icon with a single 40 x 30 page and mark the library
    // unsaved.
    void captureCommandAddsThePicture() {
        auto w = Open();
        FixedPicture source;
        source.Picture = TBitmap(40, 30);
        w->Main->IconIO().SetScreenCaptureSource(&source);
        QAction* capture = w->Main->findChild<QAction*>("atTool_Capture");
        QVERIFY(capture);
        QCOMPARE(capture->text(), QString("Capture icon from screen..."));
        capture->trigger();
        QCOMPARE(w->Main->Document().Count(), 1);
        QCOMPARE(w->Main->Adapter().GetCount(), 1);
        const TPageInfo page = w->Main->Document().Items(0).PageInfo(0);
        QCOMPARE(page.Width, 40);
        QCOMPARE(page.HeightTruncated(), 30);
        QVERIFY(w->Main->NeedsSaving());

        // A cancelled capture adds no icon and shows no message. Any other error is shown once and
        // adds nothing.
        source.Error = kCaptureCanceled; // cancelling says nothing
        capture->trigger();
        source.Error = "No picture was captured.";
        capture->trigger();
        QCOMPARE(w->Main->Document().Count(), 1);
        QCOMPARE(w->Dialogs.Messages, QStringList{"No picture was captured."});
    }
};

QTEST_MAIN(TestDragDrop)
#include "test_drag_drop.moc"
