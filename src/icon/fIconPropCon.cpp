/*
 * Wraps a TfrmIconProp pane in a modal dialog with a fixed client size, where the OK button and
 * Escape both close it through accept. ShowIconProperties builds the dialog on the stack, gives
 * the pane the caller's icon and the starting tab, and then runs it.
 */
#include "icon/fIconPropCon.h"

#include "app/qt/FixedDialog.h"
#include "icon/fIconProp.h"
#include "ui_fIconPropCon.h"

namespace vellorin {

namespace {
constexpr int kClientWidth = 323, kClientHeight = 303;
}

TfrmIconPropContainer::TfrmIconPropContainer(QWidget* parent, TIconIO& io, TDialogs& dialogs)
    : QDialog(parent), ui(new Ui::TfrmIconPropContainer) {
    ui->setupUi(this);
    content_ = new TfrmIconProp(ui->paneClient, io, dialogs);
    ui->paneClient->layout()->addWidget(content_);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    FixDialogBorder(*this, QSize(kClientWidth, kClientHeight));
}

TfrmIconPropContainer::~TfrmIconPropContainer() {
    delete ui;
}

void TfrmIconPropContainer::reject() {
    accept();
}

void ShowIconProperties(QWidget* parent, TQvIcon& icon, int tab, TIconIO& io, TDialogs& dialogs) {
    TfrmIconPropContainer dialog(parent, io, dialogs);
    // The pane gets the address of the caller's icon; the dialog is destroyed when exec returns,
    // so the pointer never outlives the reference it came from.
    dialog.Content().SetIcon(&icon);
    dialog.Content().SelectTab(tab);
    dialog.exec();
}

} // namespace vellorin
