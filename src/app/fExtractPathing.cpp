#include "app/fExtractPathing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QShortcut>
#include <QThread>
#include <QTimer>

#include "icon/uIconList.h"
#include "platform/TBitmap.h"
#include "ui_fExtractPathing.h"

namespace vellorin {

namespace {

constexpr int kPreviewSize = 32;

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
    UpdateButton();
}

TfrmSearch::~TfrmSearch() { delete ui; }

void TfrmSearch::SetFolderJob(const QString& folder, bool recursive) {
    setWindowTitle(tr("Extract icons"));
    mode_ = 0;
    folder_ = folder;
    recursive_ = recursive;
    started_ = busy_ = cancel_ = false;
    counts_ = {};
}

void TfrmSearch::SetFileListJob(const std::vector<std::string>& files) {
    setWindowTitle(tr("Extract icons"));
    mode_ = 1;
    files_ = files;
    started_ = busy_ = cancel_ = false;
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
        RunFolderJob(io_, target_, folder_.toStdString(), recursive_, *this, counts_);
    } else {
        ui->lbDirCount->setText("0");
        RunFileListJob(io_, target_, files_, *this, counts_);
    }
    busy_ = false;
    ShowCounts(counts_);
    QFont bold = ui->lbPath->font();
    bold.setBold(true);
    ui->lbPath->setFont(bold);
    ui->lbPath->setText(tr("Extract icons finished, find %1 icons").arg(counts_.Icons));
    UpdateButton();
    QApplication::processEvents();
    if (mode_ == 1 && isVisible()) QTimer::singleShot(500, this, &QDialog::accept);
}

void TfrmSearch::FileStep(const std::string& path, const TSearchCounts& counts) {
    ui->lbPath->setText(QString::fromLocal8Bit(path.c_str()));
    ShowCounts(counts);
    QApplication::processEvents();
}

bool TfrmSearch::Cancelled() {
    QApplication::processEvents();
    return cancel_;
}

void TfrmSearch::IconsFound(const TQvIconList& target, const TSearchCounts& counts) {
    ShowCounts(counts);
    if (target.Count() > 0)
        ui->imgIcon->setPixmap(Preview(target.Items(target.Count() - 1), palette().color(QPalette::Window)));
}

void TfrmSearch::ShowCounts(const TSearchCounts& counts) {
    ui->lbDirCount->setText(QString::number(counts.Folders));
    ui->lbFileCount->setText(QString::number(counts.Files));
    ui->lbRetCount->setText(QString::number(counts.Icons));
}

void TfrmSearch::UpdateButton() { ui->btnCancel->setText(busy_ ? tr("&Cancel") : tr("&Close")); }

void TfrmSearch::CancelOrClose() {
    if (busy_) cancel_ = true;
    else accept();
}

void TfrmSearch::reject() {
    // Escape while a job runs stops it; once finished it closes the dialog.
    if (busy_) cancel_ = true;
    else QDialog::reject();
}

void TfrmSearch::closeEvent(QCloseEvent* event) {
    if (busy_) {
        cancel_ = true;
        // The job stops at its next entry; give it up to a second to wind down.
        for (int i = 0; i < 100 && busy_; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
    }
    QDialog::closeEvent(event);
}

} // namespace vellorin
