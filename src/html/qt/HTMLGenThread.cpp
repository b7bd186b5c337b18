#include "html/qt/HTMLGenThread.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace vellorin {

namespace {
// Often enough for a meter and a file name to look alive, rare enough to cost nothing next to
// writing an image.
constexpr qint64 kUpdateIntervalMs = 40;

qint64 NowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

THTMLGenThread::THTMLGenThread(const TIconViewList& source, THTMLGenInputs inputs, QObject* receiver,
                               TUpdate onUpdate)
    : generator_(source, std::move(inputs), this), receiver_(receiver), onUpdate_(std::move(onUpdate)) {}

THTMLGenThread::~THTMLGenThread() {
    // The owner waits for the end before it lets go; this only guards against a careless one.
    cancel_ = true;
    wait();
}

void THTMLGenThread::run() {
    succeeded_ = generator_.Execute();
}

void THTMLGenThread::UpdateProgress(const THTMLGenStatus& status) {
    const bool last = status.ProgressPosition >= status.ProgressTotal;
    const qint64 now = NowMs();
    if (!last && lastHandedOver_ >= 0 && now - lastHandedOver_ < kUpdateIntervalMs) return;
    lastHandedOver_ = now;
    QMetaObject::invokeMethod(
        receiver_, [this, &status] { onUpdate_(status); }, Qt::BlockingQueuedConnection);
}

} // namespace vellorin
