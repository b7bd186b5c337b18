/*
 * Builds, fills and shows the library properties dialog. The constructor sets up the generated
 * form and connects OK to accept. Fill reads the icon list once to count images, add up sizes and
 * collect the distinct page formats, then writes the results into the labels.
 * ShowLibraryProperties creates the dialog on the stack, fills it and runs it modally, so Fill
 * always runs after setupUi has created the labels it looks up.
 */
#include "formats/fLibProp.h"

#include <QFileInfo>
#include <QLocale>
#include <cstdint>
#include <vector>

#include "app/qt/FixedDialog.h"
#include "icon/uIconList.h"
#include "ui_fLibProp.h"

namespace vellorin {

namespace {

// Number of format labels filled. Formats past the sixteenth still count in the group title but
// get no label.
constexpr int kFormatLabels = 16;
constexpr int kMinWidth = 288, kMinHeight = 360;

// The key for one format. Two pages share a label only when width, height and bit count are all
// equal, as the defaulted == compares all three fields.
struct TFormatRecord {
    std::uint16_t Width = 0, Height = 0, BitCount = 0;
    friend bool operator==(const TFormatRecord&, const TFormatRecord&) = default;
};

QString Thousands(qlonglong n) {
    return QLocale::system().toString(n);
}

} // namespace

TfrmLibProp::TfrmLibProp(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmLibProp) {
    ui->setupUi(this);
    // The folder reads like a label but can be selected and scrolled when long.
    ui->editPath->setStyleSheet("QLineEdit { background: palette(window); }");
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    FixDialogBorder(*this, QSize(kMinWidth, kMinHeight));
}

TfrmLibProp::~TfrmLibProp() {
    delete ui;
}

// Looks the label up by object name, so tag 3 finds "lbFormat3". findChild gives null when no
// child has that name.
QLabel* TfrmLibProp::FormatLabel(int tag) const {
    return findChild<QLabel*>(QString("lbFormat%1").arg(tag));
}

void TfrmLibProp::Fill(const TQvIconList& list, const QString& fileName) {
    if (!fileName.trimmed().isEmpty()) {
        QFileInfo file(fileName);
        ui->lbFileName->setText(file.fileName());
        // The folder is the path with the file part cut off its end, so "C:/icons/set.icl" gives
        // "C:/icons/" with the trailing separator kept.
        ui->editPath->setText(QString(fileName).left(fileName.size() - file.fileName().size()));
    } else {
        ui->lbFileName->setText("Untitled");
        ui->editPath->clear();
    }
    ui->editPath->setCursorPosition(0);
    ui->lbIconCount->setText(Thousands(list.Count()));

    // size adds each icon's name length and every page's size. formats keeps the order of first
    // appearance, so label 1 shows the first format met.
    qlonglong images = 0, size = 0;
    std::vector<TFormatRecord> formats;
    for (int i = 0; i < list.Count(); ++i) {
        const TQvIcon& icon = list.Items(i);
        images += icon.PageCount();
        size += static_cast<qlonglong>(icon.Name().size());
        for (int p = 0; p < icon.PageCount(); ++p) {
            const auto page = static_cast<std::uint16_t>(p);
            size += icon.PageSize(page);
            const TPageInfo info = icon.PageInfo(page);
            const TFormatRecord format{static_cast<std::uint16_t>(info.Width),
                                       static_cast<std::uint16_t>(info.HeightTruncated()),
                                       static_cast<std::uint16_t>(info.BitCount)};
            if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
        }
    }
    for (int k = 1; k <= kFormatLabels; ++k) {
        QLabel* label = FormatLabel(k);
        if (k <= static_cast<int>(formats.size())) {
            const TFormatRecord& f = formats[static_cast<std::size_t>(k - 1)];
            TPageInfo info;
            info.Width = f.Width;
            info.Height = f.Height;
            info.BitCount = f.BitCount;
            label->setText(QString::fromStdString(PageCaption(info)));
            label->setVisible(true);
        } else {
            label->clear();
            label->setVisible(false);
        }
    }
    ui->groupbFormats->setTitle(QString("Image formats (%1)").arg(formats.size()));
    ui->lbSize->setText(QString("Icon size: %1 bytes").arg(Thousands(size)));
    ui->lbImageCount->setText(Thousands(images));
}

void ShowLibraryProperties(QWidget* parent, const TQvIconList& list, const QString& fileName) {
    TfrmLibProp dialog(parent);
    dialog.Fill(list, fileName);
    dialog.exec();
}

} // namespace vellorin
