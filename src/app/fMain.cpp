#include "app/fMain.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>

#include "app/fAbout.h"

namespace vellorin {

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmMain");
    CreateActions();
    statusBar()->setObjectName("StatusBar");
    setWindowTitle(LibraryCaption());
    resize(800, 600);
}

QString TfrmMain::LibraryCaption() const {
    QString name = fileName_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fileName_).fileName();
    return QStringLiteral("Vellorin 4.0 -- ") + name;
}

void TfrmMain::CreateActions() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    auto* exit = file->addAction(tr("E&xit"), this, &QWidget::close);
    exit->setObjectName("atFile_Exit");
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    auto* about = help->addAction(tr("&About..."), this, &TfrmMain::atHelp_AboutExecute);
    about->setObjectName("atHelp_About");
}

void TfrmMain::atHelp_AboutExecute() {
    TfrmAbout about(this);
    about.exec();
}

} // namespace vellorin
