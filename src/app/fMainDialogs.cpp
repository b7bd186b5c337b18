// TfrmMain's commands that open a further dialog or hand an icon to the external editor: icon
// and library properties, page deletion, Options, Edit with and the editor command; the view's
// popup menu and double click, which reach them.
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

#include "app/fMain.h"
#include "app/qt/Dialogs.h"
#include "icon/uNameText.h"
#include "io/fPlugInOpt.h"
#include "io/uPlugIn.h"
#include "platform/PrivateTemp.h"
#include "settings/uConf.h"
#include "view/qt/ImageListView2.h"

namespace vellorin {

namespace {

constexpr int kTagSeparator = 0, kTagOnIcon = 1, kTagElsewhere = 2;
constexpr int kPartElsewhere = 2; // HitTest: the cell but neither the image nor the caption

std::string Local(const QString& s) {
    return s.toLocal8Bit().toStdString();
}
QString FromLocal(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}
// A name shown in a menu caption keeps its ampersands.
QString MenuText(const std::string& s) {
    return QString::fromStdString(s).replace('&', "&&");
}

// Notes whether a double click on the view hits an icon, before the view handles it.
class TDoubleClickSpot : public QObject {
  public:
    TDoubleClickSpot(TZaRedirListView2& view, bool& onIcon) : QObject(&view), view_(view), onIcon_(onIcon) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            int part = kPartElsewhere;
            onIcon_ = view_.HitTest(pos.x(), pos.y(), part) >= 0 && part != kPartElsewhere;
        }
        return false;
    }

  private:
    TZaRedirListView2& view_;
    bool& onIcon_;
};

} // namespace

void TfrmMain::CreateDialogActions() {
    shellEdit_ = std::make_unique<TIconShellEdit>(config_);
    exportOptionsUI_ = std::make_unique<TPlugInOptionsUI>(this);
    io_.SetExportOptionsUI(exportOptionsUI_.get());

    connect(
        MakeAction("atIcon_UserShell", tr("Edit with ..."), tr("Edit the currently selected icon with ...")),
        &QAction::triggered, this, &TfrmMain::atIcon_UserShellExecute);
    connect(MakeAction("atIcon_EditWith", tr("Edit &with..."), tr("Sets the associated editing application"),
                       QKeySequence("Shift+Alt+E")),
            &QAction::triggered, this, &TfrmMain::atIcon_EditWithExecute);
    connect(MakeAction("atIcon_DeleteFormat", tr("D&elete image page"),
                       tr("Remove a specific image format from an current selected icon")),
            &QAction::triggered, this, &TfrmMain::atIcon_DeleteFormatExecute);
    connect(MakeAction("atIcon_Properties", tr("Icon &properties..."),
                       tr("Allows you to view properties for the selected icon"), QKeySequence("Ctrl+P")),
            &QAction::triggered, this, &TfrmMain::atIcon_PropertiesExecute);
    connect(MakeAction("atFile_Properties", tr("Icon library &properties..."), tr("Icon library properties")),
            &QAction::triggered, this, &TfrmMain::atFile_PropertiesExecute);
    connect(findChild<QAction*>("atFile_Options"), &QAction::triggered, this,
            &TfrmMain::atFile_OptionsExecute);

    connect(view_, &TZaRedirListView2::OnDblClick, this, [this] { ViewDblClick(); });
    view_->installEventFilter(new TDoubleClickSpot(*view_, dblClickOnIcon_));
}

void TfrmMain::CreatePopupMenu() {
    auto a = [this](const char* name) { return findChild<QAction*>(name); };
    pmIcon_ = new QMenu(this);
    pmIcon_->setObjectName("pmIcon");
    // The entries stand in for the actions, so that hiding one here leaves the menus and the
    // tool bar alone; each runs its action.
    auto entry = [this](QAction* target, int tag) {
        QAction* proxy = target ? new QAction(target->text(), pmIcon_) : new QAction(pmIcon_);
        if (target) {
            proxy->setObjectName(QString("pm_") + target->objectName());
            proxy->setIcon(target->icon());
            connect(proxy, &QAction::triggered, target, &QAction::trigger);
        } else {
            proxy->setSeparator(true);
        }
        pmIcon_->addAction(proxy);
        popupEntries_.push_back({proxy, target, tag});
    };
    entry(a("atIcon_UserShell"), kTagOnIcon);
    entry(nullptr, kTagSeparator);
    for (const char* name : {"atIcon_Delete", "atIcon_Undelete", "atIcon_DeleteFormat"})
        entry(a(name), kTagOnIcon);
    entry(nullptr, kTagSeparator);
    entry(a("atIcon_Rename"), kTagOnIcon);
    entry(nullptr, kTagSeparator);
    for (QAction* save : saveActions_)
        entry(save, kTagOnIcon);
    entry(nullptr, kTagSeparator);
    entry(a("atIcon_Properties"), kTagOnIcon);
    entry(nullptr, kTagSeparator);
    entry(a("atView_BackColor"), kTagElsewhere);
    entry(nullptr, kTagSeparator);
    entry(a("atFile_Properties"), kTagElsewhere);
}

void TfrmMain::ShowPopupMenu(Qt::MouseButton button, QPoint pos) {
    if (button != Qt::RightButton) return;
    PreparePopupMenu(button, pos);
    pmIcon_->popup(view_->mapToGlobal(pos));
}

bool TfrmMain::PreparePopupMenu(Qt::MouseButton button, QPoint pos) {
    int part = kPartElsewhere;
    const bool onIcon = view_->HitTest(pos.x(), pos.y(), part) >= 0 && part != kPartElsewhere;
    for (auto& e : popupEntries_)
        e.Proxy->setVisible((e.Tag == kTagOnIcon) == onIcon);
    // No separator first, last or twice in a row.
    QAction* pending = nullptr;
    bool anyShown = false;
    for (auto& e : popupEntries_) {
        if (!e.Proxy->isVisible()) continue;
        if (e.Proxy->isSeparator()) {
            e.Proxy->setVisible(false);
            if (anyShown) pending = e.Proxy;
        } else {
            if (pending) pending->setVisible(true);
            pending = nullptr;
            anyShown = true;
        }
    }
    QAction* byDefault = nullptr;
    for (auto& e : popupEntries_) {
        if (!e.Proxy->isVisible() || !e.Target) continue;
        const QString name = e.Target->objectName();
        if ((name == "atIcon_Properties" && doubleClickAction_ == 1) ||
            (name == "atIcon_UserShell" && doubleClickAction_ == 0))
            byDefault = e.Proxy;
    }
    pmIcon_->setDefaultAction(byDefault);
    // A right click selects the icon under it first, as a left click would.
    if (adapter_.GetSelectedCount() <= 1) view_->MouseUp(button, Qt::NoModifier, pos);
    UpdateActions();
    for (auto& e : popupEntries_)
        if (e.Target) {
            e.Proxy->setText(e.Target->text());
            e.Proxy->setEnabled(e.Target->isEnabled());
        }
    return onIcon;
}

void TfrmMain::ViewDblClick() {
    // A double click counts on an icon: the first press prepared a drag of the selection, or the
    // click is on an icon the first click has just selected.
    const bool onIcon = view_->PrepareDrag() || dblClickOnIcon_;
    dblClickOnIcon_ = false;
    if (!onIcon) return;
    if (doubleClickAction_ != 0)
        atIcon_PropertiesExecute();
    else
        EditIconWith(shellEdit_->EditorCommand);
}

int TfrmMain::FirstVisibleSelected() const {
    for (int i = 0; i < adapter_.GetCount(); ++i) {
        int x = 0, y = 0;
        if (adapter_.GetSelected(i) && view_->GetItemPos(i, x, y)) return i;
    }
    return -1;
}

void TfrmMain::UpdateDialogActions() {
    auto a = [this](const char* name) { return findChild<QAction*>(name); };
    const int selected = adapter_.GetSelectedCount();
    const bool hasEditor = !QString::fromStdString(shellEdit_->EditorCommand).trimmed().isEmpty();
    const QString editor = hasEditor ? MenuText(shellEdit_->EditorCaption) : QString("...");
    QAction* userShell = a("atIcon_UserShell");
    userShell->setText(tr("Edit with %1").arg(editor));
    userShell->setStatusTip(tr("Edit the currently selected icon with %1").arg(editor));
    userShell->setToolTip(userShell->statusTip());
    userShell->setEnabled(selected == 1 && hasEditor);
    a("atIcon_EditWith")->setEnabled(selected == 1);
    const bool oneVisible = selected == 1 && FirstVisibleSelected() >= 0;
    a("atIcon_DeleteFormat")->setEnabled(oneVisible);
    a("atIcon_Properties")->setEnabled(oneVisible);
}

void TfrmMain::ShowIconPropertiesOfSelection(int tab) {
    if (adapter_.GetSelectedCount() != 1) return;
    const int item = FirstVisibleSelected();
    if (item < 0) return;
    dialogs_->IconProperties(adapter_.GetIcon(item), tab, io_);
    RefreshView(true, false);
    SelectionChanged();
}

void TfrmMain::atIcon_PropertiesExecute() {
    ShowIconPropertiesOfSelection(0);
}

void TfrmMain::atIcon_DeleteFormatExecute() {
    ShowIconPropertiesOfSelection(1);
}

void TfrmMain::atFile_PropertiesExecute() {
    dialogs_->LibraryProperties(document_, libraryFileName_);
}

void TfrmMain::atFile_OptionsExecute() {
    dialogs_->Options(config_, *shellEdit_, io_);
    doubleClickAction_ = config_.GetInteger("IconShell", "DbClickAction") & 0xFF;
    io_.SetKeepAlpha(config_.GetBool("Import", "KeepAlpha"));
    if (config_.GetBool("IconShell", "IsRegICL")) RegisterIclAssociation();
    UpdateActions();
}

void TfrmMain::atIcon_UserShellExecute() {
    if (QString::fromStdString(shellEdit_->EditorCommand).trimmed().isEmpty()) return;
    if (adapter_.GetSelectedCount() == 1) EditIconWith(shellEdit_->EditorCommand);
}

void TfrmMain::atIcon_EditWithExecute() {
    if (adapter_.GetSelectedCount() != 1) return;
    if (auto command = dialogs_->ChooseEditor(*shellEdit_, false)) EditIconWith(*command);
    UpdateActions();
}

void TfrmMain::EditIconWith(const std::string& command) {
    int item = -1;
    for (int i = 0; i < adapter_.GetCount() && item < 0; ++i)
        if (adapter_.GetSelected(i)) item = i;
    if (item < 0) return;
    TQvIcon& icon = adapter_.GetIcon(item);
    const std::string keptName = icon.Name();

    // The file goes into a folder of our own: in a shared /tmp another user could put a link
    // under the predictable name and have the icon written wherever it points.
    std::string error;
    const std::string folder = PrivateTempFolder(error);
    if (folder.empty()) {
        dialogs_->ShowMessage(FromLocal(error));
        return;
    }
    const std::string tempFile = MakeExportFileName(icon, folder, Local(NamePrefix()), "ico", 0, -1);
    // An editor may also create the file itself, so the trip goes on when writing fails.
    WriteNewFile(tempFile, icon.IconFileImage(), error);

    if (!dialogs_->WaitForEditor(BuildEditorLaunch(command, tempFile),
                                 QString::fromStdString(NameToUtf8(keptName))))
        return;
    TQvIconList edited;
    int count = 0;
    if (!io_.ImportFile(edited, tempFile, count)) {
        dialogs_->ShowMessage(FromLocal(io_.LastError));
        return;
    }
    if (edited.Count() == 0) return;
    icon.Assign(edited.Items(0));
    icon.SetName(keptName);
    RefreshView(true, false);
    SelectionChanged();
}

} // namespace vellorin
