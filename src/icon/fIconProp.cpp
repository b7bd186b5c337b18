/*
 * A properties panel for one icon of the library, edited in place. SetIcon is the single entry
 * point: it clears every control, then fills the preview, name, size and both page lists, and ends
 * with UpdateActions so the buttons match the page count. The format combo carries each page's
 * index as item data, which ShowSelectedPage, the delete action and the save actions all read.
 * Resize events reach eventFilter, which lays out the button strip, redraws the page preview and
 * keeps the page list in two columns. Saving copies the chosen page into a one-icon list and
 * exports it through a temporary folder before replacing the target.
 */
#include "icon/fIconProp.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <cstdlib>
#include <filesystem>

#include "app/qt/Dialogs.h"
#include "icon/uIconList.h"
#include "icon/uNameText.h"
#include "io/uIconIO.h"
#include "platform/Files.h"
#include "platform/PrivateTemp.h"
#include "ui_fIconProp.h"
#include "view/qt/QtItemCanvas.h"

namespace vellorin {

namespace {

// Only the first 16 pages are listed and selectable, while the formats title still shows the full
// page count.
constexpr int kListedPages = 16;
constexpr int kPreviewSize = 32;
constexpr int kStripButtonWidth = 24;

// With stretch the page fills the whole image; without it the page is drawn at width x height from
// the top-left corner, and the rest keeps the back colour.
QImage DrawnIcon(const TQvIcon& icon, QSize size, QColor back, int width, int height, int bits,
                 bool stretch) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(back);
    TQtItemCanvas canvas(image);
    icon.DrawPage(canvas, Rect(0, 0, stretch ? size.width() : width, stretch ? size.height() : height), width,
                  height, bits, stretch);
    return image;
}

// The exporter names its files by the export naming rule, which adds a page suffix and never
// overwrites. The user chose one file and agreed to replace it, so the export goes into a folder
// of its own and its one file then replaces the chosen file in a single step: an existing file
// is never lost before the new one is complete.
bool ExportPageTo(TIconExport& exporter, const TQvIconList& list, const std::string& target,
                  std::string& error) {
    // An empty folder name means failure; the error text then comes from PrivateTempFolder.
    std::string privateFolder = PrivateTempFolder(error);
    if (privateFolder.empty()) return false;
    std::string work = privateFolder + "/page-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed and then holds
    // the created folder's path.
    if (!::mkdtemp(work.data())) {
        error = "Cannot create a temporary folder in " + privateFolder;
        return false;
    }
    int exported = 0;
    bool ok = exporter.Export(list, {0}, false, 0, 0, work, "Page", exported);
    if (!ok) {
        error = exporter.LastError;
    } else {
        std::error_code ec;
        std::string written;
        // The last entry found is taken as the exported file. If the folder cannot be read,
        // `written` stays empty, the result is false and `error` may stay empty, so the caller
        // then shows no message.
        for (const auto& entry : std::filesystem::directory_iterator(work, ec))
            written = entry.path().string();
        std::vector<std::uint8_t> bytes;
        ok = !written.empty() && ReadFileBytes(written, bytes, &error) &&
             WriteFileAtomically(target, bytes, &error);
    }
    std::error_code ec;
    // The temporary folder is removed on success and on failure alike; the error_code overload
    // keeps a failed removal from throwing.
    std::filesystem::remove_all(work, ec);
    return ok;
}

} // namespace

TfrmIconProp::TfrmIconProp(QWidget* parent, TIconIO& io, TDialogs& dialogs)
    : QWidget(parent), ui(new Ui::TfrmIconProp), io_(io), dialogs_(dialogs) {
    ui->setupUi(this);

    atDeleteFormat_ =
        new QAction(style()->standardIcon(QStyle::SP_TrashIcon), tr("Delete image format"), this);
    atDeleteFormat_->setObjectName("atDeleteFormat");
    connect(atDeleteFormat_, &QAction::triggered, this, &TfrmIconProp::atDeleteFormatExecute);
    // The tool button takes its icon, hint and enabled state from the action, so UpdateActions
    // only needs to touch the action.
    ui->sbtnDelete->setDefaultAction(atDeleteFormat_);

    const char* names[] = {"atTool_SaveICO", "atTool_SaveBMP", "atTool_SaveJPG", "atTool_SavePNG"};
    const QString captions[] = {tr("Save as &ICO..."), tr("Save as &BMP..."), tr("Save as &JPG..."),
                                tr("Save as &PNG...")};
    const QString hints[] = {
        tr("Save current selected icons to  ICO files"), tr("Save current selected icons to BMP files"),
        tr("Save current selected icons to JPG files"), tr("Save current selected icons to PNG files")};
    pmSaveas_ = new QMenu(this);
    pmSaveas_->setObjectName("pmSaveas");
    for (int i = 0; i < 4; ++i) {
        saveActions_[i] = new QAction(captions[i], this);
        saveActions_[i]->setObjectName(names[i]);
        saveActions_[i]->setStatusTip(hints[i]);
        // Tags start at 1 to match atTool_SaveExecute: 1 ICO, 2 BMP, 3 JPG, 4 PNG.
        const int tag = i + 1;
        connect(saveActions_[i], &QAction::triggered, this, [this, tag] { atTool_SaveExecute(tag); });
        pmSaveas_->addAction(saveActions_[i]);
    }
    ui->sbtnSaveas->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(ui->sbtnSaveas, &QToolButton::clicked, this,
            [this] { pmSaveas_->popup(ui->sbtnSaveas->mapToGlobal(QPoint(0, ui->sbtnSaveas->height()))); });

    // Changing the selected format redraws the preview; SetIcon and FillPageLists block this
    // signal while they rebuild the combo.
    connect(ui->combFormats, &QComboBox::currentIndexChanged, this, [this] { ShowSelectedPage(); });
    ui->paneDelete->installEventFilter(this);
    ui->imgFormat->installEventFilter(this);
    ui->listbFormat->viewport()->installEventFilter(this);
    // Starts in the empty state, with the save and delete actions disabled.
    SetIcon(nullptr);
}

TfrmIconProp::~TfrmIconProp() {
    delete ui;
}

void TfrmIconProp::SelectTab(int tab) {
    ui->PageControl1->setCurrentIndex(tab == 1 ? 1 : 0);
}

void TfrmIconProp::SetIcon(TQvIcon* icon) {
    icon_ = icon;
    ui->imgIcon->clear();
    ui->listbFormat->clear();
    {
        // Without the blocker, clearing the combo would emit currentIndexChanged while the lists
        // are half rebuilt.
        QSignalBlocker quiet(ui->combFormats);
        ui->combFormats->clear();
    }
    ui->imgFormat->clear();
    ui->lbSize->clear();
    ui->paneFormatTitle->setText(tr("Image formats"));
    ui->lbName->setText(tr("There is no icon to show"));
    if (icon_) {
        // The 32x32 preview is stretched to fill its area, drawn over the window colour with 8 as
        // the bit count.
        ui->imgIcon->setPixmap(QPixmap::fromImage(DrawnIcon(*icon_, QSize(kPreviewSize, kPreviewSize),
                                                            palette().color(QPalette::Window), kPreviewSize,
                                                            kPreviewSize, 8, true)));
        ui->lbName->setText(QString::fromStdString(NameToUtf8(icon_->Name())));
        FillPageLists();
        // The shown size is the name's byte length plus every page's size, not only the listed
        // pages. For example a 10-byte name with pages of 1000 and 500 bytes shows 1510 bytes.
        qlonglong size = static_cast<qlonglong>(icon_->Name().size());
        for (int p = 0; p < icon_->PageCount(); ++p)
            size += icon_->PageSize(static_cast<std::uint16_t>(p));
        ui->lbSize->setText(tr("Icon size: %1 bytes").arg(QLocale::system().toString(size)));
    }
    UpdateActions();
}

void TfrmIconProp::FillPageLists() {
    ui->paneFormatTitle->setText(tr("Image formats (%1)").arg(icon_->PageCount()));
    // The blocker covers setCurrentIndex(0), so the preview is drawn once, by the explicit
    // ShowSelectedPage call below.
    QSignalBlocker quiet(ui->combFormats);
    for (int p = 0; p < icon_->PageCount() && p < kListedPages; ++p) {
        const QString caption =
            QString::fromStdString(PageCaption(icon_->PageInfo(static_cast<std::uint16_t>(p))));
        ui->listbFormat->addItem(caption);
        ui->combFormats->addItem(caption, p);
    }
    if (ui->combFormats->count() > 0) ui->combFormats->setCurrentIndex(0);
    ShowSelectedPage();
}

void TfrmIconProp::ShowSelectedPage() {
    // Returns quietly when there is no icon, no selection or a stale page index.
    if (!icon_ || ui->combFormats->currentIndex() < 0) return;
    const int page = ui->combFormats->currentData().toInt();
    if (page < 0 || page >= icon_->PageCount()) return;
    const TPageInfo info = icon_->PageInfo(static_cast<std::uint16_t>(page));
    // The page FindPage picks for this size and depth, at its natural size in the top-left corner.
    const QSize area = ui->imgFormat->size().expandedTo(QSize(1, 1));
    ui->imgFormat->setPixmap(QPixmap::fromImage(
        DrawnIcon(*icon_, area, Qt::white, info.Width, info.HeightTruncated(), info.BitCount, false)));
}

void TfrmIconProp::UpdateActions() {
    const int pages = icon_ ? icon_->PageCount() : 0;
    // Deleting needs at least two pages, so an icon is never left with no page at all.
    atDeleteFormat_->setEnabled(pages > 1);
    for (QAction* save : saveActions_)
        save->setEnabled(pages > 0);
    ui->sbtnSaveas->setEnabled(pages > 0);
}

void TfrmIconProp::atDeleteFormatExecute() {
    if (!icon_ || icon_->PageCount() <= 1 || ui->combFormats->currentIndex() < 0) return;
    if (dialogs_.Confirm(tr("Are you sure you want remove this format?")) != TConfirmResult::Yes) return;
    // The page index comes from the item data, not the combo position; SetIcon then rebuilds every
    // list and selects the first page again.
    icon_->DeletePage(static_cast<std::uint16_t>(ui->combFormats->currentData().toInt()));
    SetIcon(icon_);
}

void TfrmIconProp::atTool_SaveExecute(int tag) {
    if (!icon_ || icon_->PageCount() == 0 || ui->combFormats->currentIndex() < 0) return;
    const int page = ui->combFormats->currentData().toInt();
    TQvIconList pageList;
    // The export works on a new list with one icon that holds only the chosen page, so the
    // library's icon is left untouched.
    TQvIcon& pageIcon = pageList.Add();
    pageIcon.AddPage(icon_->Page(static_cast<std::uint16_t>(page)));

    const TSaveKind kind = SaveKindForTag(tag);
    const QString file = dialogs_.SavePageFile(kind.Filter, kind.Ext);
    if (file.isEmpty()) return;
    // The exported icon is named after the chosen file, without the part from its last dot onward.
    pageIcon.SetName(NameFromUtf8(QFileInfo(file).completeBaseName().toStdString()));
    TIconExport* exporter = io_.FindExporter(kind.Ext);
    // With no exporter for this extension the save ends without a message.
    if (!exporter) return;
    std::string error;
    if (!ExportPageTo(*exporter, pageList, file.toStdString(), error) &&
        !QString::fromStdString(error).trimmed().isEmpty())
        dialogs_.ShowMessage(QString::fromStdString(error));
}

void TfrmIconProp::LayoutFormatStrip() {
    QWidget* strip = ui->paneDelete;
    const int width = strip->width(), height = strip->height();
    const int deleteWidth = kStripButtonWidth, saveWidth = kStripButtonWidth;
    // Save sits at the right edge and delete to its left, with 1 px gaps; the combo takes the
    // rest. For a 200 px strip: save at x=175, delete at x=150, combo 149 px wide.
    ui->sbtnSaveas->setGeometry(width - saveWidth - 1, 0, saveWidth, height);
    ui->sbtnDelete->setGeometry(width - saveWidth - deleteWidth - 2, 0, deleteWidth, height);
    ui->combFormats->setGeometry(0, 0, std::max(0, width - 2 * deleteWidth - 3), height);
}

bool TfrmIconProp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == ui->paneDelete) {
            LayoutFormatStrip();
        } else if (watched == ui->imgFormat) {
            ShowSelectedPage();
        } else if (watched == ui->listbFormat->viewport()) {
            // Two columns, filled top to bottom.
            const int row = ui->listbFormat->fontMetrics().height() + 2;
            // A grid cell half the viewport wide gives two columns; the row is the font height
            // plus 2 px. The width never drops below 1.
            ui->listbFormat->setGridSize(QSize(std::max(1, ui->listbFormat->viewport()->width() / 2), row));
        }
    }
    // The event is passed on, so the watched widgets still handle their own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace vellorin
