// TfrmCapture ("Screen Capture"): the user takes a picture of the desktop, of a dragged area, of
// one window or control, or of an icon-sized square; the dialog entry hands it to a caller's
// bitmap, and TCaptureDialogSource lets the screen-capture importer run the dialog.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "io/qt/ScrnCap.h"
#include "io/uPlugInImp.h"
#include "platform/TBitmap.h"

namespace Ui {
class TfrmCapture;
}

namespace vellorin {

class TSelectionForm;

// What the screen-capture importer reports when the user cancels the dialog.
inline constexpr const char* kCaptureCanceled = "User canceled.";

class TfrmCapture : public QDialog {
    Q_OBJECT
  public:
    enum TStyle { csDesktop = 0, csArea = 1, csWindow = 2, csIcon = 3 };

    explicit TfrmCapture(QWidget* parent = nullptr);
    ~TfrmCapture() override;

    // The picture taken; empty until a capture produced one.
    TBitmap Captured;
    // How long the program's windows get to leave the screen before a picture is taken.
    int CaptureDelay = 800;
    // Shows an information message with an OK button (tests answer it themselves).
    std::function<void(const QString&)> ShowInformation;

    int Style() const;
    // Runs the capture of the selected style and closes the dialog with OK, also when nothing
    // was captured; a selection given up with Escape leaves the dialog open.
    void CaptureClick();

  private:
    enum class TOutcome { Done, TryAgain, GivenUp };

    void StyleChanged();
    void SizeChanged();
    TOutcome CaptureDesktop();
    // Area and Icon: the user selects on a form of the kind `makeForm` makes; an empty or
    // inverted selection is told and tried again.
    TOutcome CaptureSelection(const std::function<std::unique_ptr<TSelectionForm>()>& makeForm);
    TOutcome CaptureArea();
    TOutcome CaptureWindowOrControl();
    TOutcome CaptureIcon();
    bool IconSquareSize(int& width, int& height) const;
    // The program's windows leave the screen for a capture and come back after it.
    void MinimizeApplication();
    void RestoreApplication();
    // Lets the window system catch up for `ms` while the user's input waits.
    void Wait(int ms);
    // The portal's still picture where one is needed; false after telling the user why not.
    bool TakeStill();

    Ui::TfrmCapture* ui;
    TScreenPictures pictures_;
    std::vector<std::pair<QPointer<QWidget>, Qt::WindowStates>> minimized_;
};

// The dialog entry: runs TfrmCapture; on OK the picture goes into `bitmap` (which is untouched
// otherwise) and the result is true.
bool RunScreenCapture(QWidget* parent, TBitmap& bitmap);

// The screen-capture importer's source of pictures: the dialog, over `parent`.
class TCaptureDialogSource : public TScreenCaptureSource {
  public:
    explicit TCaptureDialogSource(QWidget* parent) : parent_(parent) {}
    bool Capture(TBitmap& bitmap, std::string& error) override;

  private:
    QPointer<QWidget> parent_;
};

} // namespace vellorin
