/*
 * Builds the About dialog from its form, with the program-name label enlarged 1.6 times and
 * bolded; OK accepts, and the destructor frees the form.
 */
#include "app/fAbout.h"

#include "ui_fAbout.h"

namespace vellorin {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmAbout) {
    ui->setupUi(this);
    QFont big = ui->lbProgram->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    ui->lbProgram->setFont(big);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmAbout::~TfrmAbout() {
    delete ui;
}

} // namespace vellorin
