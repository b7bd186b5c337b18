// TfrmMain: construction in the start-up order, the actions with their captions, shortcuts and
// hints, menus, tool bar, format box, status bar, idle updates, settings and shut-down.
#include "app/fMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/qt/Dialogs.h"
#include "app/uFileAssign.h"
#include "icon/uNameText.h"
#include "settings/uConf.h"
#include "view/qt/ImageListView2.h"

namespace vellorin {

namespace {

// The window's first size, before centring below and before a "-left" argument in
// ProcessCommandLine can reshape it.
constexpr int kStartWidth = 694;
constexpr int kStartHeight = 486;
// Fixed pixel width given to the tool bar's format box in CreateToolBar.
constexpr int kFormatBoxWidth = 144;
// Panel 0's resting text. It is set when the status bar is built, and each idle update puts it
// back whenever the panel has gone blank. It is passed through tr() where it is used.
const char* const kHelpPrompt = "For Help, press F1";

// The name part of a path: "C:/icons/set.icl" gives "set.icl". Used for the window caption and the
// recent-file entries, which show names while their status tips keep full paths.
QString FilePart(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

// The steps run in a fixed order. The adapter is bound to the document before the view takes it as
// its source. Every action exists before the menus and tool bar look them up by object name. The
// view exists before LoadSettings refreshes it. The idle machinery starts last, once every widget
// UpdateActions touches is built.
TfrmMain::TfrmMain(TConfig& config, TDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), config_(config), dialogs_(dialogs) {
    setObjectName("frmMain");
    // A null dialogs pointer gets a Qt-backed set owned through ownDialogs_, so dialogs_ is never
    // null after this.
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<QtDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }
    setWindowTitle("Vellorin 4.0");
    resize(kStartWidth, kStartHeight);
    // Centres the window in the primary screen's available area. Without a primary screen it stays
    // where the system puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    io_.Initialize(config_.FileName());
    // The adapter reads its icons from document_, so this binding must come before
    // view_->SetSource below.
    adapter_.SetIconList(&document_);

    auto* paneClient = new QWidget(this);
    paneClient->setObjectName("paneClient");
    auto* layout = new QVBoxLayout(paneClient);
    // No margins, so the view fills the whole client area.
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TZaRedirListView2(paneClient);
    view_->setObjectName("IconView");
    layout->addWidget(view_);
    setCentralWidget(paneClient);
    view_->SetSource(&adapter_);

    // CreateMenus, CreateToolBar and UpdateActions find actions with findChild by object name.
    // CreateActions therefore has to run first; a name looked up before its action exists yields
    // null.
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    ConnectView();

    // Runs after the view exists, because LoadSettings sets the adapter's mode and colour and then
    // refreshes view_.
    LoadSettings();
    if (config_.GetBool("IconShell", "IsRegICL")) RegisterIclAssociation();

    // Idle updates: re-armed by every event that can change state, run once the queue drains.
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(0);
    connect(&idleTimer_, &QTimer::timeout, this, &TfrmMain::UpdateActions);
    // Filtering the whole application lets events aimed at any widget, including open dialogs,
    // re-arm the idle update. The destructor removes the filter so no event reaches a destroyed
    // window.
    qApp->installEventFilter(this);
    // One immediate pass, so the caption, panels and enabled states are right before any event
    // arrives.
    UpdateActions();
}

TfrmMain::~TfrmMain() {
    qApp->removeEventFilter(this);
}

// The object name is how every other method finds the action again. The hint serves as both status
// tip and tool tip, and an empty shortcut leaves the action with none.
QAction* TfrmMain::MakeAction(const char* name, const QString& caption, const QString& hint,
                              const QKeySequence& shortcut) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    addAction(action); // shortcuts work even when the action sits in no visible menu
    return action;
}

void TfrmMain::CreateActions() {
    QStyle* s = style();
    auto* newAction =
        MakeAction("atFile_New", tr("&New"), tr("Create a new icon library"), QKeySequence("Ctrl+N"));
    newAction->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    connect(newAction, &QAction::triggered, this, &TfrmMain::atFile_NewExecute);
    auto* open = MakeAction("atFile_Open", tr("&Open..."), tr("Open a icon library"), QKeySequence("Ctrl+O"));
    open->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    connect(open, &QAction::triggered, this, &TfrmMain::atFile_OpenExecute);
    auto* save =
        MakeAction("atFile_Save", tr("&Save"), tr("Save current icon library"), QKeySequence("Ctrl+S"));
    save->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    connect(save, &QAction::triggered, this, &TfrmMain::atFile_SaveExecute);
    connect(MakeAction("atFile_Saveas", tr("Save &as..."),
                       tr("Save the active icon library with a different name or in a different location")),
            &QAction::triggered, this, &TfrmMain::atFile_SaveasExecute);
    connect(MakeAction("atFile_NewWindow", tr("New &window"), tr("Create a new Vellorin window"),
                       QKeySequence("Alt+N")),
            &QAction::triggered, this, &TfrmMain::atFile_NewWindowExecute);
    MakeAction("atFile_Options", tr("&Options..."), tr("Allows you view and change options"));
    // Four recent-file slots, named atFile_Recent1 to atFile_Recent4. Each slot's tag (0 to 3) is
    // its index in recentFiles_. Captions start empty; UpdateActions fills them in and hides
    // unused slots.
    for (int tag = 0; tag < 4; ++tag) {
        QString name = QString("atFile_Recent%1").arg(tag + 1);
        recentActions_[tag] = MakeAction(name.toLatin1().constData(), QString(), QString());
        connect(recentActions_[tag], &QAction::triggered, this, [this, tag] { atFile_RecentExecute(tag); });
    }
    auto* exit =
        MakeAction("atFile_Exit", tr("E&xit"), tr("Close the open icon library and then close the product"),
                   QKeySequence("Alt+F4"));
    exit->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    // Exit closes the window, so it passes through closeEvent and its save prompt like any other
    // close.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    auto* del = MakeAction("atIcon_Delete", tr("&Delete"), tr("Remove current selected icon(s) from library"),
                           QKeySequence(Qt::Key_Delete));
    del->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    connect(del, &QAction::triggered, this, &TfrmMain::atIcon_DeleteExecute);
    connect(MakeAction("atIcon_Undelete", tr("&Undelete"), tr("Reinsert the icons you delete"),
                       QKeySequence("Ctrl+Z")),
            &QAction::triggered, this, &TfrmMain::atIcon_UndeleteExecute);
    connect(MakeAction("atIcon_SelectAll", tr("&Select all"), tr("selects all items in the window"),
                       QKeySequence("Ctrl+A")),
            &QAction::triggered, this, &TfrmMain::atIcon_SelectAllExecute);
    connect(MakeAction("atIcon_InvertSelect", tr("&Invert select"),
                       tr("Toggles the selected state of all items in the view")),
            &QAction::triggered, this, &TfrmMain::atIcon_InvertSelectExecute);
    connect(MakeAction("atIcon_Rename", tr("&Rename..."), tr("Renames the selected icon"),
                       QKeySequence(Qt::Key_F2)),
            &QAction::triggered, this, &TfrmMain::atIcon_RenameExecute);
    // The three arrays run in parallel by index. Each action hands atTool_SaveExecute the tag i +
    // 1: ICO 1, BMP 2, JPG 3, PNG 4.
    const char* saveNames[] = {"atTool_SaveICO", "atTool_SaveBMP", "atTool_SaveJPG", "atTool_SavePNG"};
    const QString saveCaptions[] = {tr("Save as &ICO..."), tr("Save as &BMP..."), tr("Save as &JPG..."),
                                    tr("Save as &PNG...")};
    const QString saveHints[] = {
        tr("Save current selected icons to  ICO files"), tr("Save current selected icons to BMP files"),
        tr("Save current selected icons to JPG files"), tr("Save current selected icons to PNG files")};
    for (int i = 0; i < 4; ++i) {
        saveActions_[i] = MakeAction(saveNames[i], saveCaptions[i], saveHints[i]);
        const int tag = i + 1;
        connect(saveActions_[i], &QAction::triggered, this, [this, tag] { atTool_SaveExecute(tag); });
    }

    connect(MakeAction("atTool_Files", tr("Extract icons from &files..."),
                       tr("Extract icons from ICO, CUR, ICL, EXE, DLL, CPL, OCX files and add them into "
                          "current library"),
                       QKeySequence(Qt::Key_F6)),
            &QAction::triggered, this, &TfrmMain::atTool_FilesExecute);
    connect(MakeAction("atTool_Images", tr("Create icon from &images..."),
                       tr("Create icons from image files in 24 formats and add them into current library"),
                       QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfrmMain::atTool_ImagesExecute);
    auto* search =
        MakeAction("atTool_Search", tr("&Search icons..."),
                   tr("Search icons in folder and add them into current library"), QKeySequence("Ctrl+F"));
    search->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(search, &QAction::triggered, this, &TfrmMain::atTool_SearchExecute);
    connect(MakeAction("atTool_Clean", tr("&Eliminate duplicate icons"),
                       tr("Eliminate duplicate icons from current library"), QKeySequence("Ctrl+L")),
            &QAction::triggered, this, &TfrmMain::atTool_CleanExecute);
    connect(MakeAction("atTool_Camera", tr("&Camera"), tr("Capture currently icon view to a bitmap..."),
                       QKeySequence("Shift+Ctrl+C")),
            &QAction::triggered, this, &TfrmMain::atTool_CameraExecute);
    connect(MakeAction("atTool_HTMLGen", tr("&HTML Generator"),
                       tr("Generate html file for currently selected icons"), QKeySequence("Shift+Ctrl+H")),
            &QAction::triggered, this, &TfrmMain::atTool_HTMLGenExecute);

    // The group makes the four mode actions mutually exclusive. modeActions_ is indexed by view
    // mode value, so the checks UpdateActions sets from GetViewMode land on the right action.
    auto* modes = new QActionGroup(this);
    modeActions_[vmDesktop] =
        MakeAction("atView_Desktop", tr("&Desktop mode (Large)"), tr("Displays a large icon"));
    modeActions_[vmWindows] = MakeAction("atView_Windows", tr("&Windows mode (Large && Small)"),
                                         tr("Displays both large and small icons"));
    modeActions_[vmRaw] =
        MakeAction("atView_All", tr("&Raw mode"), tr("Displays all image formats included in each icon"));
    modeActions_[vmSpecific] =
        MakeAction("atView_Species", tr("&Specific mode"), tr("Displays specific image"));
    // Short labels indexed by mode in the same order as modeActions_; they are what the tool bar
    // shows beside or instead of an icon.
    const QString shortNames[4] = {tr("Desktop"), tr("Windows"), tr("Raw"), tr("Specific")};
    for (int mode = 0; mode < 4; ++mode) {
        modeActions_[mode]->setIconText(shortNames[mode]);
        modeActions_[mode]->setCheckable(true);
        modes->addAction(modeActions_[mode]);
        // Specific mode goes to its own slot. The other three pass their index to
        // atView_ModeExecute.
        if (mode == vmSpecific)
            connect(modeActions_[mode], &QAction::triggered, this, &TfrmMain::atView_SpeciesExecute);
        else
            connect(modeActions_[mode], &QAction::triggered, this,
                    [this, mode] { atView_ModeExecute(mode); });
    }
    // Each sort entry passes its own key to the one sort slot.
    connect(MakeAction("atView_SortName", tr("&Name"), tr("Sorts items by name")), &QAction::triggered, this,
            [this] { atView_SortExecute(skName); });
    connect(MakeAction("atView_SortImageCount", tr("Image Count"), tr("Sorts items by images count")),
            &QAction::triggered, this, [this] { atView_SortExecute(skImageCount); });
    connect(MakeAction("atView_SortFormat", tr("Icon Format"), tr("Sorts items by specific image format")),
            &QAction::triggered, this, [this] { atView_SortExecute(skFormat); });
    connect(
        MakeAction("atView_BackColor", tr("Change &background color..."), tr("Change background color...")),
        &QAction::triggered, this, &TfrmMain::atView_BackColorExecute);

    auto* help = MakeAction("atHelp_Help", tr("&Help"), tr("Displays the Help Topics dialog box"),
                            QKeySequence(Qt::Key_F1));
    help->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    connect(help, &QAction::triggered, this, &TfrmMain::atHelp_HelpExecute);
    connect(
        MakeAction("atHelp_CheckNew", tr("Check for a &new version..."), tr("Check for the newest version")),
        &QAction::triggered, this, &TfrmMain::atHelp_CheckNewExecute);
    connect(MakeAction("atHelp_SendEmail", tr("Send &E-mail to author..."), tr("Send an email to author")),
            &QAction::triggered, this, &TfrmMain::atHelp_SendEmailExecute);
    connect(MakeAction("atHelp_About", tr("&About..."),
                       tr("Displays program information, version number and copyright")),
            &QAction::triggered, this, &TfrmMain::atHelp_AboutExecute);
    CreateDialogActions();
    CreateCaptureAction();
}

void TfrmMain::CreateMenus() {
    // Looks up an action by object name among the window's children; every name used here must
    // already have been created.
    auto a = [this](const char* name) { return findChild<QAction*>(name); };
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu(tr("&File"));
    file->addActions({a("atFile_New"), a("atFile_Open")});
    file->addSeparator();
    file->addActions({a("atFile_Save"), a("atFile_Saveas")});
    file->addSeparator();
    file->addAction(a("atFile_NewWindow"));
    file->addSeparator();
    file->addAction(a("atFile_Options"));
    file->addSeparator();
    // All four recent slots always sit in the menu; UpdateActions hides the empty ones.
    for (QAction* recent : recentActions_)
        file->addAction(recent);
    file->addSeparator();
    file->addAction(a("atFile_Exit"));

    QMenu* icon = bar->addMenu(tr("&Icon"));
    QMenu* shell = icon->addMenu(tr("Shell"));
    shell->addAction(a("atIcon_UserShell"));
    shell->addSeparator();
    shell->addAction(a("atIcon_EditWith"));
    icon->addSeparator();
    icon->addActions({a("atIcon_Delete"), a("atIcon_Undelete"), a("atIcon_DeleteFormat")});
    icon->addSeparator();
    icon->addActions({a("atIcon_SelectAll"), a("atIcon_InvertSelect")});
    icon->addSeparator();
    icon->addAction(a("atIcon_Rename"));
    icon->addSeparator();
    for (QAction* save : saveActions_)
        icon->addAction(save);
    icon->addSeparator();
    icon->addAction(a("atIcon_Properties"));

    QMenu* tools = bar->addMenu(tr("&Tools"));
    tools->addActions({a("atTool_Files"), a("atTool_Images"), a("atTool_Capture")});
    tools->addSeparator();
    tools->addAction(a("atTool_Search"));
    tools->addSeparator();
    tools->addAction(a("atTool_Clean"));
    tools->addSeparator();
    tools->addActions({a("atTool_Camera"), a("atTool_HTMLGen")});

    QMenu* view = bar->addMenu(tr("&View"));
    // Same order as on the tool bar.
    view->addActions(
        {modeActions_[vmSpecific], modeActions_[vmRaw], modeActions_[vmDesktop], modeActions_[vmWindows]});
    view->addSeparator();
    QMenu* sort = view->addMenu(tr("Arrange Icons By"));
    sort->addActions({a("atView_SortName"), a("atView_SortImageCount"), a("atView_SortFormat")});
    view->addSeparator();
    view->addAction(a("atView_BackColor"));

    QMenu* help = bar->addMenu(tr("&Help"));
    help->addAction(a("atHelp_Help"));
    help->addSeparator();
    help->addActions({a("atHelp_CheckNew"), a("atHelp_SendEmail")});
    help->addSeparator();
    help->addAction(a("atHelp_About"));

    CreatePopupMenu();
}

void TfrmMain::CreateToolBar() {
    auto a = [this](const char* name) { return findChild<QAction*>(name); };
    toolBar_ = addToolBar(tr("Tool bar"));
    toolBar_->setObjectName("ToolBar1");
    toolBar_->setMovable(false);
    // This style applies while the actions are being added; the style is replaced at the end.
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->addActions({a("atFile_New"), a("atFile_Open"), a("atFile_Save")});
    toolBar_->addSeparator();
    combFormats_ = new QComboBox(toolBar_);
    combFormats_->setObjectName("combFormats");
    combFormats_->setFixedWidth(kFormatBoxWidth);
    combFormats_->setEditable(false);
    // activated fires only on a user's choice, not when code changes the current index, so
    // refilling the box does not switch the view.
    connect(combFormats_, &QComboBox::activated, this, &TfrmMain::ApplyFormatBox);
    toolBar_->addWidget(combFormats_);
    toolBar_->addActions(
        {modeActions_[vmSpecific], modeActions_[vmRaw], modeActions_[vmDesktop], modeActions_[vmWindows]});
    toolBar_->addSeparator();
    toolBar_->addActions({a("atTool_Files"), a("atTool_Images"), a("atTool_Search")});
    toolBar_->addSeparator();
    toolBar_->addAction(a("atIcon_UserShell"));
    // The shell action's tool button gets an object name of its own so it can be found as a
    // widget.
    toolBar_->widgetForAction(a("atIcon_UserShell"))->setObjectName("tbtnEdit");
    toolBar_->addAction(a("atTool_Clean"));
    toolBar_->addSeparator();
    toolBar_->addAction(a("atFile_Exit"));
    // Text beside the icon only where there is an icon; the rest show their text alone.
    toolBar_->setToolButtonStyle(Qt::ToolButtonFollowStyle);
}

void TfrmMain::CreateStatusBar() {
    statusBar()->setObjectName("StatusBar1");
    // Minimum widths for panels 0, 1 and 2.
    const int widths[3] = {50, 70, 80};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(statusBar());
        panels_[i]->setObjectName(QString("StatusBar1_Panel%1").arg(i));
        panels_[i]->setMinimumWidth(widths[i]);
        // Panels 1 and 2 hold the icon count and "Modified". As permanent widgets they sit at the
        // right and are not hidden by temporary status messages such as action status tips.
        if (i > 0) panels_[i]->setAlignment(Qt::AlignCenter);
        // Panel 0 takes the room the other two leave.
        if (i == 0)
            statusBar()->addWidget(panels_[i], 1);
        else
            statusBar()->addPermanentWidget(panels_[i]);
    }
    panels_[0]->setText(tr(kHelpPrompt));
}

void TfrmMain::ConnectView() {
    // A selection change and a caption change both rewrite panel 0 and re-run the command updates.
    connect(view_, &TZaRedirListView2::OnSelectedChange, this, [this] { SelectionChanged(); });
    ConnectDragAndDrop();
    // Every mouse press on the view reaches ShowPopupMenu with its button and position. The
    // sending view and the modifiers are dropped.
    connect(view_, &TZaRedirListView2::OnMouseDown, this,
            [this](TZaRedirListView2*, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
                ShowPopupMenu(button, pos);
            });
    connect(view_, &TZaRedirListView2::OnCaptionChanged, this, [this] { SelectionChanged(); });
    view_->setFocus();
}

// Only events that can change state re-arm the single-shot, zero-interval timer. A burst of them
// therefore costs one UpdateActions, after the queue drains. The filter never consumes an event;
// it returns the base class's answer.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::WindowActivate:
    case QEvent::FocusIn:
        if (!idleTimer_.isActive()) idleTimer_.start();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Rebuilds every state from adapter_, document_, the view and recentFiles_ on each pass and keeps
// nothing between passes, so calling it extra times is harmless.
void TfrmMain::UpdateActions() {
    auto a = [this](const char* name) { return findChild<QAction*>(name); };
    const int selected = adapter_.GetSelectedCount();
    const int items = adapter_.GetCount();
    // While the rename editor is open the Delete key belongs to it.
    a("atIcon_Delete")->setShortcut(view_->IsEditing() ? QKeySequence() : QKeySequence(Qt::Key_Delete));
    // Blank for an empty library; 12 icons show "12 icons".
    panels_[1]->setText(document_.Count() > 0 ? tr("%1 icons").arg(document_.Count()) : QString());
    panels_[2]->setText(NeedsSaving() ? tr("Modified") : QString());
    // A blank or whitespace-only file name shows "Untitled" in the caption.
    const QString file =
        libraryFileName_.trimmed().isEmpty() ? QString("Untitled") : FilePart(libraryFileName_);
    setWindowTitle("Vellorin 4.0 -- " + file);
    // The format box only applies in Specific mode.
    combFormats_->setEnabled(adapter_.GetViewMode() == vmSpecific);
    // Restores the prompt after SelectionStatusText has blanked panel 0, for example when the
    // selection is cleared.
    if (panels_[0]->text().trimmed().isEmpty()) panels_[0]->setText(tr(kHelpPrompt));

    a("atFile_Save")->setEnabled(NeedsSaving());
    for (int tag = 0; tag < 4; ++tag) {
        // recentFiles_ may hold fewer than four names. With two, entries &1 and &2 show and the
        // other two are hidden. The "&1" prefix makes Alt+1 pick the first entry.
        bool visible = tag < recentFiles_.size() && !recentFiles_[tag].trimmed().isEmpty();
        recentActions_[tag]->setVisible(visible);
        if (visible) {
            recentActions_[tag]->setText(QString("&%1 %2").arg(tag + 1).arg(FilePart(recentFiles_[tag])));
            recentActions_[tag]->setStatusTip(tr("Open icon library - %1").arg(recentFiles_[tag]));
        }
    }
    a("atIcon_Delete")->setEnabled(selected > 0);
    a("atIcon_Undelete")->setEnabled(adapter_.GetDeletedCount() > 0);
    a("atIcon_SelectAll")->setEnabled(items > 0);
    a("atIcon_InvertSelect")->setEnabled(items > 0);
    // Rename needs exactly one selected item, and that item must be placed in the rows shown.
    a("atIcon_Rename")->setEnabled(selected == 1 && FirstVisibleSelected() >= 0);
    UpdateDialogActions();
    for (QAction* save : saveActions_)
        save->setEnabled(selected > 0);
    // Duplicate removal needs at least two icons.
    a("atTool_Clean")->setEnabled(document_.Count() > 1);
    atTool_CameraUpdate();
    atTool_HTMLGenUpdate();
    const int mode = adapter_.GetViewMode();
    // The checked mode follows the adapter, even when the mode was changed by settings or the
    // format box instead of by the action.
    for (int m = 0; m < 4; ++m)
        modeActions_[m]->setChecked(m == mode);
    // Sorting by format is offered only in Specific mode.
    a("atView_SortFormat")->setEnabled(mode == vmSpecific);
}

// Two or more selected items give a count, and none gives an empty string. For exactly one, it
// scans for the selected item and sums the name's length and every page's size. A name of length 8
// with pages of 766 and 2216 gives 2990, shown with the system locale's grouping, for example
// "2,990".
QString TfrmMain::SelectionStatusText() const {
    const int selected = adapter_.GetSelectedCount();
    if (selected >= 2) return tr("%1 icons selected").arg(selected);
    if (selected == 0) return QString();
    for (int i = 0; i < adapter_.GetCount(); ++i) {
        if (!adapter_.GetSelected(i)) continue;
        const TQvIcon& icon = adapter_.GetIcon(i);
        qlonglong size = static_cast<qlonglong>(icon.Name().size());
        for (int p = 0; p < icon.PageCount(); ++p)
            size += icon.PageSize(static_cast<std::uint16_t>(p));
        return QString("%1   - images(%2) size(%3)")
            .arg(QString::fromStdString(NameToUtf8(icon.Name())))
            .arg(icon.PageCount())
            .arg(QLocale::system().toString(size));
    }
    // Reached only when the adapter reports one selected item but no item says it is selected.
    return QString();
}

void TfrmMain::SelectionChanged() {
    // The text is set before UpdateActions runs, which puts the help prompt back when the text is
    // empty.
    panels_[0]->setText(SelectionStatusText());
    UpdateActions();
}

// Reads keys FileName0 to FileName3 in order. Empty values and case-insensitive repeats are
// skipped, keeping the first occurrence. Stored "A.icl", "a.ICL", "", "b.icl" give the list
// "A.icl", "b.icl".
void TfrmMain::LoadSettings() {
    recentFiles_.clear();
    for (int i = 0; i < 4; ++i) {
        QString s = QString::fromStdString(config_.GetString("Recent", "FileName" + std::to_string(i)));
        bool known = false;
        for (const QString& r : recentFiles_)
            known = known || r.compare(s, Qt::CaseInsensitive) == 0;
        if (!s.isEmpty() && !known) recentFiles_.append(s);
    }
    adapter_.SetViewMode(StoredViewMode(config_.GetInteger("IconView", "ViewMode")), 0, 0, 0);
    // The colour is stored as an integer and cast back; StoreSettings writes it the same way.
    adapter_.SetBackColor(static_cast<TColor>(config_.GetInteger("IconView", "BackColor")));
    // Only the low 8 bits are kept: a stored 0x1FF reads as 255. StoreSettings writes the masked
    // value back.
    doubleClickAction_ = config_.GetInteger("IconShell", "DbClickAction") & 0xFF;
    io_.SetKeepAlpha(config_.GetBool("Import", "KeepAlpha"));
    // Shows the loaded view mode and colour at once.
    view_->Refresh();
}

void TfrmMain::StoreSettings() {
    // All four keys are always written, and missing slots are written empty, so a shorter list
    // clears old entries beyond its end.
    for (int i = 0; i < 4; ++i) {
        QString entry = i < recentFiles_.size() ? recentFiles_[i].trimmed() : QString();
        config_.SetString("Recent", "FileName" + std::to_string(i), entry.toStdString());
    }
    // Only the low 7 bits of the view mode are stored.
    config_.SetInteger("IconView", "ViewMode", adapter_.GetViewMode() & 0x7F);
    config_.SetInteger("IconView", "BackColor", static_cast<std::int32_t>(adapter_.BackColor()));
    config_.SetInteger("IconShell", "DbClickAction", doubleClickAction_);
}

void TfrmMain::RegisterIclAssociation() {
    vellorin::RegisterIclAssociation(nullptr); // a failure is ignored: the program works without it
}

// Arguments are handled in the order given, so a "-left" after a file name reshapes the window
// after that file is opened.
void TfrmMain::ProcessCommandLine(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // The match ignores case. The window takes the right half of the primary screen's
        // available area: a 1920-wide area starting at x 0 gives x 960, width 960, full height.
        if (argument.toUpper() == "-LEFT") {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect g = screen->availableGeometry();
                setGeometry(g.left() + g.width() / 2, g.top(), g.width() / 2, g.height());
            }
        } else {
            // Any other argument is opened as the library. Each open replaces the contents, so
            // with several files the last one stays open.
            OpenLibrary(argument);
        }
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // With unsaved changes, SaveLibrary(true) asks the user first. A false answer keeps the window
    // open, and the settings and shell-edit state are then left unstored.
    if (NeedsSaving() && !SaveLibrary(true)) {
        event->ignore();
        return;
    }
    // Settings and the shell-edit state are stored only once the close is certain to go ahead.
    StoreSettings();
    shellEdit_->Store();
    event->accept();
}

} // namespace vellorin
