// TfrmOptions ("Options"): the external editor, what a double click on an icon does, whether
// Vellorin opens icon library files, whether pictures and exports keep full transparency, and the
// export options of the JPEG, PNM and TIFF formats.
#pragma once

#include <QDialog>

namespace Ui {
class TfrmOptions;
}

namespace vellorin {

class TConfig;
class TDialogs;
class TIconIO;
class TIconShellEdit;

class TfrmOptions : public QDialog {
    Q_OBJECT
  public:
    TfrmOptions(QWidget* parent, TConfig& config, TIconShellEdit& shell, TIconIO& io, TDialogs& dialogs);
    ~TfrmOptions() override;

    // The double-click value the dialog holds (stored on OK).
    int DoubleClickValue() const { return doubleClick_; }
    // Refills the double-click choices and selects the one of the held value.
    void FillChoices();

    void sbtnBrowClick();
    void btnOKClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowExporterOptions(const char* ext);

    Ui::TfrmOptions* ui;
    TConfig& config_;
    TIconShellEdit& shell_;
    TIconIO& io_;
    TDialogs& dialogs_;
    int doubleClick_ = 1;
};

// Shows the Options dialog modally; true when closed with OK.
bool ShowOptions(QWidget* parent, TConfig& config, TIconShellEdit& shell, TIconIO& io, TDialogs& dialogs);

} // namespace vellorin
