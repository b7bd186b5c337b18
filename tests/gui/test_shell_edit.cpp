// The external editor off-screen: the "Edit with" program list, and the whole round trip from the
// main window through a stand-in editor script: the icon written, the editor started with the
// file as one argument, waited for, aborted, and the edited icon read back under its own name.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "app/fMain.h"
#include "app/fShellEdit.h"
#include "gui/ScriptedDialogs.h"
#include "icon/PageBuilder.h"
#include "settings/uConf.h"
#include "view/qt/ImageListView2.h"

using namespace vellorin;

namespace {

void Put(TClassesRoot& root, const std::string& key, const std::string& value) {
    std::string error;
    if (!root.WriteValue(key, "", value, error)) qFatal("cannot fill the classes root");
}

std::vector<std::uint8_t> Page(int size, std::uint8_t fill) {
    return test::MakePage(
        {.Width = size, .Height = size, .Bits = 8, .Fill = [fill](std::size_t) { return fill; }});
}

void WriteText(const QString& path, const QString& text, bool executable = false) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
    f.close();
    if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
}

// Sets an environment variable for the life of the object.
class EnvVar {
  public:
    EnvVar(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvVar() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

class TestShellEdit : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TClassesRoot> root_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    struct Window {
        std::unique_ptr<TConfig> Config;
        test::ScriptedDialogs Dialogs;
        std::unique_ptr<TfrmMain> Main;
        TQvIcon& Icon() { return Main->Document().Items(0); }
    };
    // A window whose library holds one icon named Globe, selected.
    std::unique_ptr<Window> Open(const QString& settings = "settings.ini") {
        auto w = std::make_unique<Window>();
        w->Config = std::make_unique<TConfig>(Path(settings).toStdString());
        w->Main = std::make_unique<TfrmMain>(*w->Config, &w->Dialogs);
        TQvIcon& icon = w->Main->Document().Add();
        icon.AddPage(Page(16, 1));
        icon.AddPage(Page(32, 2));
        icon.SetName("Globe");
        w->Main->Document().SetModified(false);
        w->Main->Adapter().AddItems(0, 0);
        w->Main->Adapter().SetSelected(0, true);
        w->Main->RefreshView(true, true);
        w->Main->UpdateActions();
        return w;
    }

    // A stand-in editor: records its arguments, then copies edited.ico over the file it was given.
    QString Editor() {
        const QString script = Path("editor.sh");
        WriteText(script,
                  "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                      Path("args.txt") + "'\ncp '" + Path("edited.ico") + "' \"$1\"\n",
                  true);
        return script;
    }
    QStringList EditorArguments() { return ReadText(Path("args.txt")).split('\n', Qt::SkipEmptyParts); }

  private slots:
    void initTestCase() {
        // The program that opens icon files, and two more programs for them.
        root_ = MakeMemoryClassesRoot();
        Put(*root_, ".ico", "icofile");
        Put(*root_, "icofile", "Icon");
        Put(*root_, "icofile\\DefaultIcon", "%1");
        Put(*root_, "icofile\\Shell\\Open\\Command", "\"/opt/Paint/MyPaint\" \"%1\"");
        Put(*root_, "icofile\\Shell\\Draw", "Icon Drawer");
        Put(*root_, "icofile\\Shell\\Draw\\Command", "\"/usr/bin/drawer\" \"%1\"");
        SetClassesRoot(root_.get());
        // What the stand-in editor saves: an icon of three new pages.
        TQvIcon edited;
        for (int size : {16, 24, 48})
            edited.AddPage(Page(size, std::uint8_t(size)));
        QVERIFY(edited.SaveToIconFile(Path("edited.ico").toStdString(), false, 0, 0));
    }
    void cleanupTestCase() { SetClassesRoot(nullptr); }

    void withoutASavedEditorTheIconProgramIsTheEditor() {
        auto w = Open("fresh.ini");
        QAction* edit = w->Main->findChild<QAction*>("atIcon_UserShell");
        QCOMPARE(edit->text(), QString("Edit with MyPaint"));
        QCOMPARE(edit->statusTip(), QString("Edit the currently selected icon with MyPaint"));
        QVERIFY(edit->isEnabled());
        w->Main->Adapter().ClearSelection();
        w->Main->UpdateActions();
        QVERIFY(!edit->isEnabled());
        QVERIFY(!w->Main->findChild<QAction*>("atIcon_EditWith")->isEnabled());
    }

    void editWithListsTheRegisteredProgramsAndTheSavedEditor() {
        TConfig config(Path("list.ini").toStdString());
        config.SetString("Shell", "EditWith", "\"/opt/Gimp/gimp\" \"%1\"");
        TIconShellEdit shell(config);
        test::ScriptedDialogs dialogs;
        TfrmShellEdit dialog(nullptr, shell, dialogs, false);
        QCOMPARE(dialog.windowTitle(), QString("Edit with"));
        auto* list = dialog.findChild<QListWidget*>("listbShell");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QString("MyPaint"));
        QCOMPARE(list->item(1)->text(), QString("Icon Drawer"));
        QCOMPARE(list->item(2)->text(), QString("gimp"));
        QCOMPARE(list->currentRow(), 2); // the saved editor
        QVERIFY(!list->item(0)->icon().isNull());
        QVERIFY(dialog.findChild<QCheckBox*>("ckAlways")->isVisibleTo(&dialog));
        QVERIFY(!dialog.findChild<QCheckBox*>("ckAlways")->isChecked());

        // "Other...": a file that cannot be run is refused; a program is added once, quoted.
        WriteText(Path("notes.txt"), "text");
        dialogs.ProgramAnswers = {Path("notes.txt")};
        dialog.btnOtherClick();
        QCOMPARE(list->count(), 3);
        QCOMPARE(dialogs.Messages.size(), 1);
        const QString tool = Path("IcoTool.sh");
        WriteText(tool, "#!/bin/sh\n", true);
        for (int i = 0; i < 2; ++i) {
            dialogs.ProgramAnswers = {tool};
            dialog.btnOtherClick();
        }
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->currentRow(), 3);
        QCOMPARE(list->item(3)->text(), QString("IcoTool"));

        // OK without "Always use": the command for this edit only.
        list->setCurrentRow(1);
        dialog.findChild<QPushButton*>("btnOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Command(), std::string("\"/usr/bin/drawer\" \"%1\""));
        QCOMPARE(shell.EditorCommand, std::string("\"/opt/Gimp/gimp\" \"%1\""));
    }

    void alwaysUseMakesTheChoiceTheEditorForTheNextStart() {
        {
            auto w = Open("always.ini");
            test::ScriptedDialogs dialogs;
            TfrmShellEdit dialog(nullptr, w->Main->ShellEdit(), dialogs, false);
            dialog.findChild<QListWidget*>("listbShell")->setCurrentRow(1);
            dialog.findChild<QCheckBox*>("ckAlways")->setChecked(true);
            dialog.atOKExecute();
            QCOMPARE(w->Main->ShellEdit().EditorCaption, std::string("Icon Drawer"));
            w->Dialogs.Confirms = {TConfirmResult::No}; // the untitled library is not saved
            QVERIFY(w->Main->close());
        } // the settings are written as the program ends
        auto again = Open("always.ini");
        QCOMPARE(again->Main->findChild<QAction*>("atIcon_UserShell")->text(),
                 QString("Edit with Icon Drawer"));
        QCOMPARE(again->Main->ShellEdit().EditorCommand, std::string("\"/usr/bin/drawer\" \"%1\""));
        // Chosen for good (from Options): "Always use" is ticked and hidden.
        test::ScriptedDialogs dialogs;
        TfrmShellEdit forGood(nullptr, again->Main->ShellEdit(), dialogs, true);
        QVERIFY(forGood.findChild<QCheckBox*>("ckAlways")->isChecked());
        QVERIFY(!forGood.findChild<QCheckBox*>("ckAlways")->isVisibleTo(&forGood));
    }

    void roundTripTakesTheEditedPagesAndKeepsTheName() {
        EnvVar tmp("TMPDIR", QDir(Path("trip")).absolutePath().toUtf8());
        QDir().mkpath(Path("trip"));
        auto w = Open();
        w->Main->EditIconWith("\"" + Editor().toStdString() + "\" \"%1\"");
        QVERIFY2(w->Dialogs.Messages.isEmpty(), qPrintable(w->Dialogs.Messages.join('\n')));
        const QString folder = Path("trip/vellorin-%1").arg(::geteuid());
        QCOMPARE(EditorArguments(), (QStringList{"1", folder + "/Globe.ico"}));
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther;
        QVERIFY(!(QFileInfo(folder).permissions() & others)); // a folder of our own
        TQvIcon& icon = w->Icon();
        QCOMPARE(icon.PageCount(), 3);
        QVERIFY(std::ranges::equal(icon.Page(2), Page(48, 48)));
        QCOMPARE(icon.Name(), std::string("Globe"));
        QVERIFY(w->Main->Document().Modified());
        QCOMPARE(w->Dialogs.WaitNotices.last(),
                 QString("You had chosen %1 to edit icon \"Globe\", Vellorin will wait until you end %1")
                     .arg(Editor()));

        // The file of the first trip is still there: the next one gets a name of its own.
        w->Main->EditIconWith("\"" + Editor().toStdString() + "\"");
        QCOMPARE(EditorArguments(), (QStringList{"1", folder + "/Globe_1.ico"}));
        QCOMPARE(w->Dialogs.WaitNotices.last(), QString("You had chosen editor.sh to edit icon \"Globe\", "
                                                        "Vellorin will wait until you end editor.sh"));
    }

    // A file name made to break out of a shell command line reaches the editor whole, and
    // nothing in it runs.
    void hostileFileNameIsOneArgument() {
        const QString hostile = Path("x\"; touch \"$PWNED_MARK\"; \"");
        QDir().mkpath(hostile);
        EnvVar tmp("TMPDIR", hostile.toUtf8());
        EnvVar mark("PWNED_MARK", Path("pwned").toUtf8());
        auto w = Open();
        w->Main->EditIconWith("\"" + Editor().toStdString() + "\" \"%1\"");
        QCOMPARE(EditorArguments(),
                 (QStringList{"1", hostile + QString("/vellorin-%1/Globe.ico").arg(::geteuid())}));
        QVERIFY(!QFileInfo::exists(Path("pwned")));
        QCOMPARE(w->Icon().PageCount(), 3);
    }

    void abortReturnsAndLeavesTheIconAsItWas() {
        EnvVar tmp("TMPDIR", QDir(Path("abort")).absolutePath().toUtf8());
        QDir().mkpath(Path("abort"));
        // An editor that stays open until the test lets it go, then changes the file.
        const QString script = Path("slow.sh");
        WriteText(script,
                  "#!/bin/sh\nexec >/dev/null 2>&1\nn=0\nwhile [ ! -e '" + Path("release") +
                      "' ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done\ncp '" + Path("edited.ico") +
                      "' \"$1\"\ntouch '" + Path("slow-done") + "'\n",
                  true);
        auto w = Open();
        const std::vector<std::uint8_t> before(w->Icon().Page(0).begin(), w->Icon().Page(0).end());
        w->Dialogs.AbortWaitAfterMs = 100;
        w->Main->EditIconWith("\"" + script.toStdString() + "\" \"%1\"");
        // The wait ended while the editor still runs; nothing was read back.
        QVERIFY(!QFileInfo::exists(Path("slow-done")));
        QCOMPARE(w->Icon().PageCount(), 2);
        QVERIFY(std::ranges::equal(w->Icon().Page(0), before));
        QVERIFY(!w->Main->Document().Modified());
        QVERIFY(w->Dialogs.Messages.isEmpty());
        WriteText(Path("release"), "");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(Path("slow-done")), 10000);
        QCOMPARE(w->Icon().PageCount(), 2); // later changes in the editor are not read back
    }

    void anEditorThatCannotStartIsReported() {
        EnvVar tmp("TMPDIR", QDir(Path("fail")).absolutePath().toUtf8());
        QDir().mkpath(Path("fail"));
        auto w = Open();
        w->Main->EditIconWith("\"/no/such/IconEditor\" \"%1\"");
        QCOMPARE(w->Dialogs.Messages, QStringList{"Create process [IconEditor] failed"});
        QCOMPARE(w->Icon().PageCount(), 2);
        QVERIFY(!w->Main->Document().Modified());
    }

    void editWithRunsTheChosenProgram() {
        EnvVar tmp("TMPDIR", QDir(Path("with")).absolutePath().toUtf8());
        QDir().mkpath(Path("with"));
        auto w = Open();
        w->Dialogs.EditorAnswers = {"\"" + Editor().toStdString() + "\" \"%1\""};
        w->Main->findChild<QAction*>("atIcon_EditWith")->trigger();
        QCOMPARE(w->Dialogs.Shown, QStringList{"ChooseEditor once"});
        QCOMPARE(w->Icon().PageCount(), 3);
        // Cancelled: nothing is started.
        QFile::remove(Path("args.txt"));
        w->Main->findChild<QAction*>("atIcon_EditWith")->trigger();
        QVERIFY(!QFileInfo::exists(Path("args.txt")));
    }
};

QTEST_MAIN(TestShellEdit)
#include "test_shell_edit.moc"
