// TfrmShellEdit ("Edit with"): chooses the program an icon is edited with, from the programs the
// desktop registers for icon files, the saved editor and any program file picked with "Other...".
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "app/uShellEdit.h"

class QAction;

namespace Ui {
class TfrmShellEdit;
}

namespace vellorin {

class TDialogs;

class TfrmShellEdit : public QDialog {
    Q_OBJECT
  public:
    // `forGood` ticks and hides "Always use this program": OK then makes the choice the editor.
    TfrmShellEdit(QWidget* parent, TIconShellEdit& shell, TDialogs& dialogs, bool forGood);
    ~TfrmShellEdit() override;

    // Adds a program to the list with its icon; its position, or -1 when nothing was added.
    int AddProgram(const std::string& command, const std::string& caption);
    // The chosen command once the dialog closed with OK.
    const std::string& Command() const { return command_; }
    const std::vector<TIconShellEditItem>& Items() const { return items_; }

    void btnOtherClick();
    void atOKExecute();

  private:
    void SelectItem(int index);
    void UpdateActions();

    Ui::TfrmShellEdit* ui;
    TIconShellEdit& shell_;
    TDialogs& dialogs_;
    TDesktopAppIndex apps_;
    std::vector<TIconShellEditItem> items_;
    std::string command_;
    QAction* atOK_ = nullptr;
};

// The Options dialog's "Select...": the choice becomes the editor. True when closed with OK.
bool ChooseEditorForGood(QWidget* parent, TIconShellEdit& shell, TDialogs& dialogs);
// The Edit with command: a program for this one edit (or for good, when the user ticks "Always
// use"). The chosen command, or nothing when cancelled.
std::optional<std::string> ChooseProgramOnce(QWidget* parent, TIconShellEdit& shell, TDialogs& dialogs);

} // namespace vellorin
