/*
 * The Options dialog loads three settings from `config_` and the editor caption from `shell_` into
 * its widgets, and writes the settings back only when OK is pressed. The double-click action is
 * kept in `doubleClick_` rather than read from the combo box, because `FillChoices` rebuilds the
 * combo whenever it gains focus or a new editor is chosen. The editor choice itself goes into
 * `shell_` straight away through `TDialogs::ChooseEditor`, so Cancel does not undo it. The JPEG,
 * PNM and TIFF buttons open the options of the exporter that `io_` finds for that extension.
 */
#include "app/fOptions.h"

#include <QEvent>

#include "app/qt/Dialogs.h"
#include "app/qt/FixedDialog.h"
#include "app/uShellEdit.h"
#include "io/uIconIO.h"
#include "settings/uConf.h"
#include "ui_fOptions.h"

namespace vellorin {

namespace {
// The values stored under "IconShell/DbClickAction", also used as the combo items' data, so
// `currentData()` yields them directly.
constexpr int kEditWithEditor = 0, kPopupProperties = 1;
}

TfrmOptions::TfrmOptions(QWidget* parent, TConfig& config, TIconShellEdit& shell, TIconIO& io,
                         TDialogs& dialogs)
    : QDialog(parent), ui(new Ui::TfrmOptions), config_(config), shell_(shell), io_(io), dialogs_(dialogs) {
    ui->setupUi(this);
    // A light green field: it shows the choice, "Select..." changes it.
    ui->editAppName->setStyleSheet("QLineEdit { background: #c0dcc0; color: black; }");
    ui->editAppName->setText(QString::fromStdString(shell_.EditorCaption));
    // The stored value may be anything; `FillChoices` decides which entry shows it and may force
    // it to the properties choice.
    doubleClick_ = config_.GetInteger("IconShell", "DbClickAction");
    ui->ckRegFile->setChecked(config_.GetBool("IconShell", "IsRegICL"));
    ui->ckKeepAlpha->setChecked(config_.GetBool("Import", "KeepAlpha"));
    FillChoices();

    // The filter lets `eventFilter` rebuild the choices every time the combo gains focus.
    ui->combAction->installEventFilter(this);
    // Only a choice made by the user changes the held value; the index set by `FillChoices` does
    // not.
    connect(ui->combAction, &QComboBox::activated, this,
            [this] { doubleClick_ = ui->combAction->currentData().toInt(); });
    connect(ui->sbtnBrow, &QToolButton::clicked, this, &TfrmOptions::sbtnBrowClick);
    connect(ui->btnJpegOptions, &QPushButton::clicked, this, [this] { ShowExporterOptions("JPG"); });
    connect(ui->btnPnmOptions, &QPushButton::clicked, this, [this] { ShowExporterOptions("PBM"); });
    connect(ui->btnTifOptions, &QPushButton::clicked, this, [this] { ShowExporterOptions("TIF"); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FixDialogBorder(*this);
}

TfrmOptions::~TfrmOptions() {
    delete ui;
}

void TfrmOptions::FillChoices() {
    // Signals stay blocked while the combo is cleared and refilled, so no handler sees the empty
    // or half-built list.
    const QSignalBlocker quiet(ui->combAction);
    ui->combAction->clear();
    const QString editor = ui->editAppName->text().trimmed();
    if (!editor.isEmpty())
        ui->combAction->addItem(
            tr("Edit icon with %1").arg(QString::fromStdString(FileNamePart(editor.toStdString()))),
            kEditWithEditor);
    ui->combAction->addItem(tr("Popup icon properties window"), kPopupProperties);
    // Without an editor to edit with, a double click can only show the properties.
    if (editor.isEmpty()) doubleClick_ = kPopupProperties;
    // Any other value shows as the first entry and is kept until the user chooses.
    ui->combAction->setCurrentIndex(doubleClick_ == kPopupProperties ? ui->combAction->count() - 1 : 0);
}

bool TfrmOptions::eventFilter(QObject* watched, QEvent* event) {
    // The event is always passed on unchanged, so focus handling itself is not affected.
    if (watched == ui->combAction && event->type() == QEvent::FocusIn) FillChoices();
    return QDialog::eventFilter(watched, event);
}

void TfrmOptions::sbtnBrowClick() {
    // A choice made here is the editor from now on, even if Options is then cancelled.
    if (!dialogs_.ChooseEditor(shell_, true)) return;
    ui->editAppName->setText(QString::fromStdString(shell_.EditorCaption));
    FillChoices();
}

void TfrmOptions::ShowExporterOptions(const char* ext) {
    // An extension with no exporter does nothing.
    if (TIconExport* exporter = io_.FindExporter(ext)) exporter->ShowOptions();
}

void TfrmOptions::btnOKClick() {
    // Only OK stores the settings; Cancel leaves `config_` as it was.
    config_.SetInteger("IconShell", "DbClickAction", doubleClick_);
    config_.SetBool("IconShell", "IsRegICL", ui->ckRegFile->isChecked());
    config_.SetBool("Import", "KeepAlpha", ui->ckKeepAlpha->isChecked());
    accept();
}

// The dialog lives only on the stack for the duration of the modal loop.
bool ShowOptions(QWidget* parent, TConfig& config, TIconShellEdit& shell, TIconIO& io, TDialogs& dialogs) {
    TfrmOptions dialog(parent, config, shell, io, dialogs);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vellorin
