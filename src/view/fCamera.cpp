/*
 * A Qt dialog that saves a picture as an image file in a chosen format and size, optionally
 * opening the saved file afterwards. The constructor reads the Camera format and open-when-done
 * settings, fills the format list with the formats that can save, and proposes a target path
 * beside the library. Choosing a format changes the target's extension; Browse asks for a path
 * with a filter for that format. Save scales the picture onto a 24-bit canvas and writes it; done
 * stores the settings however the dialog closes.
 */
#include "view/fCamera.h"

#include <QFileInfo>
#include <QPixmap>
#include <QUrl>

#include "app/qt/Dialogs.h"
#include "io/ISee.h"
#include "platform/qt/ImageBitmap.h"
#include "settings/uConf.h"
#include "ui_fCamera.h"
#include "view/uStartFolder.h"

namespace vellorin {

namespace {

const char* const kSection = "Camera";

// Paths and settings go through the local 8-bit encoding for the std::string interfaces.
std::string Local(const QString& s) {
    return s.toLocal8Bit().toStdString();
}
QString FromLocal(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

// The path with its extension (after the last dot of the file name) replaced by `ext`.
QString WithExtension(const QString& path, const QString& ext) {
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    // A dot counts only after the last slash, so "a.b/c" becomes "a.b/c.png" and "x.tar.gz"
    // becomes "x.tar.png"; a name with no dot just gets the extension appended.
    return (dot > slash ? path.left(dot) : path) + "." + ext;
}

} // namespace

TfrmCamera::TfrmCamera(QWidget* parent, TConfig& config, TDialogs& dialogs, const QImage& picture,
                       const QString& libraryPath)
    : QDialog(parent), ui(new Ui::TfrmCamera), config_(config), dialogs_(dialogs),
      source_(std::make_unique<TBitmap>(ImageToBitmap(picture))), work_(std::make_unique<TISeeBitmap>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    format_ = FromLocal(config_.GetString(kSection, "Format"));
    ui->ckOpen->setChecked(config_.GetBool(kSection, "Openwhendone"));
    description_ = QString("%1 file").arg(format_);
    FillFormats();
    ui->imgPreview->setPixmap(QPixmap::fromImage(picture));
    ui->editWidth->setValue(picture.width());
    ui->editHeight->setValue(picture.height());
    // Beside the library (the home folder for an untitled one), named after it.
    const QString folder = FromLocal(StartFolderFor(Local(libraryPath)));
    const QString name = WithExtension(QFileInfo(libraryPath).fileName(), format_.trimmed());
    ui->editTarget->setText(folder.endsWith('/') ? folder + name : folder + "/" + name);

    // activated fires only on a user choice, so setting the index in FillFormats leaves format_
    // unchanged.
    connect(ui->combFormats, &QComboBox::activated, this, &TfrmCamera::ChooseFormat);
    connect(ui->combFormats, &QComboBox::currentIndexChanged, this, &TfrmCamera::UpdateOK);
    connect(ui->editTarget, &QLineEdit::textChanged, this, &TfrmCamera::UpdateOK);
    connect(ui->btnBrowse, &QPushButton::clicked, this, &TfrmCamera::Browse);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmCamera::Save);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the OK button for the initial combo index and target text.
    UpdateOK();
}

TfrmCamera::~TfrmCamera() {
    delete ui;
}

void TfrmCamera::FillFormats() {
    int chosen = -1;
    for (int i = 0; i < work_->FormatCount(); ++i) {
        const TISeeImageIO& f = work_->Formats(i);
        // Formats without a save routine are left out; each item carries its extension as item
        // data.
        if (!f.SaveProc) continue;
        const QString ext = QString::fromStdString(f.Ext),
                      description = QString::fromStdString(f.Description);
        ui->combFormats->addItem(QString("%1 (*.%2)").arg(description, ext), ext);
        if (chosen < 0 && ext.compare(format_.trimmed(), Qt::CaseInsensitive) == 0) {
            chosen = ui->combFormats->count() - 1;
            description_ = description;
        }
    }
    // A stored format the list does not have stays chosen until the user picks one.
    ui->combFormats->setCurrentIndex(chosen >= 0 ? chosen : 0);
}

void TfrmCamera::ChooseFormat(int index) {
    if (index < 0) return;
    format_ = ui->combFormats->itemData(index).toString();
    const TISeeImageIO* f = work_->FindFormat(format_.toStdString());
    description_ = f ? QString::fromStdString(f->Description) : format_;
    if (!ui->editTarget->text().isEmpty())
        ui->editTarget->setText(WithExtension(ui->editTarget->text(), format_));
}

void TfrmCamera::Browse() {
    // The filter takes the form "description (*.ext)|*.ext", built from the current description
    // and extension.
    const QString filter = QString("%1 (*.%2)|*.%2").arg(description_, format_);
    const QString file = dialogs_.SaveImageFile(filter, format_, ui->editTarget->text().trimmed());
    if (!file.isEmpty()) ui->editTarget->setText(file);
}

void TfrmCamera::UpdateOK() {
    ui->btnOK->setEnabled(ui->combFormats->currentIndex() >= 0 &&
                          !ui->editTarget->text().trimmed().isEmpty());
}

// Returns false, leaving the dialog open, when the format cannot save, the size cannot be made or
// the write fails.
bool TfrmCamera::Save() {
    TISeeDepthSet depths = 0;
    std::uint8_t defaultDepth = 0;
    const std::string ext = format_.toStdString();
    if (!work_->GetSaveInfo(ext, depths, defaultDepth)) {
        dialogs_.ShowMessage(tr("Save not support this format"));
        return false;
    }
    const int width = ui->editWidth->value(), height = ui->editHeight->value();
    work_->Clear();
    work_->SetPixelFormat(TPixelFormat::pf24bit);
    if (!work_->SetSize(width, height)) {
        dialogs_.ShowMessage(tr("The picture cannot be made %1 x %2 pixels.").arg(width).arg(height));
        return false;
    }
    // Draws the picture stretched to the typed size, then converts to the format's default depth
    // before writing.
    if (!source_->Empty()) work_->Canvas().StretchDraw(Rect(0, 0, width, height), *source_);
    work_->SetPixelFormat(PixelFormatForDepth(defaultDepth));
    if (!work_->SaveAs(ext, Local(ui->editTarget->text()))) {
        dialogs_.ShowMessage(QString::fromStdString(work_->LastError));
        return false;
    }
    if (ui->ckOpen->isChecked())
        dialogs_.OpenUrl(QUrl::fromLocalFile(ui->editTarget->text().trimmed()).toString());
    accept();
    return true;
}

void TfrmCamera::done(int result) {
    // Stored whether the picture was saved or not.
    config_.SetString(kSection, "Format", Local(format_));
    config_.SetBool(kSection, "Openwhendone", ui->ckOpen->isChecked());
    QDialog::done(result);
}

} // namespace vellorin
