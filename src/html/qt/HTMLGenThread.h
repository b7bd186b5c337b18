// THTMLGenThread: runs one THTMLGenerator on a thread of its own and hands each progress step to
// the GUI thread with a blocking call, so the receiver sees the state the worker is in. Steps
// that follow each other closely are coalesced; the first and the last are always handed over.
#pragma once

#include <QThread>
#include <atomic>
#include <functional>

#include "html/uHTMLGenThread.h"

namespace vellorin {

class THTMLGenThread : public QThread, private THTMLGenProgress {
    Q_OBJECT
  public:
    using TUpdate = std::function<void(const THTMLGenStatus&)>;
    // `onUpdate` runs in `receiver`'s thread (the GUI thread) while the worker waits. The source
    // must not change until the thread has finished. Created suspended: start() runs it.
    THTMLGenThread(const TIconViewList& source, THTMLGenInputs inputs, QObject* receiver, TUpdate onUpdate);
    ~THTMLGenThread() override;

    // Asks the run to stop at its next icon or page; it then deletes what it wrote.
    void RequestCancel() { cancel_ = true; }
    // Valid once the thread has finished.
    bool Succeeded() const { return succeeded_; }
    bool Cancelled() const { return generator_.Cancelled(); }
    const THTMLGenerator& Generator() const { return generator_; }

  protected:
    void run() override;

  private:
    void UpdateProgress(const THTMLGenStatus& status) override;
    bool CancelRequested() override { return cancel_; }

    THTMLGenerator generator_;
    QObject* receiver_;
    TUpdate onUpdate_;
    std::atomic<bool> cancel_{false};
    bool succeeded_ = false;
    qint64 lastHandedOver_ = -1; // ms on the worker's clock
};

} // namespace vellorin
