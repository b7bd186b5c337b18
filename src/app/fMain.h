// TfrmMain: the main window. It owns the open icon library (the document), the icon view and its
// adapter, carries the menus, tool bar, format box and status bar, and runs the file, icon,
// tool, view and help commands.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "app/uShellEdit.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"
#include "io/uPlugInImp.h"
#include "view/uIconView2.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace vellorin {

class TConfig;
class TDialogs;
class TZaRedirListView2;

class TfrmMain : public QMainWindow {
    Q_OBJECT
  public:
    // `dialogs` null shows real dialogs; tests hand in a scripted set.
    TfrmMain(TConfig& config, TDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Opens a file as the library, replacing the contents; an empty name asks for a file.
    bool OpenLibrary(const QString& fileName);
    // Saves the library, asking first when `ask` is set; true means the caller may go on.
    bool SaveLibrary(bool ask);
    bool NeedsSaving() const;
    void RefreshView(bool rebuildFormats, bool scrollTop);
    void RebuildFormats();
    void LoadSettings();
    void StoreSettings();
    void RegisterIclAssociation();
    // Start-up step for the command line: "-left" and the files to open, in order.
    void ProcessCommandLine(const QStringList& arguments);
    QString BuildOpenFilter() const;
    void AddFilesToLibrary(const QStringList& files);
    // What the idle update does: action states, shortcuts, caption and status panels.
    void UpdateActions();
    // Puts the selection's description into the status bar and updates the commands.
    void SelectionChanged();
    // Panel 0's text for the current selection (empty when nothing is selected).
    QString SelectionStatusText() const;

    // Dragging icons out: names in the temporary folder, the icons written there, clean-up.
    void GenerateTempFiles(QStringList& files) const;
    void CopyTempFiles(const QStringList& files) const;
    static void DeleteTempFiles(const QStringList& files);
    // Files dropped on the view: files imported as the Files command does, folders searched with
    // their sub-folders; what fails is told on standard error only.
    void AddDroppedFiles(const QStringList& dropped);

    TQvIconList& Document() { return document_; }
    TIconViewList& Adapter() { return adapter_; }
    TZaRedirListView2& View() { return *view_; }
    TIconIO& IconIO() { return io_; }
    TIconShellEdit& ShellEdit() { return *shellEdit_; }
    QMenu* PopupMenu() const { return pmIcon_; }

    // The whole external edit of the first selected icon with `command`: the icon written to a
    // temporary file, the editor waited for, its first icon read back under the icon's name.
    void EditIconWith(const std::string& command);
    // The view's double click: icon properties, or the editor when DoubleClickAction is 0.
    void ViewDblClick();
    // Sets up the popup menu for a right click at `pos` in the view: the entries for an icon or
    // for empty space, the default entry, the selection. True when the click is on an icon.
    bool PreparePopupMenu(Qt::MouseButton button, QPoint pos);
    const QString& LibraryFileName() const { return libraryFileName_; }
    const QStringList& RecentFiles() const { return recentFiles_; }
    int DoubleClickAction() const { return doubleClickAction_; }

  public slots:
    void atFile_NewExecute();
    void atFile_OpenExecute();
    void atFile_SaveExecute();
    void atFile_SaveasExecute();
    void atFile_NewWindowExecute();
    void atFile_RecentExecute(int tag);
    void atIcon_DeleteExecute();
    void atIcon_UndeleteExecute();
    void atIcon_SelectAllExecute();
    void atIcon_InvertSelectExecute();
    void atIcon_RenameExecute();
    void atTool_SaveExecute(int tag);
    void atTool_FilesExecute();
    void atTool_ImagesExecute();
    void atTool_SearchExecute();
    void atTool_CleanExecute();
    void atTool_CameraExecute();
    void atTool_HTMLGenExecute();
    void atView_ModeExecute(int mode);
    void atView_SpeciesExecute();
    void atView_SortExecute(int kind);
    void atView_BackColorExecute();
    void atHelp_HelpExecute();
    void atHelp_CheckNewExecute();
    void atHelp_SendEmailExecute();
    void atHelp_AboutExecute();
    void atIcon_UserShellExecute();
    void atIcon_EditWithExecute();
    void atIcon_DeleteFormatExecute();
    void atIcon_PropertiesExecute();
    void atFile_PropertiesExecute();
    void atFile_OptionsExecute();
    // Tools > "Capture icon from screen...": the screen-capture importer's picture as a new icon.
    void atTool_CaptureExecute();
    // Closing the format box: Specific mode with the chosen format.
    void ApplyFormatBox();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QAction* MakeAction(const char* name, const QString& caption, const QString& hint,
                        const QKeySequence& shortcut = {});
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ConnectView();
    void AddRecent(const QString& fileName);
    void ShowPopupMenu(Qt::MouseButton button, QPoint pos);
    QString NamePrefix() const;
    void CreateDialogActions();
    void CreateCaptureAction();
    void ConnectDragAndDrop();
    void CreatePopupMenu();
    void UpdateDialogActions();
    // The first selected item the view can place (it lies in the rows shown), or -1.
    int FirstVisibleSelected() const;
    void ShowIconPropertiesOfSelection(int tab);
    void atTool_CameraUpdate();
    void atTool_HTMLGenUpdate();

    TConfig& config_;
    std::unique_ptr<TDialogs> ownDialogs_;
    TDialogs* dialogs_;
    TIconIO io_;
    TQvIconList document_;
    TIconViewList adapter_;
    TZaRedirListView2* view_ = nullptr;
    QString libraryFileName_;
    QStringList recentFiles_;
    int doubleClickAction_ = 1;
    QTimer idleTimer_;

    QComboBox* combFormats_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* panels_[3] = {};
    QMenu* pmIcon_ = nullptr;
    QAction* recentActions_[4] = {};
    QAction* saveActions_[4] = {};
    QAction* modeActions_[4] = {}; // by view mode: Desktop, Windows, Raw, Specific
    std::unique_ptr<TIconShellEdit> shellEdit_;
    std::unique_ptr<TExportOptionsUI> exportOptionsUI_;
    struct TPopupEntry {
        QAction* Proxy;
        QAction* Target; // null for a separator
        int Tag;         // 1 shown on an icon, 0 and 2 elsewhere
    };
    std::vector<TPopupEntry> popupEntries_;
    bool dblClickOnIcon_ = false;
    std::unique_ptr<TScreenCaptureSource> captureSource_;
};

} // namespace vellorin
