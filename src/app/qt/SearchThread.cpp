// The extraction dialog's worker thread and its hand-over queue.
#include "app/qt/SearchThread.h"

#include <algorithm>
#include <iterator>

namespace vellorin {

TSearchThread::TSearchThread(TIconIO& io, std::string folder, bool recursive)
    : io_(io), fileList_(false), folder_(std::move(folder)), recursive_(recursive) {}

TSearchThread::TSearchThread(TIconIO& io, std::vector<std::string> files)
    : io_(io), fileList_(true), files_(std::move(files)) {}

TSearchThread::~TSearchThread() {
    // Setting cancel_ before wait() makes the job stop at its next Cancelled() check, so the
    // destructor does not block until a whole folder is searched, and found_ and handOver_ are
    // destroyed only after the thread has ended.
    cancel_ = true;
    wait();
}

void TSearchThread::run() {
    TSearchCounts counts;
    if (fileList_)
        RunFileListJob(io_, found_, files_, *this, counts);
    else
        RunFolderJob(io_, found_, folder_, recursive_, *this, counts);
    // The final counts go in under the lock because TakeProgress may read status_ on the GUI
    // thread at the same moment; no Progress signal is emitted for them.
    std::lock_guard lock(mutex_);
    status_.Counts = counts;
}

void TSearchThread::FileStep(const std::string& path, const TSearchCounts& counts) {
    bool signal = false;
    {
        std::lock_guard lock(mutex_);
        status_.Path = path;
        signal = NoteProgress(counts);
    }
    if (signal) emit Progress();
}

void TSearchThread::IconsFound(const TQvIconList& target, const TSearchCounts& counts) {
    // The job adds to found_ only: move its icons out, last first (cheap), then put them in order.
    std::vector<std::unique_ptr<TQvIcon>> batch;
    batch.reserve(static_cast<std::size_t>(target.Count()));
    // Extracting from the end shifts no other entries: with icons A, B, C the batch is C, B, A,
    // and the reverse restores A, B, C.
    while (found_.Count() > 0)
        batch.push_back(found_.Extract(found_.Count() - 1));
    std::reverse(batch.begin(), batch.end());
    bool signal = false;
    {
        std::lock_guard lock(mutex_);
        std::move(batch.begin(), batch.end(), std::back_inserter(handOver_));
        signal = NoteProgress(counts);
    }
    if (signal) emit Progress();
}

bool TSearchThread::NoteProgress(const TSearchCounts& counts) {
    status_.Counts = counts;
    // Only the first report after a TakeProgress asks for a signal; later reports only update
    // status_ and ride on the signal already queued, which is why TakeProgress clears signalled_.
    if (signalled_) return false;
    signalled_ = true;
    return true;
}

TSearchThread::TStatus TSearchThread::TakeProgress(TQvIconList& target) {
    std::vector<std::unique_ptr<TQvIcon>> batch;
    TStatus status;
    {
        std::lock_guard lock(mutex_);
        batch.swap(handOver_);
        status = status_;
        signalled_ = false;
    }
    for (auto& icon : batch)
        target.Add(std::move(icon));
    return status;
}

} // namespace vellorin
