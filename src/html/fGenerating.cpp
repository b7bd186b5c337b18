/*
 * Runs one HTML generation and shows its progress. The constructor builds the worker suspended,
 * and the first showEvent starts it. The worker hands each status to UpdateProgress on the GUI
 * thread. When the thread's finished signal arrives, WorkerEnded closes the dialog after a success
 * or a cancel. The button, Escape and the frame's close all go through StopWorker, which asks the
 * worker to cancel and waits for it.
 */
#include "html/fGenerating.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPalette>

#include "html/qt/HTMLGenThread.h"
#include "ui_fGenerating.h"

namespace vellorin {

TfrmGenerating::TfrmGenerating(QWidget* parent, const TIconViewList& source, THTMLGenInputs inputs)
    : QDialog(parent), ui(new Ui::TfrmGenerating) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette meter = ui->pbMeter->palette();
    meter.setColor(QPalette::Highlight, QColor(0, 0, 255));
    ui->pbMeter->setPalette(meter);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmGenerating::CancelOrClose);
    worker_ = std::make_unique<THTMLGenThread>(source, std::move(inputs), this,
                                               [this](const THTMLGenStatus& s) { UpdateProgress(s); });
    connect(worker_.get(), &QThread::finished, this, &TfrmGenerating::WorkerEnded);
}

TfrmGenerating::~TfrmGenerating() {
    StopWorker();
    delete ui;
}

bool TfrmGenerating::Running() const {
    return worker_ && started_ && !worker_->isFinished();
}

void TfrmGenerating::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Start();
}

void TfrmGenerating::Start() {
    if (started_ || !worker_) return;
    started_ = true;
    worker_->start();
}

void TfrmGenerating::UpdateProgress(const THTMLGenStatus& status) {
    ui->lbMessage->setText(QString::fromStdString(status.StatusText));
    // The product is taken in 64 bits so that position times 100 cannot overflow an int. For
    // example, position 3 of 8 gives 300 / 8 = 37. A total of zero shows 100.
    const int percent =
        status.ProgressTotal > 0
            ? static_cast<int>(static_cast<qint64>(status.ProgressPosition) * 100 / status.ProgressTotal)
            : 100;
    ui->pbMeter->setValue(percent);
    ui->lbMessage->repaint();
    ui->pbMeter->repaint();
    if (!status.FirstPage.empty()) firstPage_ = QString::fromStdString(status.FirstPage);
    // Once the last step is reached there is nothing left to cancel, so the button is relabelled.
    if (status.ProgressPosition >= status.ProgressTotal) ui->btnCancel->setText(tr("&Close"));
    finished_ = status.Finished;
}

void TfrmGenerating::WorkerEnded() {
    if (!worker_) return;
    // A run that neither succeeded nor was cancelled counts as failed.
    const bool failed = !worker_->Succeeded() && !worker_->Cancelled();
    // A failed run keeps the dialog open with its message until the user closes it.
    if (!failed && !closing_) {
        // Set before done() so that the same end cannot close the dialog a second time, whether it
        // comes from here or from CancelOrClose.
        closing_ = true;
        done(worker_->Succeeded() ? QDialog::Accepted : QDialog::Rejected);
    }
}

void TfrmGenerating::StopWorker() {
    if (!Running()) return;
    worker_->RequestCancel();
    // Wait in an event loop: the worker hands its steps to this thread and would otherwise block.
    QEventLoop loop;
    connect(worker_.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // Checked after connecting: a thread that finished before the connect has already emitted its
    // signal, and exec() would then never quit.
    if (!worker_->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker_->wait();
}

void TfrmGenerating::CancelOrClose() {
    const bool wasRunning = Running();
    closing_ = true;
    StopWorker();
    // Pressing during a run rejects. After the run, the dialog accepts only if the last status
    // reported Finished.
    done(wasRunning ? QDialog::Rejected : (finished_ ? QDialog::Accepted : QDialog::Rejected));
}

void TfrmGenerating::reject() {
    CancelOrClose();
}

void TfrmGenerating::closeEvent(QCloseEvent* event) {
    // Closing from the frame cancels a running worker and waits for it, as the button does.
    StopWorker();
    QDialog::closeEvent(event);
}

} // namespace vellorin
