// TSearchThread: runs the extraction dialog's folder job or file-list job on a thread of its own,
// into a list of its own. The icons it finds wait in a hand-over queue until the GUI thread takes
// them, in the order found; a queued signal says that there is something to take. Only one such
// signal is on its way at a time, so a fast job never floods the GUI thread's event queue.
#pragma once

#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "icon/uIconList.h"
#include "io/uSearchJob.h"

namespace vellorin {

class TIconIO;

class TSearchThread : public QThread, private TSearchProgress {
    Q_OBJECT
  public:
    // What the job last reported: the status line of the file it is at and the counts.
    struct TStatus {
        std::string Path;
        TSearchCounts Counts;
    };

    // A folder job. `io` is used by the thread alone until it has finished.
    TSearchThread(TIconIO& io, std::string folder, bool recursive);
    // A file-list job.
    TSearchThread(TIconIO& io, std::vector<std::string> files);
    // Stops the job at its next entry and waits for the thread.
    ~TSearchThread() override;

    // Asks the job to stop at its next entry or file; callable from any thread.
    void RequestCancel() { cancel_ = true; }
    // Appends the icons found since the last call to `target`, in the order found, and gives what
    // the job last reported; from then on a new Progress signal may come.
    TStatus TakeProgress(TQvIconList& target);

  signals:
    // There are icons or a new status to take (queued to the receiver's thread).
    void Progress();

  protected:
    void run() override;

  private:
    void FileStep(const std::string& path, const TSearchCounts& counts) override;
    bool Cancelled() override { return cancel_; }
    void IconsFound(const TQvIconList& target, const TSearchCounts& counts) override;
    // Under the lock: records the counts and tells whether a Progress signal must go.
    bool NoteProgress(const TSearchCounts& counts);

    TIconIO& io_;
    const bool fileList_;
    const std::string folder_;
    const bool recursive_ = false;
    const std::vector<std::string> files_;
    std::atomic<bool> cancel_{false};
    TQvIconList found_; // the job's own list; the worker's alone

    std::mutex mutex_; // guards what follows
    std::vector<std::unique_ptr<TQvIcon>> handOver_;
    TStatus status_;
    bool signalled_ = false; // a Progress signal is on its way and its receiver has not taken yet
};

} // namespace vellorin
