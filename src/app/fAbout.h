// The About box: the program's name and version and an OK button.
#pragma once

#include <QDialog>

namespace Ui {
class TfrmAbout;
}

namespace vellorin {

class TfrmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

  private:
    Ui::TfrmAbout* ui;
};

} // namespace vellorin
