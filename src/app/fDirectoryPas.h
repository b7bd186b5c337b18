// TfrmDirectory ("Open Directory"): picks a folder from the file system's folder tree, with an
// optional "Include sub-directories" box.
#pragma once

#include <QDialog>

class QFileSystemModel;

namespace Ui {
class TfrmDirectory;
}

namespace vellorin {

class TfrmDirectory : public QDialog {
    Q_OBJECT
  public:
    // withSubFolders shows the "Include sub-directories" box, unticked; without it the tree
    // takes the box's height. An existing startFolder opens the tree there and is chosen.
    TfrmDirectory(QWidget* parent, bool withSubFolders, const QString& startFolder);
    ~TfrmDirectory() override;

    QString Directory() const { return directory_; }
    bool IncludeSubFolders() const;
    // Chooses a folder as a click in the tree does.
    void SelectDirectory(const QString& path);

  private:
    void UpdateOK();

    Ui::TfrmDirectory* ui;
    QFileSystemModel* model_;
    QString directory_;
};

} // namespace vellorin
