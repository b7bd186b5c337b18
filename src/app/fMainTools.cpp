// TfrmMain: the Camera and the HTML generator commands with their update rules.
#include <QAction>

#include "app/fMain.h"
#include "app/qt/Dialogs.h"
#include "view/qt/ImageListView2.h"

namespace vellorin {

namespace {
// What the tools are told about the library: its path, or "Untitled" for an unsaved one.
QString LibraryTitle(const QString& libraryFileName) {
    return libraryFileName.trimmed().isEmpty() ? QString("Untitled") : libraryFileName;
}
} // namespace

void TfrmMain::atTool_CameraUpdate() {
    findChild<QAction*>("atTool_Camera")
        ->setEnabled(!view_->PaintBitmap().isNull() && adapter_.GetCount() > 0);
}

void TfrmMain::atTool_CameraExecute() {
    if (view_->PaintBitmap().isNull() || adapter_.GetCount() == 0) return;
    dialogs_->Camera(config_, view_->PaintBitmap(), LibraryTitle(libraryFileName_));
}

void TfrmMain::atTool_HTMLGenUpdate() {
    findChild<QAction*>("atTool_HTMLGen")->setEnabled(adapter_.GetCount() > 0);
}

void TfrmMain::atTool_HTMLGenExecute() {
    if (adapter_.GetCount() == 0) return;
    dialogs_->HTMLGenerator(config_, adapter_, LibraryTitle(libraryFileName_));
}

} // namespace vellorin
