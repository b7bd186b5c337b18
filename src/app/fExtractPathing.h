// TfrmSearch ("Extract icons"): runs a folder job or a file-list job once on a worker thread,
// showing the path, the counts and a preview of the last icon found, with Cancel/Close. The icons
// reach the target list in batches while the job runs.
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "io/uSearchJob.h"

namespace Ui {
class TfrmSearch;
}

namespace vellorin {

class TIconIO;
class TQvIconList;
class TSearchThread;

class TfrmSearch : public QDialog {
    Q_OBJECT
  public:
    TfrmSearch(QWidget* parent, TIconIO& io, TQvIconList& target);
    // A job still running is stopped and waited for; the icons it found so far reach the target.
    ~TfrmSearch() override;

    void SetFolderJob(const QString& folder, bool recursive);
    void SetFileListJob(const std::vector<std::string>& files);

    const TSearchCounts& Counts() const { return counts_; }
    bool Busy() const { return busy_; }
    // Starts the job now (normally it starts when the dialog is first shown); Busy() until it ends.
    void Start();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    // Takes the worker's icons and status and shows them.
    void TakeProgress();
    void JobFinished();
    void ShowCounts(const TSearchCounts& counts);
    void UpdateButton();
    void CancelOrClose();

    Ui::TfrmSearch* ui;
    TIconIO& io_;
    TQvIconList& target_;
    int mode_ = 0; // 0 folder job, 1 file-list job
    QString folder_;
    bool recursive_ = false;
    std::vector<std::string> files_;
    bool started_ = false, busy_ = false, closeWhenDone_ = false;
    TSearchCounts counts_;
    std::unique_ptr<TSearchThread> worker_;
    // Shows the worker's progress at most this often, whatever the pace of its signals.
    QTimer refresh_;
};

} // namespace vellorin
