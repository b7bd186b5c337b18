// TfrmSearch ("Extract icons"): runs a folder job or a file-list job once, showing the path,
// the counts and a preview of the last icon found, with Cancel/Close.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "app/uSearchJob.h"

namespace Ui { class TfrmSearch; }

namespace vellorin {

class TIconIO;
class TQvIconList;

class TfrmSearch : public QDialog, private TSearchProgress {
    Q_OBJECT
public:
    TfrmSearch(QWidget* parent, TIconIO& io, TQvIconList& target);
    ~TfrmSearch() override;

    void SetFolderJob(const QString& folder, bool recursive);
    void SetFileListJob(const std::vector<std::string>& files);

    const TSearchCounts& Counts() const { return counts_; }
    bool Busy() const { return busy_; }
    // Runs the job now (normally it starts when the dialog is first shown).
    void Start();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FileStep(const std::string& path, const TSearchCounts& counts) override;
    bool Cancelled() override;
    void IconsFound(const TQvIconList& target, const TSearchCounts& counts) override;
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
    bool started_ = false, busy_ = false, cancel_ = false;
    TSearchCounts counts_;
};

} // namespace vellorin
