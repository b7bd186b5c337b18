// The HTML generator's dialogs off-screen: range buttons, input messages, the folder history,
// a run that opens its first page, the progress dialog's failure, cancel and close, and the
// same files from the dialog as from vellorin-cli.
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "formats/uICL.h"
#include "gui/ScriptedDialogs.h"
#include "html/fGenerating.h"
#include "html/fHTML.h"
#include "icon/PageBuilder.h"
#include "settings/uConf.h"
#include "view/uIconView2.h"

using namespace vellorin;

namespace {

// A library of `count` icons with 16 x 16 and 32 x 32 pages, shown in a view source.
struct Library {
    // View only points at List through SetIconList. List is declared first, so it is built before
    // View and destroyed after it.
    TQvIconList List;
    TIconViewList View;
    explicit Library(int count) {
        for (int i = 0; i < count; ++i) {
            TQvIcon& icon = List.Add();
            for (int size : {16, 32})
                icon.AddPage(
                    test::MakePage({.Width = size, .Height = size, .Bits = 8, .Fill = [i](std::size_t k) {
                                        return static_cast<std::uint8_t>(i + k);
                                    }}));
            icon.SetName("Icon " + std::to_string(i));
        }
        View.SetIconList(&List);
    }
    // Selects the first count icons, so a library of 30 with Select(20) leaves 10 unselected.
    void Select(int count) {
        for (int i = 0; i < count; ++i)
            View.SetSelected(i, true);
    }
};

// Lists only files, sorted by name, so it can be compared directly with a fixed expected list.
QStringList FilesIn(const QString& folder) {
    QDir dir(folder);
    return dir.entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestHtmlDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // mkpath also succeeds when the folder already exists, so calling this twice with the same
    // name is harmless.
    QString Folder(const QString& name) const {
        QDir(dir_.path()).mkpath(name);
        return Path(name);
    }

    // Html is declared last, so it is destroyed before the Config and Dialogs it was given.
    struct Fixture {
        std::unique_ptr<TConfig> Config;
        test::ScriptedDialogs Dialogs;
        std::unique_ptr<TfrmHTML> Html;
        template <typename T> T* Child(const char* name) {
            T* w = Html->findChild<T*>(name);
            // qFatal stops the whole run rather than returning null, so a renamed widget fails
            // loudly instead of crashing on a null pointer later.
            if (!w) qFatal("no widget %s", name);
            return w;
        }
    };
    std::unique_ptr<Fixture> Open(Library& lib, const QString& libraryPath = "Untitled",
                                  const QStringList& history = {}) {
        auto f = std::make_unique<Fixture>();
        f->Config = std::make_unique<TConfig>(Path("settings.ini").toStdString());
        f->Config->SaveOnDestroy = false;
        // The history is stored one-based as FolderHist1 to FolderHistN in the order given, before
        // the form reads it in its constructor.
        for (int i = 0; i < history.size(); ++i)
            f->Config->SetString("HTMLGen", "FolderHist" + std::to_string(i + 1), history[i].toStdString());
        f->Html = std::make_unique<TfrmHTML>(nullptr, *f->Config, f->Dialogs, lib.View, libraryPath);
        return f;
    }

  private slots:
    // Each digit of enabled belongs to one button: for example, "100" means only All is enabled.
    // chosen names the button expected to be checked.
    void rangeButtons_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("enabled"); // All, Selected, Unselect as 1/0
        QTest::addColumn<QString>("chosen");
        QTest::newRow("some selected")
            << 30 << 20 << QStringList{"All (30)", "Selected (20)", "Unselect (10)"} << "111"
            << "rbSelected";
        QTest::newRow("none selected")
            << 20 << 0 << QStringList{"All (20)", "Selected (0)", "Unselect (20)"} << "100"
            << "rbAll";
        QTest::newRow("all selected")
            << 20 << 20 << QStringList{"All (20)", "Selected (20)", "Unselect (0)"} << "110"
            << "rbSelected";
    }
    void rangeButtons() {
        QFETCH(int, items);
        QFETCH(int, selected);
        QFETCH(QStringList, labels);
        QFETCH(QString, enabled);
        QFETCH(QString, chosen);
        Library lib(items);
        lib.Select(selected);
        auto f = Open(lib);
        const char* names[] = {"rbAll", "rbSelected", "rbUnselect"};
        // Walks the three buttons in the same order as the labels and enabled digits.
        for (int i = 0; i < 3; ++i) {
            auto* button = f->Child<QRadioButton>(names[i]);
            QCOMPARE(button->text(), labels[i]);
            QCOMPARE(button->isEnabled(), enabled[i] == '1');
            QCOMPARE(button->isChecked(), chosen == names[i]);
        }
        // The dialog's inputs must agree with the checked button: hsSelected when Selected is
        // checked, otherwise hsAll.
        const std::uint8_t scope = f->Html->Inputs().Scope;
        QCOMPARE(scope, chosen == "rbSelected" ? std::uint8_t(hsSelected) : std::uint8_t(hsAll));
    }

    void opensWithTheLibrarysTitleAndFolder() {
        Library lib(2);
        // The title comes from the file's stem, "My Tools", and the folder from its parent,
        // "/libraries".
        auto f = Open(lib, "/libraries/My Tools.icl");
        QCOMPARE(f->Html->windowTitle(), QString("HTML Generator"));
        QCOMPARE(f->Child<QLineEdit>("editTitle")->text(), QString("My Tools"));
        auto* folders = f->Child<QComboBox>("combFolder");
        QCOMPARE(folders->count(), 1);
        QCOMPARE(folders->currentText(), QString("/libraries"));
        QCOMPARE(f->Child<QComboBox>("combFormats")->currentData().toString(),
                 QString("JPG")); // the default "jpg"
        QCOMPARE(f->Child<QSpinBox>("editCols")->value(), 4);
        QVERIFY(f->Child<QPushButton>("btnOK")->isEnabled());
        // A folder made only of spaces counts as none, so OK is disabled.
        folders->setEditText("   ");
        QVERIFY(!f->Child<QPushButton>("btnOK")->isEnabled());

        // Without a library file, the title is "Untitled" and the folder falls back to the home
        // directory.
        auto untitled = Open(lib);
        QCOMPARE(untitled->Child<QComboBox>("combFolder")->currentText(), QDir::homePath());
        QCOMPARE(untitled->Child<QLineEdit>("editTitle")->text(), QString("Untitled"));
    }

    void aBlankTitleIsRefused() {
        Library lib(2);
        // The history is seeded with an existing folder, so only the blank title can cause the
        // refusal.
        auto f = Open(lib, "Untitled", {Folder("blank")});
        f->Child<QLineEdit>("editTitle")->setText("   ");
        f->Child<QPushButton>("btnOK")->click();
        QCOMPARE(f->Dialogs.Messages, QStringList{"You must enter title for the page"});
        QCOMPARE(f->Html->result(), int(QDialog::Rejected));
        // A refused run writes nothing into the folder.
        QVERIFY(FilesIn(Path("blank")).isEmpty());
    }

    void theEleventhFolderDropsTheOldest() {
        Library lib(1);
        QStringList history;
        for (int i = 1; i <= 10; ++i)
            history << QString("/f%1").arg(i);
        auto f = Open(lib, "Untitled", history);
        auto* folders = f->Child<QComboBox>("combFolder");
        QCOMPARE(folders->count(), 10);
        // Browse takes one scripted answer per call: first a folder already in the list, then a
        // new one.
        f->Dialogs.FolderAnswers = {TFolderChoice{"/f5"}, TFolderChoice{"/new"}};
        f->Html->Browse(); // already known: no new entry
        QCOMPARE(folders->count(), 10);
        QCOMPARE(folders->currentText(), QString("/f5"));
        f->Html->Browse();
        QCOMPARE(folders->count(), 10);
        // The new folder goes to the top and the oldest, /f10, drops off. The count stays at 10
        // whether or not /f5 moved.
        QCOMPARE(folders->itemText(0), QString("/new"));
        QCOMPARE(folders->itemText(9), QString("/f9"));
        QCOMPARE(folders->currentText(), QString("/new"));
        // Even a rejected dialog stores the history, as the settings read back below show.
        f->Html->reject();
        QCOMPARE(QString::fromStdString(f->Config->GetString("HTMLGen", "FolderHist1")), QString("/new"));
        QCOMPARE(QString::fromStdString(f->Config->GetString("HTMLGen", "FolderHist10")), QString("/f9"));
    }

    void aFinishedRunOpensTheFirstPageAndStoresTheSettings() {
        Library lib(3);
        const QString out = Folder("run");
        auto f = Open(lib, "/libraries/Set.icl", {out});
        f->Child<QComboBox>("combFormats")
            ->setCurrentIndex(f->Child<QComboBox>("combFormats")->findData("PNG"));
        f->Child<QSpinBox>("editCols")->setValue(2);
        // With 2 columns and 1 row, each page holds 2 icons, so 3 icons make Set_1.htm with two
        // icons and Set_2.htm with one. Page names come from the library stem "Set".
        f->Child<QSpinBox>("editRows")->setValue(1);
        // With ckLaunch checked, the first page is handed to the scripted dialogs as a file URL,
        // and it is the only URL opened.
        f->Child<QCheckBox>("ckLaunch")->setChecked(true);
        QVERIFY(f->Html->Generate());
        QVERIFY(f->Html->RunFinished());
        QCOMPARE(f->Html->result(), int(QDialog::Accepted));
        QCOMPARE(FilesIn(out),
                 (QStringList{"Icon0.PNG", "Icon1.PNG", "Icon2.PNG", "Set_1.htm", "Set_2.htm"}));
        QCOMPARE(f->Dialogs.Urls, QStringList{QUrl::fromLocalFile(out + "/Set_1.htm").toString()});
        QCOMPARE(QString::fromStdString(f->Config->GetString("HTMLGen", "Format")), QString("PNG"));
        QCOMPARE(f->Config->GetInteger("HTMLGen", "Cols"), 2);
        QCOMPARE(f->Config->GetInteger("HTMLGen", "Rows"), 1);
    }

    void aFailedRunStaysOpenWithItsMessage() {
        Library lib(3);
        // Icon 2, the last one, is left without pages, so the run fails after icons 0 and 1 have
        // been handled.
        lib.List.Items(2).ClearPages();
        const QString out = Folder("failed");
        THTMLGenInputs in;
        in.OutputFolder = out.toStdString();
        in.Title = "T";
        in.ImageFormat = "PNG";
        // The progress dialog is driven directly with hand-built inputs, without the generator
        // dialog.
        TfrmGenerating progress(nullptr, lib.View, in);
        QCOMPARE(progress.windowTitle(), QString("HTML Generating"));
        auto* button = progress.findChild<QPushButton*>("btnCancel");
        QCOMPARE(button->text(), QString("&Cancel"));
        progress.show();
        QTRY_VERIFY(!progress.Running());
        // Lets updates queued at the end of the run reach the widgets before they are checked.
        QCoreApplication::processEvents();
        QVERIFY(progress.isVisible());
        QCOMPARE(button->text(), QString("&Close"));
        QCOMPARE(progress.findChild<QLabel*>("lbMessage")->text(),
                 QString("The icon \"Icon 2\" has no image pages to publish."));
        QCOMPARE(progress.findChild<QProgressBar*>("pbMeter")->value(), 100);
        QVERIFY(!progress.Finished());
        // Even though the first two icons came before the failure, nothing is left in the folder.
        QVERIFY(FilesIn(out).isEmpty());
        button->click();
        QVERIFY(!progress.isVisible());
    }

    void stoppingARunningWorkerDeletesItsFiles_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("escape") << "escape";
        QTest::newRow("frame") << "frame";
    }
    void stoppingARunningWorkerDeletesItsFiles() {
        QFETCH(QString, how);
        // 400 icons written as BMP keep the worker busy long enough to still be running right
        // after show().
        Library lib(400);
        const QString out = Folder("stopped-" + how);
        THTMLGenInputs in;
        in.OutputFolder = out.toStdString();
        in.Title = "T";
        in.ImageFormat = "BMP";
        TfrmGenerating progress(nullptr, lib.View, in);
        progress.show();
        QVERIFY(progress.Running());
        if (how == "button")
            progress.findChild<QPushButton*>("btnCancel")->click();
        else if (how == "escape")
            QTest::keyClick(&progress, Qt::Key_Escape);
        else
            progress.close();
        // Stopping waits for the worker before the dialog goes.
        QVERIFY(!progress.Running());
        QVERIFY(!progress.isVisible());
        QVERIFY(!progress.Finished());
        QCOMPARE(progress.result(), int(QDialog::Rejected));
        // A stopped run leaves nothing behind, whichever of the three ways stopped it.
        QVERIFY(FilesIn(out).isEmpty());
    }

    void theDialogWritesWhatTheCommandLineWrites() {
        Library made(5);
        const std::string libraryFile = Path("Same.icl").toStdString();
        TQvIcl writer;
        QVERIFY(writer.SaveToFile(libraryFile, made.List));
        // The library is reloaded from the saved .icl so that the dialog and the command line work
        // from the same file.
        Library lib(0);
        TQvIcl reader;
        int count = 0;
        QVERIFY(reader.LoadFromFile(libraryFile, lib.List, count));
        lib.View.SetIconList(&lib.List);
        // Selecting indices 1, 3 and 4 matches --icons 2,4,5 given to the CLI, which counts from
        // one. The image files are named from zero: Icon1, Icon3 and Icon4.
        lib.View.SetSelected(1, true);
        lib.View.SetSelected(3, true);
        lib.View.SetSelected(4, true);

        const QString fromDialog = Folder("dialog"), fromCli = Folder("cli");
        auto f = Open(lib, QString::fromStdString(libraryFile), {fromDialog});
        f->Child<QComboBox>("combFormats")
            ->setCurrentIndex(f->Child<QComboBox>("combFormats")->findData("PNG"));
        f->Child<QSpinBox>("editWidth")->setValue(16);
        f->Child<QSpinBox>("editHeight")->setValue(16);
        f->Child<QSpinBox>("editCols")->setValue(2);
        f->Child<QSpinBox>("editRows")->setValue(1);
        // The same title, with its spaces, & and angle brackets, goes to both, so their handling
        // of it must match too.
        f->Child<QLineEdit>("editTitle")->setText(" Same & <more> ");
        QVERIFY(f->Html->Generate());

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Gives the CLI its own settings file in the temporary folder, apart from the dialog's
        // settings.ini.
        env.insert("VELLORIN_INI", Path("cli.ini"));
        cli.setProcessEnvironment(env);
        // VELLORIN_BIN_DIR is supplied by the build; the check below reports a missing binary
        // instead of a failed start.
        const QString exe = QString(VELLORIN_BIN_DIR) + "/vellorin-cli";
        QVERIFY2(QFile::exists(exe), "vellorin-cli is built with the tests");
        cli.start(exe,
                  {"html", QString::fromStdString(libraryFile), "-o", fromCli, "--format", "png", "--size",
                   "16x16", "--cols", "2", "--rows", "1", "--title", " Same & <more> ", "--icons", "2,4,5"});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);

        const QStringList files = FilesIn(fromDialog);
        QCOMPARE(files, (QStringList{"Icon1.PNG", "Icon3.PNG", "Icon4.PNG", "Same_1.htm", "Same_2.htm"}));
        QCOMPARE(FilesIn(fromCli), files);
        // Each file must match byte for byte, and the message names the file that differs.
        for (const QString& name : files) {
            QFile a(fromDialog + "/" + name), b(fromCli + "/" + name);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestHtmlDialogs)
#include "test_html_dialogs.moc"
