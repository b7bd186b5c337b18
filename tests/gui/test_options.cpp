// The Options dialog off-screen: the double-click choices with and without an editor, the stored
// values on OK and Cancel, "Select...", the export format buttons, and what the Options command
// of the main window applies afterwards.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/fMain.h"
#include "app/fOptions.h"
#include "gui/ScriptedDialogs.h"
#include "io/uIconIO.h"
#include "settings/uConf.h"

using namespace vellorin;

namespace {

// Records which exporter asked for its options.
struct RecordingOptionsUI : TExportOptionsUI {
    QStringList Asked;
    // The second argument is ignored; only the extension is recorded, in call order.
    void ShowExportOptions(const std::string& ext, const std::string&) override {
        Asked << QString::fromStdString(ext);
    }
};

QStringList Entries(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TClassesRoot> root_ = MakeMemoryClassesRoot(); // no ".ico" programs at all
    TIconIO io_;
    // A counter gives each Open its own settings file (s1.ini, s2.ini, ...), so values from one
    // test do not reach another.
    int files_ = 0;

    // Dialog is declared last, so it is destroyed before the config, shell and dialogs it refers
    // to.
    struct Setup {
        std::unique_ptr<TConfig> Config;
        std::unique_ptr<TIconShellEdit> Shell;
        test::ScriptedDialogs Dialogs;
        std::unique_ptr<TfrmOptions> Dialog;
        QComboBox* Choices() { return Dialog->findChild<QComboBox*>("combAction"); }
        // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so the
        // signal is emitted by hand as a user's choice would send it.
        void Choose(int index) {
            Choices()->setCurrentIndex(index);
            emit Choices()->activated(index);
        }
        void Ok() { Dialog->findChild<QPushButton*>("btnOK")->click(); }
        void Cancel() { Dialog->findChild<QPushButton*>("btnCancel")->click(); }
    };
    // An empty editor command gets an empty caption; `stored` is the double-click value the dialog
    // starts from.
    std::unique_ptr<Setup> Open(const std::string& editor, int stored) {
        auto s = std::make_unique<Setup>();
        s->Config = std::make_unique<TConfig>(dir_.filePath(QString("s%1.ini").arg(++files_)).toStdString());
        s->Config->SetString("Shell", "EditWith", editor);
        s->Config->SetString("Shell", "EditWithCaption", editor.empty() ? "" : "MyEditor");
        s->Config->SetInteger("IconShell", "DbClickAction", stored);
        s->Shell = std::make_unique<TIconShellEdit>(*s->Config);
        s->Dialog = std::make_unique<TfrmOptions>(nullptr, *s->Config, *s->Shell, io_, s->Dialogs);
        return s;
    }

  private slots:
    // The in-memory classes root and the shared icon I/O serve every test of this object.
    void initTestCase() {
        SetClassesRoot(root_.get());
        io_.Initialize(dir_.filePath("io.ini").toStdString());
    }
    void cleanupTestCase() { SetClassesRoot(nullptr); }

    void withoutAnEditorOnlyThePropertiesAreOffered() {
        // Without an editor the list holds only the properties entry. Index 0 is then stored as 1
        // on OK, although 0 was stored before.
        auto s = Open("", 0);
        QCOMPARE(s->Dialog->windowTitle(), QString("Options"));
        QCOMPARE(s->Dialog->findChild<QLineEdit*>("editAppName")->text(), QString());
        QCOMPARE(Entries(s->Choices()), QStringList{"Popup icon properties window"});
        QCOMPARE(s->Choices()->currentIndex(), 0);
        s->Ok();
        QCOMPARE(s->Config->GetInteger("IconShell", "DbClickAction"), 1);
    }

    void theEditEntryCanBeSwitchedToTheProperties() {
        // With an editor, list index 0 is the edit entry (stored as 0) and index 1 the properties
        // entry (stored as 1).
        auto s = Open("\"/opt/Ed/MyEditor\" \"%1\"", 0);
        QCOMPARE(Entries(s->Choices()),
                 (QStringList{"Edit icon with MyEditor", "Popup icon properties window"}));
        QCOMPARE(s->Choices()->currentIndex(), 0);
        s->Choose(1);
        s->Ok();
        QCOMPARE(s->Config->GetInteger("IconShell", "DbClickAction"), 1);
    }

    void anUnknownValueIsKeptUntilTheUserChooses() {
        // The unknown stored value 7 shows as entry 0 but is not overwritten.
        auto s = Open("\"/opt/Ed/MyEditor\" \"%1\"", 7);
        QCOMPARE(s->Choices()->currentIndex(), 0);
        // Entering the list fills it again without touching the value.
        s->Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(s->Dialog.get()));
        s->Choices()->setFocus();
        QTRY_VERIFY(s->Choices()->hasFocus());
        // Focusing refills the list with the same two entries; OK then keeps 7, since no entry was
        // chosen.
        QCOMPARE(s->Choices()->count(), 2);
        s->Ok();
        QCOMPARE(s->Config->GetInteger("IconShell", "DbClickAction"), 7);
    }

    void theRegistrationBoxIsStoredOnlyOnOk() {
        auto s = Open("", 1);
        s->Config->SetBool("IconShell", "IsRegICL", true);
        // A second dialog is built after the flag is set, so it reads the true value.
        auto again = std::make_unique<TfrmOptions>(nullptr, *s->Config, *s->Shell, io_, s->Dialogs);
        auto* box = again->findChild<QCheckBox*>("ckRegFile");
        QVERIFY(box->isChecked());
        box->setChecked(false);
        again->findChild<QPushButton*>("btnCancel")->click();
        // Cancel leaves the stored flag alone although the box was cleared.
        QVERIFY(s->Config->GetBool("IconShell", "IsRegICL"));
        again = std::make_unique<TfrmOptions>(nullptr, *s->Config, *s->Shell, io_, s->Dialogs);
        again->findChild<QCheckBox*>("ckRegFile")->setChecked(false);
        again->findChild<QPushButton*>("btnOK")->click();
        QVERIFY(!s->Config->GetBool("IconShell", "IsRegICL"));
    }

    void keepFullTransparencyIsStoredOnlyOnOk() {
        auto s = Open("", 1);
        auto* box = s->Dialog->findChild<QCheckBox*>("ckKeepAlpha");
        QVERIFY(box);
        QCOMPARE(box->text(), QString("Keep full transparency (32-bit pages, alpha in PNG files)"));
        QVERIFY(!box->isChecked()); // off by default
        box->setChecked(true);
        s->Cancel();
        // Cancel kept the checked box out of the settings.
        QVERIFY(!s->Config->GetBool("Import", "KeepAlpha"));
        auto again = std::make_unique<TfrmOptions>(nullptr, *s->Config, *s->Shell, io_, s->Dialogs);
        again->findChild<QCheckBox*>("ckKeepAlpha")->setChecked(true);
        again->findChild<QPushButton*>("btnOK")->click();
        QVERIFY(s->Config->GetBool("Import", "KeepAlpha"));
        again = std::make_unique<TfrmOptions>(nullptr, *s->Config, *s->Shell, io_, s->Dialogs);
        // A new dialog reads the value stored on OK.
        QVERIFY(again->findChild<QCheckBox*>("ckKeepAlpha")->isChecked());
    }

    void aNewEditorStaysChosenWhenOptionsIsCancelled() {
        auto s = Open("", 0);
        s->Config->SetBool("IconShell", "IsRegICL", false);
        // The scripted chooser returns this command for "Select...".
        s->Dialogs.EditorAnswers = {"\"/usr/bin/NewEd\" \"%1\""};
        s->Dialog->findChild<QToolButton*>("sbtnBrow")->click();
        QCOMPARE(s->Dialogs.Shown, QStringList{"ChooseEditor for good"});
        // The shown name is the command's program file name without its folder.
        QCOMPARE(s->Dialog->findChild<QLineEdit*>("editAppName")->text(), QString("NewEd"));
        QCOMPARE(Entries(s->Choices()),
                 (QStringList{"Edit icon with NewEd", "Popup icon properties window"}));
        s->Dialog->findChild<QCheckBox*>("ckRegFile")->setChecked(true);
        s->Cancel();
        // Cancel keeps the chosen editor in the shell, but not the double-click value or the
        // registration box.
        QCOMPARE(s->Shell->EditorCommand, std::string("\"/usr/bin/NewEd\" \"%1\""));
        QCOMPARE(s->Config->GetInteger("IconShell", "DbClickAction"), 0);
        QVERIFY(!s->Config->GetBool("IconShell", "IsRegICL"));
    }

    void exportFormatButtonsOpenTheExportersOptions() {
        RecordingOptionsUI recorder;
        // The recorder is set only for this test and cleared before it goes out of scope, since
        // io_ lives on after it.
        io_.SetExportOptionsUI(&recorder);
        auto s = Open("", 1);
        for (const char* button : {"btnJpegOptions", "btnPnmOptions", "btnTifOptions"})
            s->Dialog->findChild<QPushButton*>(button)->click();
        io_.SetExportOptionsUI(nullptr);
        // The three buttons ask the JPG, PBM and TIF exporters in turn.
        QCOMPARE(recorder.Asked, (QStringList{"JPG", "PBM", "TIF"}));
    }

    // Afterwards the window takes the double-click value, writes the registration when asked and
    // never removes it, and names the new editor in its command.
    void theOptionsCommandAppliesTheStoredValues() {
        TConfig config(dir_.filePath("main.ini").toStdString());
        test::ScriptedDialogs dialogs;
        TfrmMain main(config, &dialogs);
        // The script stands in for the user's choices in the Options dialog and edits the settings
        // and the shell directly.
        dialogs.OnOptions = [](TConfig& c, TIconShellEdit& shell) {
            c.SetInteger("IconShell", "DbClickAction", 0);
            c.SetBool("IconShell", "IsRegICL", true);
            shell.EditorCommand = "\"/usr/bin/Painter\" \"%1\"";
            shell.EditorCaption = "Painter";
        };
        // KeepAlpha is false before the command, and the first script leaves it unset, so it stays
        // false afterwards.
        QVERIFY(!main.IconIO().KeepAlpha());
        main.findChild<QAction*>("atFile_Options")->trigger();
        QCOMPARE(dialogs.Shown, QStringList{"Options"});
        QCOMPARE(main.DoubleClickAction(), 0);
        QVERIFY(!main.IconIO().KeepAlpha());
        QCOMPARE(main.findChild<QAction*>("atIcon_UserShell")->text(), QString("Edit with Painter"));
        // The registration requested by IsRegICL was written into the in-memory classes root.
        TFileAssign icl("icl", *root_);
        QVERIFY(icl.Read());
        QCOMPARE(icl.TypeName, std::string("Icon Library"));

        // The second run clears the registration request and turns on KeepAlpha.
        dialogs.OnOptions = [](TConfig& c, TIconShellEdit&) {
            c.SetBool("IconShell", "IsRegICL", false);
            c.SetBool("Import", "KeepAlpha", true);
        };
        main.findChild<QAction*>("atFile_Options")->trigger();
        TFileAssign still("icl", *root_);
        // Clearing the request does not remove the registration that was already written.
        QVERIFY(still.Read());              // nothing is undone
        QVERIFY(main.IconIO().KeepAlpha()); // imports and exports keep full transparency from now on
    }
};

QTEST_MAIN(TestOptions)
#include "test_options.moc"
