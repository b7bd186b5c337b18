/*
 * A dialog edits one export option of one format: JPEG quality, the PBM/PGM/PPM stored type or
 * TIFF compression, each on its own tab. SetMode shows only the tab of the chosen format. The Edit
 * functions open the dialog with the current value and read the new value back only after OK.
 * ShowExportOptions picks the editor by extension, reads the stored option from the settings file
 * and writes it back only when the user accepts.
 */
#include "io/fPlugInOpt.h"

#include "app/qt/FixedDialog.h"
#include "io/uExportOptions.h"
#include "ui_fPlugInOpt.h"

namespace vellorin {

namespace {

constexpr int kDefaultQuality = 75;
// Paired with QualityChoice: a quality of 60 shows "High", and picking "High" sets 80.
constexpr int kQualityOfChoice[] = {30, 50, 80, 100}; // Low, Medium, High, Maximum

int QualityChoice(int quality) {
    if (quality <= 30) return 0;
    if (quality <= 50) return 1;
    if (quality <= 80) return 2;
    return 3;
}

// Runs the dialog in one mode with one value; `get` reads the new value after OK.
template <typename Set, typename Get>
bool EditValue(int& value, QWidget* parent, TfrmPlugInOpt::TMode mode, Set set, Get get) {
    TfrmPlugInOpt dialog(parent);
    dialog.SetMode(mode);
    (dialog.*set)(value);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The value is changed only after OK; Cancel leaves the caller's value as it was.
    value = (dialog.*get)();
    return true;
}

} // namespace

TfrmPlugInOpt::TfrmPlugInOpt(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmPlugInOpt) {
    ui->setupUi(this);
    ui->sliderQuality->setRange(0, 100);
    connect(ui->sliderQuality, &QSlider::valueChanged, this, &TfrmPlugInOpt::SetQuality);
    connect(ui->editQuality, &QSpinBox::valueChanged, this, &TfrmPlugInOpt::SetQuality);
    // Qt emits activated only for the user's own choice, not for setCurrentIndex in SetQuality. An
    // index outside 0..3 gives 50.
    connect(ui->combQuality, &QComboBox::activated, this,
            [this](int choice) { SetQuality(choice >= 0 && choice < 4 ? kQualityOfChoice[choice] : 50); });
    connect(ui->btnReset, &QPushButton::clicked, this, &TfrmPlugInOpt::Reset);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetQuality(kDefaultQuality);
    SetMode(moJpeg);
    FixDialogBorder(*this);
}

TfrmPlugInOpt::~TfrmPlugInOpt() {
    delete ui;
}

// The mode serves as both the tab index and the caption index, so it has to be 0, 1 or 2 in tab
// order.
void TfrmPlugInOpt::SetMode(TMode mode) {
    mode_ = mode;
    const QString captions[] = {tr("JPEG Export Options"), tr("PBM/PGM/PPM Export Options"),
                                tr("TIF Export Options")};
    for (int page = 0; page < 3; ++page)
        ui->PageControl1->setTabVisible(page, page == mode);
    ui->PageControl1->setCurrentIndex(mode);
    setWindowTitle(captions[mode]);
}

// The signal blockers stop the three widgets from calling SetQuality again while each one is
// updated. For example, 60 sets the slider and the spin box to 60 and the list to "High". Values
// above 100 become 100.
void TfrmPlugInOpt::SetQuality(int value) {
    const unsigned limited = std::min(static_cast<unsigned>(value), 100u);
    const int quality = static_cast<int>(limited);
    const QSignalBlocker slider(ui->sliderQuality), spin(ui->editQuality), list(ui->combQuality);
    ui->sliderQuality->setValue(quality);
    ui->editQuality->setValue(quality);
    ui->combQuality->setCurrentIndex(QualityChoice(quality));
}

// The slider holds the value that the other two widgets mirror.
int TfrmPlugInOpt::Quality() const {
    return ui->sliderQuality->value();
}

// Only 1 selects the second entry; any other value selects the first.
void TfrmPlugInOpt::SetPnmStoredType(int value) {
    ui->combCompress->setCurrentIndex(value == 1 ? 1 : 0);
}
int TfrmPlugInOpt::PnmStoredType() const {
    return ui->combCompress->currentIndex() == 1 ? 1 : 0;
}

void TfrmPlugInOpt::SetTiffCompress(int value) {
    ui->combTifComp->setCurrentIndex(value == 1 ? 1 : 0);
}
int TfrmPlugInOpt::TiffCompress() const {
    return ui->combTifComp->currentIndex() == 1 ? 1 : 0;
}

// Only the visible tab's option goes back to its default; the other tabs keep their values.
void TfrmPlugInOpt::Reset() {
    switch (mode_) {
    case moJpeg:
        SetQuality(kDefaultQuality);
        break;
    case moPnm:
        SetPnmStoredType(0);
        break;
    case moTif:
        SetTiffCompress(0);
        break;
    }
}

bool EditJpegQuality(int& value, QWidget* parent) {
    return EditValue(value, parent, TfrmPlugInOpt::moJpeg, &TfrmPlugInOpt::SetQuality,
                     &TfrmPlugInOpt::Quality);
}

bool EditPnmStoredType(int& value, QWidget* parent) {
    return EditValue(value, parent, TfrmPlugInOpt::moPnm, &TfrmPlugInOpt::SetPnmStoredType,
                     &TfrmPlugInOpt::PnmStoredType);
}

bool EditTiffCompress(int& value, QWidget* parent) {
    return EditValue(value, parent, TfrmPlugInOpt::moTif, &TfrmPlugInOpt::SetTiffCompress,
                     &TfrmPlugInOpt::TiffCompress);
}

// The extension must match exactly, so "jpg" in lower case matches no editor and nothing happens.
// The option is written back only when the editor returns true.
void TPlugInOptionsUI::ShowExportOptions(const std::string& ext, const std::string& settingsFile) {
    struct TOptionEditor {
        const char* Ext;
        const TExportOptionKey& Option;
        bool (*Edit)(int&, QWidget*);
    };
    const TOptionEditor editors[] = {{"JPG", kJpegQualityOption, EditJpegQuality},
                                     {"TIF", kTiffCompressOption, EditTiffCompress},
                                     {"PBM", kPnmStoredTypeOption, EditPnmStoredType}};
    for (const auto& editor : editors) {
        if (ext != editor.Ext) continue;
        int value = ReadExportOption(settingsFile, editor.Option);
        if (editor.Edit(value, parent_)) WriteExportOption(settingsFile, editor.Option, value);
    }
}

} // namespace vellorin
