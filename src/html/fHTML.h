// TfrmHTML ("HTML Generator"): collects what to publish and how, checks it, runs the generator
// under its progress dialog and opens the first page in the browser when asked. Its choices and
// the output folder history live in the settings' "HTMLGen" section.
#pragma once

#include <QDialog>

#include "html/uHTMLGenThread.h"

namespace Ui {
class TfrmHTML;
}

namespace vellorin {

class TConfig;
class TDialogs;
class TIconViewList;

class TfrmHTML : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kFolderHistory = 10;

    // `libraryPath` is the open library's path, or "Untitled".
    TfrmHTML(QWidget* parent, TConfig& config, TDialogs& dialogs, TIconViewList& source,
             const QString& libraryPath);
    ~TfrmHTML() override;

    // The inputs of a run as the fields stand (format, folder and title trimmed).
    THTMLGenInputs Inputs() const;
    // "&OK": checks the inputs (a message and false when one is wrong), then runs the generator.
    bool Generate();
    // "&Browse...": the folder chooser; a new folder goes to the top of the history.
    void Browse();
    // Whether the last run finished.
    bool RunFinished() const { return runFinished_; }

  protected:
    void done(int result) override;

  private:
    void LoadSettings();
    void StoreSettings();
    void FillFormats();
    void FillRange();
    void UpdateOK();

    Ui::TfrmHTML* ui;
    TConfig& config_;
    TDialogs& dialogs_;
    TIconViewList& source_;
    QString libraryPath_;
    QString format_; // the chosen format's extension, as the settings hold it until one is chosen
    bool runFinished_ = false;
};

} // namespace vellorin
