// TfrmLibProp ("File Properties"): a read-only summary of the open library: its file name and
// folder, the numbers of icons and images, the distinct image formats and the total size.
#pragma once

#include <QDialog>

class QLabel;

namespace Ui {
class TfrmLibProp;
}

namespace vellorin {

class TQvIconList;

class TfrmLibProp : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLibProp(QWidget* parent = nullptr);
    ~TfrmLibProp() override;

    // Fills every control from the library saved as `fileName` (empty for an untitled library).
    void Fill(const TQvIconList& list, const QString& fileName);
    // The format label with tag 1 .. 16 (left column 1 to 8, right column 9 to 16).
    QLabel* FormatLabel(int tag) const;

  private:
    Ui::TfrmLibProp* ui;
};

// Shows the library's properties modally.
void ShowLibraryProperties(QWidget* parent, const TQvIconList& list, const QString& fileName);

} // namespace vellorin
