/*
 * The "Wait for" dialog starts the external editor once it is shown, then polls it on the `steps_`
 * timer every `kStepMs`. Each step ends the dialog with Accepted when the editor has finished,
 * with Rejected when abort was asked, and otherwise toggles the notice between red and black.
 * Abort and Escape set `abort_`; before the editor starts they close the dialog at once, after
 * that the next step closes it. The close box is ignored.
 */
#include "app/fShellEditWait.h"

#include <QCloseEvent>

#include "app/qt/Dialogs.h"
#include "app/qt/FixedDialog.h"
#include "ui_fShellEditWait.h"

namespace vellorin {

TfrmShellEditWait::TfrmShellEditWait(QWidget* parent, TEditorLaunch launch, const QString& iconName,
                                     TDialogs& dialogs)
    : QDialog(parent), ui(new Ui::TfrmShellEditWait), launch_(std::move(launch)), iconName_(iconName),
      dialogs_(dialogs) {
    ui->setupUi(this);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmShellEditWait::reject);
    steps_.setInterval(kStepMs);
    connect(&steps_, &QTimer::timeout, this, &TfrmShellEditWait::Step);
    FixDialogBorder(*this);
}

TfrmShellEditWait::~TfrmShellEditWait() {
    delete ui;
}

void TfrmShellEditWait::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The work starts once, after the dialog is on the screen.
    if (!started_) {
        started_ = true;
        // The zero-delay shot runs the start from the event loop, after the dialog has been
        // painted, and `started_` keeps a second show from starting it again.
        QTimer::singleShot(0, this, &TfrmShellEditWait::StartEditor);
    }
}

void TfrmShellEditWait::StartEditor() {
    // An abort requested before the queued start runs means the editor is never launched.
    if (abort_) return;
    const QString program = QString::fromStdString(launch_.ProgramName);
    ui->lbNotice->setText(tr("You had chosen %1 to edit icon \"%2\", Vellorin will wait until you end %1")
                              .arg(program, iconName_));
    std::string error;
    // On a start failure the user sees a message built from the full command line, and the dialog
    // ends Rejected without the timer ever running.
    if (!editor_.Start(launch_.Arguments, error)) {
        dialogs_.ShowMessage(QString::fromStdString(CreateProcessFailedText(launch_.CommandLine)));
        done(QDialog::Rejected);
        return;
    }
    steps_.start();
}

void TfrmShellEditWait::Step() {
    // Finishing is checked before abort, so an editor that has ended counts as Accepted even when
    // abort was also asked.
    if (editor_.Finished()) {
        steps_.stop();
        done(QDialog::Accepted);
        return;
    }
    if (abort_) {
        steps_.stop();
        done(QDialog::Rejected);
        return;
    }
    // With 500 ms steps, the colour swaps twice a second, giving one full blink cycle each second.
    red_ = !red_;
    QPalette palette = ui->lbNotice->palette();
    palette.setColor(QPalette::WindowText, red_ ? Qt::red : Qt::black);
    ui->lbNotice->setPalette(palette);
}

void TfrmShellEditWait::reject() {
    abort_ = true;
    // Before the editor started there is nothing to wait for.
    if (!editor_.Started()) {
        steps_.stop();
        QDialog::reject();
    }
}

void TfrmShellEditWait::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace vellorin
