/*
 * A folder picker: a tree over the file system showing only folders and drives, a label with the
 * chosen path, an optional subfolder box, and OK enabled only for a non-blank path. Each change of
 * the tree's current item goes through SelectDirectory, which stores and shows the path and calls
 * UpdateOK. The constructor opens the tree at the start folder or the home folder, but it counts
 * only a caller-given existing folder as chosen.
 */
#include "app/fDirectoryPas.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>

#include "ui_fDirectoryPas.h"

namespace vellorin {

TfrmDirectory::TfrmDirectory(QWidget* parent, bool withSubFolders, const QString& startFolder)
    : QDialog(parent), ui(new Ui::TfrmDirectory), model_(new QFileSystemModel(this)) {
    ui->setupUi(this);
    // Only folders and drives are listed; "." and ".." are left out.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    ui->shtreevDirectory->setModel(model_);
    // Only the name column stays visible.
    for (int column = 1; column < model_->columnCount(); ++column)
        ui->shtreevDirectory->hideColumn(column);
    ui->ckSub->setVisible(withSubFolders);
    ui->ckSub->setChecked(false);
    connect(ui->shtreevDirectory->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) SelectDirectory(model_->filePath(current));
            });
    connect(ui->btnOK, &QPushButton::clicked, this, [this] {
        // Checked again here, so a blank path never closes the dialog as accepted.
        if (!directory_.trimmed().isEmpty()) accept();
    });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    QString start = startFolder.isEmpty() ? QDir::homePath() : startFolder;
    QModelIndex at = model_->index(start);
    if (at.isValid()) {
        // This fires currentChanged, which already stores the folder as chosen; that is why
        // directory_ is cleared just after.
        ui->shtreevDirectory->setCurrentIndex(at);
        ui->shtreevDirectory->scrollTo(at);
    }
    // Only a start folder the caller gave counts as chosen; the home folder is just where the tree opens.
    directory_.clear();
    ui->lbDirectory->setText(tr("Please select directory."));
    // A start folder that does not exist stays unchosen, with the "Please select directory." text
    // shown.
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) SelectDirectory(startFolder);
    UpdateOK();
}

TfrmDirectory::~TfrmDirectory() {
    delete ui;
}

bool TfrmDirectory::IncludeSubFolders() const {
    // False whenever the box is hidden, whatever its check state.
    return !ui->ckSub->isHidden() && ui->ckSub->isChecked();
}

void TfrmDirectory::SelectDirectory(const QString& path) {
    directory_ = path;
    ui->lbDirectory->setText(path);
    UpdateOK();
}

void TfrmDirectory::UpdateOK() {
    ui->btnOK->setEnabled(!directory_.trimmed().isEmpty());
}

} // namespace vellorin
