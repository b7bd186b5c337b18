/*
 * Collects the HTML generator's settings, validates them, and runs the generator under
 * TfrmGenerating. Construction loads the "HTMLGen" section, fills the format list from the savable
 * image formats, and labels the range buttons with their counts. Generate checks the inputs, runs
 * the progress dialog modally, and may open the first page. Every close passes through done, which
 * writes the choices and the folder history back.
 */
#include "html/fHTML.h"

#include <QFileInfo>
#include <QUrl>

#include "app/qt/Dialogs.h"
#include "html/fGenerating.h"
#include "html/uHTMLText.h"
#include "io/ISee.h"
#include "settings/uConf.h"
#include "ui_fHTML.h"
#include "view/uIconView2.h"
#include "view/uStartFolder.h"

namespace vellorin {

namespace {

const char* const kSection = "HTMLGen";

// Converts through the local 8-bit encoding, as the settings and paths use. FromLocal converts
// back.
std::string Local(const QString& s) {
    return s.toLocal8Bit().toStdString();
}
QString FromLocal(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

} // namespace

TfrmHTML::TfrmHTML(QWidget* parent, TConfig& config, TDialogs& dialogs, TIconViewList& source,
                   const QString& libraryPath)
    : QDialog(parent), ui(new Ui::TfrmHTML), config_(config), dialogs_(dialogs), source_(source),
      libraryPath_(libraryPath) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A folder typed by hand is used for the run but kept out of the history.
    ui->combFolder->setInsertPolicy(QComboBox::NoInsert);
    connect(ui->combFolder, &QComboBox::editTextChanged, this, &TfrmHTML::UpdateOK);
    connect(ui->combFormats, &QComboBox::currentIndexChanged, this, &TfrmHTML::UpdateOK);
    // Only fires on a user's pick, so format_ follows choices the user makes, not index changes
    // made by the code.
    connect(ui->combFormats, &QComboBox::activated, this,
            [this](int index) { format_ = ui->combFormats->itemData(index).toString(); });
    connect(ui->btnBrowse, &QPushButton::clicked, this, &TfrmHTML::Browse);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmHTML::Generate);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadSettings();
    // completeBaseName drops only the last suffix, so "icons.v2.ilb" becomes the title "icons.v2".
    ui->editTitle->setText(QFileInfo(libraryPath_).completeBaseName());
    FillRange();
    UpdateOK();
}

TfrmHTML::~TfrmHTML() {
    delete ui;
}

void TfrmHTML::LoadSettings() {
    format_ = FromLocal(config_.GetString(kSection, "Format"));
    ui->editWidth->setValue(config_.GetInteger(kSection, "PixelWidth"));
    ui->editHeight->setValue(config_.GetInteger(kSection, "PixelHeight"));
    ui->editCols->setValue(config_.GetInteger(kSection, "Cols"));
    ui->editRows->setValue(config_.GetInteger(kSection, "Rows"));
    ui->ckLaunch->setChecked(config_.GetBool(kSection, "Viewwhendone"));
    // Reads FolderHist1 to FolderHist10 and skips blank entries.
    for (int i = 1; i <= kFolderHistory; ++i) {
        const QString folder =
            FromLocal(config_.GetString(kSection, "FolderHist" + std::to_string(i))).trimmed();
        if (!folder.isEmpty()) ui->combFolder->addItem(folder);
    }
    // With no history, the start folder derived from the library path is offered instead.
    if (ui->combFolder->count() == 0) ui->combFolder->addItem(FromLocal(StartFolderFor(Local(libraryPath_))));
    ui->combFolder->setCurrentIndex(0);
    FillFormats();
}

void TfrmHTML::FillFormats() {
    TISeeBitmap table;
    int chosen = -1;
    for (int i = 0; i < table.FormatCount(); ++i) {
        const TISeeImageIO& f = table.Formats(i);
        // Only formats that can save are listed. Each item's data is its extension, which Inputs
        // and format_ use.
        if (!f.SaveProc) continue;
        const QString ext = QString::fromStdString(f.Ext);
        ui->combFormats->addItem(QString("%1 (*.%2)").arg(QString::fromStdString(f.Description), ext), ext);
        // The first case-insensitive match against the stored extension wins.
        if (chosen < 0 && ext.compare(format_.trimmed(), Qt::CaseInsensitive) == 0)
            chosen = ui->combFormats->count() - 1;
    }
    // An unknown stored format falls back to the first entry.
    ui->combFormats->setCurrentIndex(chosen >= 0 ? chosen : 0);
}

void TfrmHTML::FillRange() {
    const int all = source_.GetCount(), selected = source_.GetSelectedCount();
    ui->rbAll->setText(QString("All (%1)").arg(all));
    ui->rbSelected->setText(QString("Selected (%1)").arg(selected));
    // For example, 12 icons with 5 selected give "Unselect (7)".
    ui->rbUnselect->setText(QString("Unselect (%1)").arg(all - selected));
    ui->rbAll->setEnabled(all > 0);
    ui->rbSelected->setEnabled(selected > 0);
    // Unselect is offered only when some, but not all, icons are selected.
    ui->rbUnselect->setEnabled(selected > 0 && selected < all);
    (ui->rbSelected->isEnabled() ? ui->rbSelected : ui->rbAll)->setChecked(true);
}

void TfrmHTML::UpdateOK() {
    ui->btnOK->setEnabled(ui->combFormats->currentIndex() >= 0 &&
                          !ui->combFolder->currentText().trimmed().isEmpty());
}

void TfrmHTML::Browse() {
    auto choice = dialogs_.ChooseFolder(false, ui->combFolder->currentText().trimmed());
    if (!choice) return;
    // A folder not yet listed (exact, case-sensitive match) is added at the top. If ten entries
    // already exist, the last one is dropped first.
    if (ui->combFolder->findText(choice->Folder, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        if (ui->combFolder->count() > kFolderHistory - 1)
            ui->combFolder->removeItem(ui->combFolder->count() - 1);
        ui->combFolder->insertItem(0, choice->Folder);
    }
    // Selects the folder whether it was just inserted at the top or already present lower in the
    // list.
    ui->combFolder->setCurrentIndex(
        ui->combFolder->findText(choice->Folder, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->combFolder->setEditText(choice->Folder);
}

THTMLGenInputs TfrmHTML::Inputs() const {
    THTMLGenInputs in;
    in.Scope = ui->rbSelected->isChecked() ? hsSelected : ui->rbUnselect->isChecked() ? hsUnselected : hsAll;
    in.OutputFolder = Local(ui->combFolder->currentText().trimmed());
    in.PixelWidth = ui->editWidth->value();
    in.PixelHeight = ui->editHeight->value();
    in.Cols = ui->editCols->value();
    in.Rows = ui->editRows->value();
    in.LibraryFileName = Local(libraryPath_);
    in.Title = TrimBlanks(ui->editTitle->text().toStdString());
    in.ImageFormat = ui->combFormats->currentData().toString().toStdString();
    return in;
}

bool TfrmHTML::Generate() {
    // Recorded before validation so that the chosen format is stored by done even when the check
    // fails.
    if (ui->combFormats->currentIndex() >= 0) format_ = ui->combFormats->currentData().toString();
    THTMLGenInputs in = Inputs();
    if (std::string problem = CheckHTMLGenInputs(in); !problem.empty()) {
        dialogs_.ShowMessage(QString::fromStdString(problem));
        return false;
    }
    QString firstPage;
    {
        // Scoped so that the progress dialog, and with it the joined worker, is destroyed before
        // the browser is opened.
        TfrmGenerating progress(this, source_, in);
        progress.exec();
        runFinished_ = progress.Finished();
        firstPage = progress.FirstPage().trimmed();
    }
    // The page opens only after a finished run, with the box checked and a page reported.
    if (runFinished_ && ui->ckLaunch->isChecked() && !firstPage.isEmpty())
        dialogs_.OpenUrl(QUrl::fromLocalFile(firstPage).toString());
    accept();
    return true;
}

// OK, Cancel and the frame all end here, so the settings are saved on every close.
void TfrmHTML::done(int result) {
    StoreSettings();
    QDialog::done(result);
}

void TfrmHTML::StoreSettings() {
    config_.SetString(kSection, "Format", Local(format_));
    config_.SetInteger(kSection, "PixelWidth", ui->editWidth->value());
    config_.SetInteger(kSection, "PixelHeight", ui->editHeight->value());
    config_.SetInteger(kSection, "Cols", ui->editCols->value());
    config_.SetInteger(kSection, "Rows", ui->editRows->value());
    config_.SetBool(kSection, "Viewwhendone", ui->ckLaunch->isChecked());
    // Keys beyond the list keep what they held.
    int stored = 0;
    // Blank items do not take a key. For example, three folders write FolderHist1 to FolderHist3.
    for (int i = 0; i < ui->combFolder->count() && stored < kFolderHistory; ++i) {
        const QString folder = ui->combFolder->itemText(i).trimmed();
        if (folder.isEmpty()) continue;
        config_.SetString(kSection, "FolderHist" + std::to_string(++stored), Local(folder));
    }
}

} // namespace vellorin
