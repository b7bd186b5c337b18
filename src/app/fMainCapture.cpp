// TfrmMain's screen capture: Tools > "Capture icon from screen..." runs the screen-capture
// importer and adds its picture to the library as a new icon.
#include <QAction>

#include "app/fMain.h"
#include "app/qt/Dialogs.h"
#include "icon/uIcon.h"
#include "io/fCapture.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {
// Every captured icon gets this same name; nothing here makes it unique among earlier captures.
const char* const kCapturedIconName = "Screen Capture";
}

void TfrmMain::CreateCaptureAction() {
    // The form owns the capture source and keeps it alive; io_ receives only the raw pointer.
    captureSource_ = std::make_unique<TCaptureDialogSource>(this);
    io_.SetScreenCaptureSource(captureSource_.get());
    connect(MakeAction("atTool_Capture", tr("Capture icon from screen..."),
                       tr("Capture a picture of the screen and add it into current library as an icon"),
                       QKeySequence(Qt::Key_F8)),
            &QAction::triggered, this, &TfrmMain::atTool_CaptureExecute);
}

void TfrmMain::atTool_CaptureExecute() {
    // The importer can be null, and then the command does nothing.
    TIconImport* importer = io_.ScreenCaptureImporter;
    if (!importer) return;
    TBitmap picture;
    std::uint16_t page = 0;
    // The capture reads no file, so the name is empty and the page is 0; the importer fills the
    // picture in place.
    if (!importer->ImportPage(std::string(), page, &picture)) {
        // A cancelled capture ends silently; only a real error is shown.
        if (importer->LastError != kCaptureCanceled)
            dialogs_->ShowMessage(QString::fromStdString(importer->LastError));
        return;
    }
    // The icon is built on its own and added only after its page is made, so a failed conversion
    // leaves the library unchanged.
    auto icon = std::make_unique<TQvIcon>();
    if (!icon->AddPageFromBitmap(picture, false, 0, 0)) {
        dialogs_->ShowMessage(QString::fromStdString(icon->LastError));
        return;
    }
    icon->SetName(kCapturedIconName);
    document_.Add(std::move(icon));
    // The new icon is the last item. With 5 icons after adding, AddItems(4, 4) adds that one index
    // to the view.
    adapter_.AddItems(document_.Count() - 1, document_.Count() - 1);
    RefreshView(true, false);
    UpdateActions();
}

} // namespace vellorin
