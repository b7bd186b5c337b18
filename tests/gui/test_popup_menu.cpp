// The view's popup menu and double click off-screen, and the update rules of the dialog commands:
// entries on an icon and on empty space, the default entry, the right click's selection, the
// commands the entries and the double click reach.
#include <QAction>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fMain.h"
#include "gui/ScriptedDialogs.h"
#include "icon/PageBuilder.h"
#include "settings/uConf.h"
#include "view/qt/ImageListView2.h"

using namespace vellorin;

namespace {

constexpr int kOnImage = 0, kElsewhere = 2;

// A point of the view where HitTest finds `index` (-1: no item) and `part`.
QPoint PointOf(TZaRedirListView2& view, int index, int part) {
    for (int y = 0; y < view.height(); y += 2)
        for (int x = 0; x < view.width(); x += 2) {
            int p = kElsewhere;
            const int hit = view.HitTest(x, y, p);
            if (hit == index && (index < 0 || p == part)) return {x, y};
        }
    qFatal("no such point in the view");
}

QStringList Shown(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        if (a->isVisible()) out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

} // namespace

class TestPopupMenu : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TClassesRoot> root_ = MakeMemoryClassesRoot(); // no ".ico" programs

    struct Window {
        std::unique_ptr<TConfig> Config;
        test::ScriptedDialogs Dialogs;
        std::unique_ptr<TfrmMain> Main;
        TZaRedirListView2& View() { return Main->View(); }
        QAction* Action(const char* name) { return Main->findChild<QAction*>(name); }
        QMenu& Menu() { return *Main->PopupMenu(); }
        // As the window system delivers a double click: press, release, then the second press
        // as a double-click event.
        void DoubleClick(QPoint at) {
            QTest::mouseClick(&View(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(&View(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(&View(), Qt::LeftButton, {}, at);
        }
        void RightClick(QPoint at) {
            QTest::mousePress(&View(), Qt::RightButton, {}, at);
            Menu().hide();
        }
    };
    std::unique_ptr<Window> Open(int icons, int doubleClickAction) {
        auto w = std::make_unique<Window>();
        w->Config = std::make_unique<TConfig>(dir_.filePath("settings.ini").toStdString());
        w->Config->SetInteger("IconShell", "DbClickAction", doubleClickAction);
        w->Main = std::make_unique<TfrmMain>(*w->Config, &w->Dialogs);
        for (int i = 0; i < icons; ++i) {
            TQvIcon& icon = w->Main->Document().Add();
            icon.AddPage(test::MakePage({.Width = 32, .Height = 32, .Bits = 8}));
            icon.SetName("Icon" + std::to_string(i));
        }
        w->Main->Document().SetModified(false);
        if (icons > 0) w->Main->Adapter().AddItems(0, icons - 1);
        w->Main->show();
        if (!QTest::qWaitForWindowExposed(w->Main.get())) qFatal("window not shown");
        w->Main->RefreshView(true, true);
        return w;
    }

  private slots:
    void initTestCase() { SetClassesRoot(root_.get()); }
    void cleanupTestCase() { SetClassesRoot(nullptr); }

    void onAnIconOnlyTheIconEntriesShow() {
        auto w = Open(3, 1);
        w->RightClick(PointOf(w->View(), 1, kOnImage));
        QCOMPARE(Shown(w->Menu()),
                 (QStringList{"Edit with ...", "&Delete", "&Undelete", "D&elete image page", "&Rename...",
                              "Save as &ICO...", "Save as &BMP...", "Save as &JPG...", "Save as &PNG...",
                              "Icon &properties..."}));
        // The right click selected the icon under it, and the entries follow the new selection.
        QCOMPARE(w->Main->Adapter().GetSelectedCount(), 1);
        QVERIFY(w->Main->Adapter().GetSelected(1));
        QCOMPARE(w->Menu().defaultAction()->text(), QString("Icon &properties..."));
        QVERIFY(w->Menu().defaultAction()->isEnabled());
        // Hiding entries in the popup leaves the main menu and the tool bar alone.
        w->RightClick(PointOf(w->View(), -1, kElsewhere));
        QVERIFY(w->Action("atIcon_Delete")->isVisible());
        QVERIFY(w->Action("atIcon_Properties")->isVisible());
    }

    void onEmptySpaceOnlyTheLibraryEntriesShow() {
        auto w = Open(2, 1);
        w->RightClick(PointOf(w->View(), -1, kElsewhere));
        QCOMPARE(Shown(w->Menu()),
                 (QStringList{"Change &background color...", "-", "Icon library &properties..."}));
        QCOMPARE(w->Menu().defaultAction(), nullptr);
        // The entry runs its command.
        for (QAction* a : w->Menu().actions())
            if (a->text() == "Icon library &properties...") a->trigger();
        QCOMPARE(w->Dialogs.Shown, QStringList{"LibraryProperties "});
    }

    void theDefaultEntryFollowsTheDoubleClickAction() {
        auto w = Open(2, 0);
        w->RightClick(PointOf(w->View(), 0, kOnImage));
        QCOMPARE(w->Menu().defaultAction()->text(), QString("Edit with ..."));
        QVERIFY(!w->Menu().defaultAction()->isEnabled()); // no editor chosen
    }

    void aRightClickKeepsASelectionOfSeveral() {
        auto w = Open(3, 1);
        w->Main->Adapter().SetSelected(0, true);
        w->Main->Adapter().SetSelected(2, true);
        w->RightClick(PointOf(w->View(), 1, kOnImage));
        QVERIFY(w->Main->Adapter().GetSelected(0) && w->Main->Adapter().GetSelected(2));
        QVERIFY(!w->Main->Adapter().GetSelected(1));
        QVERIFY(!w->Action("atIcon_Properties")->isEnabled());
        QVERIFY(!w->Action("atIcon_EditWith")->isEnabled());
    }

    void doubleClickOpensThePropertiesOfTheIcon() {
        auto w = Open(3, 1);
        w->DoubleClick(PointOf(w->View(), 2, kOnImage));
        QCOMPARE(w->Dialogs.Shown, QStringList{"IconProperties 0"});
        w->DoubleClick(PointOf(w->View(), -1, kElsewhere));
        QCOMPARE(w->Dialogs.Shown.size(), 1);
    }

    void doubleClickWithoutAnEditorReportsTheFailedStart() {
        // The icon is still written for the editor: into our folder, not the machine's.
        const auto restore = qScopeGuard([old = qgetenv("TMPDIR")] { qputenv("TMPDIR", old); });
        qputenv("TMPDIR", dir_.path().toUtf8());
        auto w = Open(1, 0);
        w->DoubleClick(PointOf(w->View(), 0, kOnImage));
        QCOMPARE(w->Dialogs.Messages, QStringList{"Create process [] failed"});
        QCOMPARE(w->Main->Document().Items(0).PageCount(), 1);
    }

    void propertyCommandsNeedTheSelectedIconInView() {
        auto w = Open(300, 1);
        w->Main->Adapter().SetSelected(299, true);
        w->Main->UpdateActions();
        QVERIFY(!w->Action("atIcon_Properties")->isEnabled());
        QVERIFY(!w->Action("atIcon_DeleteFormat")->isEnabled());
        QVERIFY(w->Action("atIcon_EditWith")->isEnabled());
        QVERIFY(w->Action("atFile_Properties")->isEnabled());
        w->Action("atIcon_Properties")->trigger();
        QVERIFY(w->Dialogs.Shown.isEmpty());
        w->View().Scroll(scBottom);
        w->Main->UpdateActions();
        QVERIFY(w->Action("atIcon_DeleteFormat")->isEnabled());
        // Delete image page opens the properties of that icon on the Formats tab.
        TQvIcon* shown = nullptr;
        w->Dialogs.OnIconProperties = [&shown](TQvIcon& icon, int) {
            shown = &icon;
            icon.DeletePage(0);
        };
        w->Action("atIcon_DeleteFormat")->trigger();
        QCOMPARE(w->Dialogs.Shown, QStringList{"IconProperties 1"});
        QCOMPARE(shown, &w->Main->Adapter().GetIcon(299));
        QVERIFY(w->Main->Document().Modified());
    }
};

QTEST_MAIN(TestPopupMenu)
#include "test_popup_menu.moc"
