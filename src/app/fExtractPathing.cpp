// The extraction dialog: the worker's progress shown as it comes, Cancel and Close.
#include "app/fExtractPathing.h"

#include <QCloseEvent>
#include <QImage>
#include <QPixmap>

#include "app/qt/SearchThread.h"
#include "icon/uIconList.h"
#include "platform/TBitmap.h"
#include "ui_fExtractPathing.h"

namespace vellorin {

namespace {

constexpr int kPreviewSize = 32;
// Often enough for the path and the counts to look alive, rarely enough to leave the worker the
// processor on a machine with few cores.
constexpr int kRefreshMs = 40;

// The 32 x 32 preview of an icon: the page that best serves 32 x 32 at 8 bits, stretched, over
// the dialog's own background so its transparent parts show as such.
QPixmap Preview(const TQvIcon& icon, const QColor& background) {
    TBitmap bitmap(kPreviewSize, kPreviewSize, TPixelFormat::pf24bit);
    bitmap.Canvas().BrushColor = RGB(background.red(), background.green(), background.blue());
    bitmap.Canvas().FillRect(Rect(0, 0, kPreviewSize, kPreviewSize));
    int w = kPreviewSize, h = kPreviewSize, bits = 8;
    icon.DrawPage(bitmap.Canvas(), Rect(0, 0, kPreviewSize, kPreviewSize), w, h, bits, true);
    QImage image(kPreviewSize, kPreviewSize, QImage::Format_RGB32);
    for (int y = 0; y < kPreviewSize; ++y)
        for (int x = 0; x < kPreviewSize; ++x) {
            TColor c = bitmap.GetPixel(x, y);
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return QPixmap::fromImage(image);
}

} // namespace

TfrmSearch::TfrmSearch(QWidget* parent, TIconIO& io, TQvIconList& target)
    : QDialog(parent), ui(new Ui::TfrmSearch), io_(io), target_(target) {
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui->lbPath->setText(tr("Ready"));
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmSearch::CancelOrClose);
    refresh_.setSingleShot(true);
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &TfrmSearch::TakeProgress);
    UpdateButton();
}

TfrmSearch::~TfrmSearch() {
    if (worker_) {
        // Closed while the job runs (the window went away): stop it, and keep what it found.
        worker_->RequestCancel();
        worker_->wait();
        worker_->TakeProgress(target_);
    }
    delete ui;
}

void TfrmSearch::SetFolderJob(const QString& folder, bool recursive) {
    setWindowTitle(tr("Extract icons"));
    mode_ = 0;
    folder_ = folder;
    recursive_ = recursive;
    started_ = busy_ = closeWhenDone_ = false;
    counts_ = {};
}

void TfrmSearch::SetFileListJob(const std::vector<std::string>& files) {
    setWindowTitle(tr("Extract icons"));
    mode_ = 1;
    files_ = files;
    started_ = busy_ = closeWhenDone_ = false;
    counts_ = {};
}

void TfrmSearch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The job starts once the dialog is on screen, so its progress can be seen.
    if (!started_) QTimer::singleShot(0, this, &TfrmSearch::Start);
}

void TfrmSearch::Start() {
    if (started_) return;
    started_ = busy_ = true;
    UpdateButton();
    if (mode_ == 0) {
        worker_ = std::make_unique<TSearchThread>(io_, folder_.toStdString(), recursive_);
    } else {
        ui->lbDirCount->setText("0");
        worker_ = std::make_unique<TSearchThread>(io_, files_);
    }
    // The worker's signals come from its own thread: they wait in this thread's event queue.
    connect(
        worker_.get(), &TSearchThread::Progress, this,
        [this] {
            if (!refresh_.isActive()) refresh_.start();
        },
        Qt::QueuedConnection);
    connect(worker_.get(), &QThread::finished, this, &TfrmSearch::JobFinished, Qt::QueuedConnection);
    worker_->start();
}

void TfrmSearch::TakeProgress() {
    if (!worker_) return;
    const int before = target_.Count();
    const TSearchThread::TStatus status = worker_->TakeProgress(target_);
    counts_ = status.Counts;
    if (busy_ && !status.Path.empty()) ui->lbPath->setText(QString::fromLocal8Bit(status.Path.c_str()));
    ShowCounts(counts_);
    if (target_.Count() > before)
        ui->imgIcon->setPixmap(
            Preview(target_.Items(target_.Count() - 1), palette().color(QPalette::Window)));
}

void TfrmSearch::JobFinished() {
    if (!worker_ || !busy_) return;
    worker_->wait(); // the job has returned; this only joins the thread
    refresh_.stop();
    TakeProgress(); // the last icons and the final counts
    busy_ = false;
    QFont bold = ui->lbPath->font();
    bold.setBold(true);
    ui->lbPath->setFont(bold);
    ui->lbPath->setText(tr("Extract icons finished, find %1 icons").arg(counts_.Icons));
    UpdateButton();
    if (closeWhenDone_) {
        close();
        return;
    }
    if (mode_ == 1 && isVisible()) QTimer::singleShot(500, this, &QDialog::accept);
}

void TfrmSearch::ShowCounts(const TSearchCounts& counts) {
    ui->lbDirCount->setText(QString::number(counts.Folders));
    ui->lbFileCount->setText(QString::number(counts.Files));
    ui->lbRetCount->setText(QString::number(counts.Icons));
}

void TfrmSearch::UpdateButton() {
    ui->btnCancel->setText(busy_ ? tr("&Cancel") : tr("&Close"));
}

void TfrmSearch::CancelOrClose() {
    if (busy_)
        worker_->RequestCancel();
    else
        accept();
}

void TfrmSearch::reject() {
    // Escape while a job runs stops it; once finished it closes the dialog.
    if (busy_)
        worker_->RequestCancel();
    else
        QDialog::reject();
}

void TfrmSearch::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // The job stops at its next entry; the dialog closes as soon as it has, with every icon
        // found so far in the list.
        worker_->RequestCancel();
        closeWhenDone_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace vellorin
