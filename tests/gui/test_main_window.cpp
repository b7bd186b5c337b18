// The main window's document and commands, driven through scripted dialogs off-screen.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fMain.h"
#include "formats/uICL.h"
#include "gui/ScriptedDialogs.h"
#include "icon/PageBuilder.h"
#include "platform/PrivateTemp.h"
#include "settings/uConf.h"
#include "view/qt/ImageListView2.h"

using namespace vellorin;

namespace {

// The Fill callback returns `fill` for every index it gets, so two calls with the same name and
// fill give byte-equal icons.
std::unique_ptr<TQvIcon> MakeIcon(const std::string& name, std::uint8_t fill) {
    auto icon = std::make_unique<TQvIcon>();
    icon->AddPage(
        test::MakePage({.Width = 32, .Height = 32, .Bits = 8, .Fill = [fill](std::size_t) { return fill; }}));
    icon->SetName(name);
    return icon;
}

// A library of icons named after `names`; equal letters give byte-equal icons.
QString WriteLibrary(const QString& path, const std::string& names) {
    // Each letter becomes a one-letter name, and its character code becomes the fill byte: "ABAB"
    // gives two pairs of equal icons. qFatal stops the whole run if the fixture cannot be written.
    TQvIconList list;
    for (char c : names)
        list.Add(MakeIcon(std::string(1, c), static_cast<std::uint8_t>(c)));
    TQvIcl writer;
    if (!writer.SaveToFile(path.toStdString(), list)) qFatal("cannot write fixture library");
    return path;
}

// Writes a one-icon .ico file named "x"; opening it gives a library of one icon.
QString WriteIco(const QString& path) {
    auto icon = MakeIcon("x", 7);
    if (!icon->SaveToIconFile(path.toStdString(), false, 0, 0)) qFatal("cannot write fixture icon");
    return path;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Every path lies in one temporary folder shared by all tests of this object. The folder is
    // removed with the object.
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Main is declared last, so it is destroyed first, before the config and the scripted dialogs
    // it was built with.
    struct Window {
        std::unique_ptr<TConfig> Config;
        test::ScriptedDialogs Dialogs;
        std::unique_ptr<TfrmMain> Main;
    };
    // The settings file name can be chosen, so that tests can share one file between windows or
    // keep it apart.
    std::unique_ptr<Window> Open(const QString& settingsName = "settings.ini") {
        auto w = std::make_unique<Window>();
        w->Config = std::make_unique<TConfig>(Path(settingsName).toStdString());
        w->Main = std::make_unique<TfrmMain>(*w->Config, &w->Dialogs);
        return w;
    }
    // Status bar panels are found by object name; panel 0 holds help or selection text, panel 2
    // the modified flag.
    QString Panel(TfrmMain& main, int i) {
        return main.findChild<QLabel*>(QString("StatusBar1_Panel%1").arg(i))->text();
    }

  private slots:
    void openingAnIcoGivesAnUntitledModifiedLibrary() {
        auto w = Open();
        // An .ico file opens as an untitled library that needs saving and is not added to the
        // recent files.
        QVERIFY(w->Main->OpenLibrary(WriteIco(Path("one.ico"))));
        QCOMPARE(w->Main->Document().Count(), 1);
        QVERIFY(w->Main->LibraryFileName().isEmpty());
        QVERIFY(w->Main->NeedsSaving());
        // Action states are only recomputed on UpdateActions, so it must run before Save is
        // checked.
        w->Main->UpdateActions();
        QVERIFY(w->Main->findChild<QAction*>("atFile_Save")->isEnabled());
        QCOMPARE(Panel(*w->Main, 2), QString("Modified"));
        QCOMPARE(w->Main->windowTitle(), QString("Vellorin 4.0 -- Untitled"));
        QVERIFY(w->Main->RecentFiles().isEmpty());
    }

    void savePromptYesNoCancel() {
        auto w = Open();
        const QString lib = WriteLibrary(Path("prompt.icl"), "AB");
        // The untitled, modified library from the .ico makes the next open ask about saving.
        QVERIFY(w->Main->OpenLibrary(WriteIco(Path("p.ico"))));
        // Cancel keeps the untitled library.
        w->Dialogs.Confirms = {TConfirmResult::Cancel};
        // Cancel still returns true, but the document keeps the one icon from the .ico.
        QVERIFY(w->Main->OpenLibrary(lib));
        QCOMPARE(w->Main->Document().Count(), 1);
        QVERIFY(w->Dialogs.Asked.last().startsWith("Icon library [Untitled] has changed."));
        // No discards it.
        w->Dialogs.Confirms = {TConfirmResult::No};
        // The two icons are the library's "A" and "B".
        QVERIFY(w->Main->OpenLibrary(lib));
        QCOMPARE(w->Main->Document().Count(), 2);
        QCOMPARE(w->Main->LibraryFileName(), lib);
        // Yes saves first: a rename makes it modified, the prompt saves, the new file opens.
        w->Main->Document().Items(0).SetName("Renamed");
        // The queued Yes answers the prompt that the rename causes; the library is then saved to
        // its file before q.ico opens.
        w->Dialogs.Confirms = {TConfirmResult::Yes};
        QVERIFY(w->Main->OpenLibrary(WriteIco(Path("q.ico"))));
        TQvIconList reread;
        TQvIcl reader;
        int count = 0;
        // The file is read back from disk to prove that the rename reached it.
        QVERIFY(reader.LoadFromFile(lib.toStdString(), reread, count));
        QCOMPARE(QString::fromStdString(reread.Items(0).Name()), QString("Renamed"));
        // The library that is already open (in any letter case) does not prompt or reload.
        w->Dialogs.Confirms = {TConfirmResult::No};
        // q.ico left an untitled modified library, so No is queued to discard it and reopen the
        // library.
        QVERIFY(w->Main->OpenLibrary(lib));
        const int asked = w->Dialogs.Asked.size();
        w->Main->Document().Items(0).SetName("Unsaved");
        // An unchanged prompt count and the kept unsaved name show that no question was asked and
        // nothing was reloaded.
        QVERIFY(w->Main->OpenLibrary(Path("PROMPT.ICL")));
        QCOMPARE(w->Dialogs.Asked.size(), asked);
        QCOMPARE(QString::fromStdString(w->Main->Document().Items(0).Name()), QString("Unsaved"));
    }

    // A damaged file must not empty the open library: a later Save would write the empty or
    // half-read list over the user's library without a question.
    void aFailedOpenKeepsTheLibraryThatWasOpen() {
        // The size of 40 is passed explicitly so that the bytes after the embedded NUL are kept.
        const struct {
            const char* Name;
            QByteArray Bytes;
        } damaged[] = {
            {"random.exe", QByteArray("MZ\x90\x00garbage that is no program file at all", 40)},
            {"cut.icl", QByteArray()}, // filled below: a real library cut in the middle
        };
        const QString lib = WriteLibrary(Path("repro.icl"), "ABC");
        QFile whole(lib);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray libBytes = whole.readAll();
        // Each damaged file gets a fresh window, so one case cannot affect the next.
        for (const auto& file : damaged) {
            auto w = Open();
            QVERIFY(w->Main->OpenLibrary(lib));
            // A rename and a selection give the window state that the failed open must leave as it
            // was.
            w->Main->Document().Items(1).SetName("Changed");
            w->Main->Adapter().SetSelected(0, true);
            w->Main->SelectionChanged();
            const QString path = Path(file.Name);
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // An empty Bytes marks the cut case: the first half of the real library's bytes.
            out.write(file.Bytes.isEmpty() ? libBytes.left(libBytes.size() / 2) : file.Bytes);
            out.close();
            // No answers the save prompt of the modified library, so the open goes on to read the
            // damaged file.
            w->Dialogs.Confirms = {TConfirmResult::No};
            QVERIFY(!w->Main->OpenLibrary(path));
            // Exactly one message reports the failure. File name, document, view, the rename and
            // the modified flag all stay as they were.
            QCOMPARE(w->Dialogs.Messages.size(), 1);
            QCOMPARE(w->Main->LibraryFileName(), lib);
            QCOMPARE(w->Main->Document().Count(), 3);
            QCOMPARE(w->Main->Adapter().GetCount(), 3);
            QCOMPARE(QString::fromStdString(w->Main->Document().Items(1).Name()), QString("Changed"));
            QVERIFY(w->Main->NeedsSaving());
            // Saving now writes the library as it is in the window, not an empty one.
            w->Main->atFile_SaveExecute();
            TQvIconList reread;
            TQvIcl reader;
            int count = 0;
            QVERIFY(reader.LoadFromFile(lib.toStdString(), reread, count));
            // Three icons on disk prove that Save wrote the window's library.
            QCOMPARE(reread.Count(), 3);
        }
    }

    void openingAnotherFileClearsTheStatusOfTheOldSelection() {
        auto w = Open();
        QVERIFY(w->Main->OpenLibrary(WriteLibrary(Path("first.icl"), "AB")));
        w->Main->Adapter().SetSelected(0, true);
        w->Main->SelectionChanged();
        // With one icon selected, panel 0 shows its name first; after another library opens, it is
        // back to the help text.
        QVERIFY(Panel(*w->Main, 0).startsWith("A "));
        QVERIFY(w->Main->OpenLibrary(WriteLibrary(Path("second.icl"), "CD")));
        QCOMPARE(Panel(*w->Main, 0), QString("For Help, press F1"));
    }

    void recentListPushesOutTheOldestOfFive() {
        auto w = Open();
        QStringList libs;
        for (int i = 0; i < 5; ++i)
            libs << WriteLibrary(Path(QString("r%1.icl").arg(i)), "A");
        for (const QString& lib : libs)
            QVERIFY(w->Main->OpenLibrary(lib));
        // After five opens the list holds r1 to r4: r0, the first one opened, was pushed out.
        QCOMPARE(w->Main->RecentFiles(), libs.mid(1));
        w->Main->UpdateActions();
        QAction* first = w->Main->findChild<QAction*>("atFile_Recent1");
        QVERIFY(first->isVisible());
        // The first recent entry shows the file name with accelerator &1.
        QCOMPARE(first->text(), QString("&1 r1.icl"));
    }

    void deleteThenUndeleteReturnsIconsAtTheEnd() {
        auto w = Open();
        QVERIFY(w->Main->OpenLibrary(WriteLibrary(Path("del.icl"), "ABCD")));
        TIconViewList& adapter = w->Main->Adapter();
        adapter.SetSelected(0, true);
        adapter.SetSelected(2, true);
        w->Dialogs.Confirms = {TConfirmResult::No};
        // Icons 0 and 2 ("A" and "C") are selected. No keeps all four, and the question names the
        // count of 2.
        w->Main->atIcon_DeleteExecute();
        QCOMPARE(w->Main->Document().Count(), 4);
        QCOMPARE(w->Dialogs.Asked.last(), QString("Are you sure you want to delete these 2 items?"));
        w->Dialogs.Confirms = {TConfirmResult::Yes};
        w->Main->atIcon_DeleteExecute();
        QCOMPARE(w->Main->Document().Count(), 2);
        QCOMPARE(adapter.GetDeletedCount(), 2);
        // Undelete appends the icons after "B" and "D", so they come back as items 2 and 3.
        w->Main->atIcon_UndeleteExecute();
        QCOMPARE(adapter.GetCount(), 4);
        QCOMPARE(QString::fromStdString(adapter.GetCaption(2)), QString("A"));
        QCOMPARE(QString::fromStdString(adapter.GetCaption(3)), QString("C"));
        QVERIFY(w->Main->NeedsSaving());
    }

    void eliminatingDuplicatesReportsAndDoesNotFillTheDeletedStore() {
        auto w = Open();
        // In "ABAB" the second "A" and the second "B" equal earlier icons, so two are removed.
        QVERIFY(w->Main->OpenLibrary(WriteLibrary(Path("dup.icl"), "ABAB")));
        w->Main->atTool_CleanExecute();
        QCOMPARE(w->Dialogs.Messages.last(), QString("2 duplicate icons deleted"));
        QCOMPARE(w->Main->Document().Count(), 2);
        QCOMPARE(w->Main->Adapter().GetCount(), 2);
        // Duplicates are dropped outright: the deleted store stays empty, so Undelete cannot bring
        // them back.
        QCOMPARE(w->Main->Adapter().GetDeletedCount(), 0);
        w->Main->atTool_CleanExecute();
        QCOMPARE(w->Dialogs.Messages.last(), QString("0 duplicate icons deleted"));
    }

    void saveAsIcoKeepsTheNameAndLeavesTheLibraryUnmodified() {
        auto w = Open();
        QVERIFY(w->Main->OpenLibrary(WriteLibrary(Path("folder.icl"), "F")));
        w->Main->Document().Items(0).SetName("Folder");
        // The modified flag is cleared here, so the later check shows that Save As did not set it.
        w->Main->Document().SetModified(false);
        w->Main->Adapter().SetSelected(0, true);
        // The scripted save dialog answers with this path.
        w->Dialogs.SaveAnswers = {Path("New.ico")};
        w->Main->atTool_SaveExecute(1);
        QVERIFY(QFileInfo::exists(Path("New.ico")));
        QCOMPARE(QString::fromStdString(w->Main->Document().Items(0).Name()), QString("Folder"));
        QVERIFY(!w->Main->NeedsSaving());
        QVERIFY(w->Dialogs.Messages.isEmpty());
        // Several icons go to a chosen folder; cancelling the folder chooser writes nothing.
        QVERIFY(w->Main->OpenLibrary(WriteLibrary(Path("two.icl"), "XY")));
        w->Main->Adapter().SelectAll();
        // With no folder answer queued, the chooser counts as cancelled, and the number of files
        // must not change.
        const auto before = QDir(dir_.path()).entryList(QDir::Files).size();
        w->Main->atTool_SaveExecute(4);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files).size(), before);
        w->Dialogs.FolderAnswers = {TFolderChoice{dir_.path(), false}};
        w->Main->atTool_SaveExecute(4);
        // With argument 4, one PNG per selected icon is written, named after icon, width, height
        // and colours: "X_32_32_256.PNG" for X's 32x32 8-bit page.
        QVERIFY(QFileInfo::exists(Path("X_32_32_256.PNG")));
        QVERIFY(QFileInfo::exists(Path("Y_32_32_256.PNG")));
    }

    void settingsAreRestoredAndStored() {
        {
            // Each block ends by destroying its window before the next one opens the same settings
            // file.
            auto w = Open("restore.ini");
            w->Main->atView_ModeExecute(vmRaw);
            w->Main->Adapter().SetBackColor(RGB(10, 20, 30));
            w->Main->StoreSettings();
            QVERIFY(w->Config->Save());
        }
        {
            auto w = Open("restore.ini");
            // The raw view mode and the background colour come back from the file.
            QCOMPARE(w->Main->Adapter().GetViewMode(), int(vmRaw));
            QCOMPARE(w->Main->Adapter().BackColor(), RGB(10, 20, 30));
            // Specific mode is not restored: the next start is in Windows mode.
            w->Main->Adapter().SetViewMode(vmSpecific, 32, 32, 8);
            w->Main->StoreSettings();
            QVERIFY(w->Config->Save());
        }
        auto w = Open("restore.ini");
        // A stored specific mode starts as Windows mode, and the format combo stays disabled.
        QCOMPARE(w->Main->Adapter().GetViewMode(), int(vmWindows));
        w->Main->UpdateActions();
        QVERIFY(!w->Main->findChild<QComboBox*>("combFormats")->isEnabled());
    }

    // File > New window, then close the new one: the first window's settings must keep the
    // library the new one added to the recent list.
    void aSecondWindowKeepsWhatTheOtherWroteToTheSettings() {
        const QString lib = WriteLibrary(Path("second-window.icl"), "A");
        // The first window is created before the second saves, so its own view of the settings is
        // older.
        auto first = Open("two-windows.ini");
        {
            auto second = Open("two-windows.ini");
            QVERIFY(second->Main->OpenLibrary(lib));
            second->Main->StoreSettings();
            QVERIFY(second->Config->Save());
        }
        // If the first window wrote back its older recent list, the library that the second window
        // added would be lost.
        first->Main->StoreSettings();
        QVERIFY(first->Config->Save());
        auto again = Open("two-windows.ini");
        QCOMPARE(again->Main->RecentFiles(), QStringList{lib});
    }

    void selectionStatusUsesTheLocaleSeparators() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto w = Open();
        QVERIFY(w->Main->OpenLibrary(WriteLibrary(Path("status.icl"), "AB")));
        TIconViewList& adapter = w->Main->Adapter();
        adapter.SetSelected(0, true);
        const TQvIcon& icon = adapter.GetIcon(0);
        // The expected size is the page size plus the name's length, 1 for "A".
        const int size = icon.PageSize(0) + 1;
        QCOMPARE(w->Main->SelectionStatusText(),
                 QString("A   - images(1) size(%1)").arg(QLocale::system().toString(size)));
        adapter.SetSelected(1, true);
        // With two icons selected, only their number is shown.
        QCOMPARE(w->Main->SelectionStatusText(), QString("2 icons selected"));
    }

    void dragOutNamesStayInTheTemporaryFolder() {
        auto w = Open();
        QVERIFY(w->Main->OpenLibrary(WriteLibrary(Path("drag.icl"), "AB")));
        // Both names try to climb out of the folder and are equal, so the written names must be
        // confined and kept distinct.
        w->Main->Document().Items(0).SetName("../../etc/Disk");
        w->Main->Document().Items(1).SetName("../../etc/Disk");
        w->Main->Adapter().SelectAll();
        QStringList files;
        w->Main->GenerateTempFiles(files);
        QCOMPARE(files.size(), 2);
        std::string error;
        const QString temp = QString::fromStdString(PrivateTempFolder(error)) + "/";
        QVERIFY(files[0].startsWith(temp));
        // Nothing after the temporary folder prefix may contain a slash.
        QVERIFY(!files[0].mid(temp.size()).contains('/'));
        // The second of the two equal names gets "1" before the extension.
        QVERIFY(files[1].endsWith("1.ico"));
        w->Main->CopyTempFiles(files);
        QVERIFY(QFileInfo::exists(files[0]));
        // DeleteTempFiles removes what CopyTempFiles wrote.
        w->Main->DeleteTempFiles(files);
        QVERIFY(!QFileInfo::exists(files[0]));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
