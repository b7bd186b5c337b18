/*
 * The "Edit with" dialog lists the programs the desktop associates with ".ico" files, then the
 * saved editor if it is not already listed, plus any program added with "Other...". `items_` and
 * the rows of `listbShell` are kept in step: `AddProgram` appends to both, so a row number is also
 * an index into `items_`. OK runs through the `atOK_` action, whose enabled state follows whether
 * a row is selected. On OK the selected command goes into `command_`, and also into `shell_` when
 * "Always use" is ticked.
 */
#include "app/fShellEdit.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>

#include "app/qt/Dialogs.h"
#include "app/qt/FixedDialog.h"
#include "ui_fShellEdit.h"

namespace vellorin {

namespace {

// An absolute path is loaded as an icon file, any other non-empty name is looked up in the icon
// theme, and then the generic executable icon and the style's file icon serve as fallbacks in
// turn.
QIcon ProgramIcon(const std::string& icon, const QStyle* style) {
    const QString name = QString::fromStdString(icon);
    QIcon result;
    if (name.startsWith('/'))
        result = QIcon(name);
    else if (!name.isEmpty())
        result = QIcon::fromTheme(name);
    if (result.isNull()) result = QIcon::fromTheme("application-x-executable");
    if (result.isNull()) result = style->standardIcon(QStyle::SP_FileIcon);
    return result;
}

} // namespace

TfrmShellEdit::TfrmShellEdit(QWidget* parent, TIconShellEdit& shell, TDialogs& dialogs, bool forGood)
    : QDialog(parent), ui(new Ui::TfrmShellEdit), shell_(shell), dialogs_(dialogs) {
    ui->setupUi(this);
    atOK_ = new QAction(tr("&OK"), this);
    atOK_->setObjectName("atOK");
    connect(atOK_, &QAction::triggered, this, &TfrmShellEdit::atOKExecute);
    // The button mirrors the action's enabled state, so `UpdateActions` only has to change the
    // action.
    connect(atOK_, &QAction::changed, this, [this] { ui->btnOK->setEnabled(atOK_->isEnabled()); });
    connect(ui->btnOK, &QPushButton::clicked, atOK_, &QAction::trigger);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnOther, &QPushButton::clicked, this, &TfrmShellEdit::btnOtherClick);
    // A double click on a row triggers OK just as the button does.
    connect(ui->listbShell, &QListWidget::itemDoubleClicked, atOK_, &QAction::trigger);
    connect(ui->listbShell, &QListWidget::currentRowChanged, this, &TfrmShellEdit::UpdateActions);
    // With `forGood` the box is ticked and hidden, so OK always stores the choice.
    ui->ckAlways->setChecked(forGood);
    ui->ckAlways->setVisible(!forGood);

    TFileAssign ico("ico");
    // When the association cannot be read, its open command is cleared, so nothing left over from
    // the failed read is offered.
    if (!ico.Read()) ico.OpenCommand.clear();
    for (const auto& item : EditorCandidates(ico, &apps_))
        AddProgram(item.Command, item.Caption);
    int current = FindEditorItem(items_, shell_.EditorCommand);
    // A saved editor with an empty command is not added (-1), so no row is selected and OK stays
    // disabled.
    if (current < 0) current = AddProgram(shell_.EditorCommand, "");
    SelectItem(current);
    // Called explicitly because `currentRowChanged` does not fire when no row was selected.
    UpdateActions();
    FixDialogBorder(*this);
}

TfrmShellEdit::~TfrmShellEdit() {
    delete ui;
}

int TfrmShellEdit::AddProgram(const std::string& command, const std::string& caption) {
    // A program without a command cannot be started: it is not offered.
    if (QString::fromStdString(command).trimmed().isEmpty()) return -1;
    items_.push_back(MakeEditorItem(command, caption, &apps_));
    const TIconShellEditItem& item = items_.back();
    ui->listbShell->addItem(
        new QListWidgetItem(ProgramIcon(item.Icon, style()), QString::fromStdString(item.Caption)));
    // The new row's index equals its position in `items_`, since both were appended together.
    return static_cast<int>(items_.size()) - 1;
}

void TfrmShellEdit::SelectItem(int index) {
    if (index >= 0) ui->listbShell->setCurrentRow(index);
}

void TfrmShellEdit::UpdateActions() {
    atOK_->setEnabled(ui->listbShell->currentRow() >= 0);
}

void TfrmShellEdit::btnOtherClick() {
    const QString file = dialogs_.ChooseProgram();
    if (file.isEmpty()) return;
    const QFileInfo info(file);
    // Only an existing executable file is accepted; directories and non-executable files get a
    // message instead.
    if (!info.isFile() || !info.isExecutable()) {
        dialogs_.ShowMessage(tr("%1 is not a program.").arg(file));
        return;
    }
    const std::string path = file.toStdString();
    const std::string command = CommandForProgramFile(path);
    // The list is searched by the raw path and then by the derived command, so a program already
    // listed is selected instead of added twice.
    int index = FindEditorItem(items_, path);
    if (index < 0) index = FindEditorItem(items_, command);
    if (index < 0) index = AddProgram(command, info.completeBaseName().toStdString());
    SelectItem(index);
}

void TfrmShellEdit::atOKExecute() {
    const int row = ui->listbShell->currentRow();
    // Guards against no selection or a row without a matching item.
    if (row < 0 || row >= static_cast<int>(items_.size())) return;
    const TIconShellEditItem& item = items_[static_cast<std::size_t>(row)];
    command_ = item.Command;
    if (ui->ckAlways->isChecked()) {
        shell_.EditorCommand = item.Command;
        shell_.EditorCaption = item.Caption;
    }
    accept();
}

bool ChooseEditorForGood(QWidget* parent, TIconShellEdit& shell, TDialogs& dialogs) {
    TfrmShellEdit dialog(parent, shell, dialogs, true);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<std::string> ChooseProgramOnce(QWidget* parent, TIconShellEdit& shell, TDialogs& dialogs) {
    TfrmShellEdit dialog(parent, shell, dialogs, false);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Command();
}

} // namespace vellorin
