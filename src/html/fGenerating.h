// TfrmGenerating ("HTML Generating"): owns one run of the HTML generator on its worker thread,
// shows each step in its label and meter, and ends with it: it closes by itself after a finished
// or cancelled run and stays open with the message after a failed one.
#pragma once

#include <QDialog>
#include <memory>

#include "html/uHTMLGenThread.h"

namespace Ui {
class TfrmGenerating;
}

namespace vellorin {

class THTMLGenThread;

class TfrmGenerating : public QDialog {
    Q_OBJECT
  public:
    // The worker is created suspended; showing the dialog starts it.
    TfrmGenerating(QWidget* parent, const TIconViewList& source, THTMLGenInputs inputs);
    ~TfrmGenerating() override;

    bool Finished() const { return finished_; }
    const QString& FirstPage() const { return firstPage_; }
    // True while the worker thread runs.
    bool Running() const;
    // Starts the worker (again showing the dialog does not restart it).
    void Start();
    // The button: stops a running worker and waits for it (showing its last steps), then closes.
    void CancelOrClose();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void UpdateProgress(const THTMLGenStatus& status);
    void WorkerEnded();
    void StopWorker();

    Ui::TfrmGenerating* ui;
    std::unique_ptr<THTMLGenThread> worker_;
    bool started_ = false;
    bool closing_ = false;
    bool finished_ = false;
    QString firstPage_;
};

} // namespace vellorin
