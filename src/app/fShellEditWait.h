// TfrmShellEditWait ("Wait for"): starts the external editor and waits for it to end, checking
// every half second from the event loop so the program keeps painting, with a blinking notice
// and "Abort", which stops the waiting (the editor keeps running).
#pragma once

#include <QDialog>
#include <QTimer>

#include "app/uShellEdit.h"
#include "platform/ChildProcess.h"

namespace Ui {
class TfrmShellEditWait;
}

namespace vellorin {

class TDialogs;

class TfrmShellEditWait : public QDialog {
    Q_OBJECT
  public:
    // The editor starts once the dialog is shown. A start failure is told through `dialogs`.
    TfrmShellEditWait(QWidget* parent, TEditorLaunch launch, const QString& iconName, TDialogs& dialogs);
    ~TfrmShellEditWait() override;

    static constexpr int kStepMs = 500;

    bool AbortRequested() const { return abort_; }

  public slots:
    // "Abort" and the Escape key: the dialog closes at the end of the current step.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    // The close box does not end the waiting: the dialog closes when the editor ends.
    void closeEvent(QCloseEvent* event) override;

  private:
    void StartEditor();
    void Step();

    Ui::TfrmShellEditWait* ui;
    TEditorLaunch launch_;
    QString iconName_;
    TDialogs& dialogs_;
    TChildProcess editor_;
    QTimer steps_;
    bool started_ = false, abort_ = false, red_ = false;
};

} // namespace vellorin
