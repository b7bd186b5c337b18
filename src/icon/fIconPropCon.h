// TfrmIconPropContainer ("Icon Properties"): the dialog frame around TfrmIconProp, with its OK
// button; and ShowIconProperties, which shows it for one icon.
#pragma once

#include <QDialog>

namespace Ui {
class TfrmIconPropContainer;
}

namespace vellorin {

class TDialogs;
class TIconIO;
class TQvIcon;
class TfrmIconProp;

class TfrmIconPropContainer : public QDialog {
    Q_OBJECT
  public:
    TfrmIconPropContainer(QWidget* parent, TIconIO& io, TDialogs& dialogs);
    ~TfrmIconPropContainer() override;

    TfrmIconProp& Content() const { return *content_; }

  public slots:
    // Escape closes the dialog with OK, as the OK button does.
    void reject() override;

  private:
    Ui::TfrmIconPropContainer* ui;
    TfrmIconProp* content_ = nullptr;
};

// Shows `icon` modally on its General (0) or Formats (1) tab.
void ShowIconProperties(QWidget* parent, TQvIcon& icon, int tab, TIconIO& io, TDialogs& dialogs);

} // namespace vellorin
