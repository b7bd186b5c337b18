// TfrmCapture: the capture styles, the program's windows out of the way meanwhile, the dialog
// entry and the importer's source.
#include "io/fCapture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include "app/qt/FixedDialog.h"
#include "io/qt/capture2.h"
#include "io/qt/capture3.h"
#include "io/qt/capture4.h"
#include "ui_fCapture.h"

namespace vellorin {

namespace {

const char* const kSelectionError = "Error selecting rectangle, try again!";
// Indexes below this one map straight into kSquareSides, so index 2 is 32 x 32 and index 5 is 80 x
// 80.
constexpr int kCustomSize = 8; // index of "Custom" in combIconSize
constexpr int kSquareSides[] = {16, 24, 32, 48, 64, 80, 96, 128};
constexpr int kMaxCustomSide = 128;

// Width and height are edge differences: Left 10, Right 42 gives a width of 32.
QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

} // namespace

// The button group makes the four style buttons exclusive. Style() reads the buttons themselves,
// not the group's ids. The default ShowInformation opens a modal box kept above other windows.
TfrmCapture::TfrmCapture(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmCapture) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* styles = new QButtonGroup(this);
    styles->addButton(ui->rbDesktop, csDesktop);
    styles->addButton(ui->rbArea, csArea);
    styles->addButton(ui->rbWindow, csWindow);
    styles->addButton(ui->rbIcon, csIcon);
    ShowInformation = [](const QString& text) {
        QMessageBox box(QMessageBox::Information, tr("Information"), text, QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    };
    ui->editWidth->setValue(32);
    ui->editHeight->setValue(32);
    ui->combIconSize->setCurrentIndex(2); // "32 X 32"

    // When no pictures can be taken at all, Capture is disabled and Available's notice is shown.
    // Otherwise only the Window style may be disabled, with its own notice. The label appears only
    // when there is a notice.
    QString notice;
    if (!pictures_.Available(&notice)) {
        ui->btnCapture->setEnabled(false);
    } else if (!pictures_.CanPickWindows()) {
        ui->rbWindow->setEnabled(false);
        notice =
            tr("\"Window or Control\" needs an X11 desktop: this desktop does not tell programs where its "
               "windows are.");
    }
    if (!notice.isEmpty()) {
        ui->lbNotice->setText(notice);
        ui->lbNotice->setVisible(true);
    }

    // idToggled fires both for the button that turns off and for the one that turns on. Acting
    // only on `on` runs StyleChanged once per switch.
    connect(styles, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) StyleChanged();
    });
    connect(ui->combIconSize, &QComboBox::currentIndexChanged, this, &TfrmCapture::SizeChanged);
    connect(ui->btnCapture, &QPushButton::clicked, this, &TfrmCapture::CaptureClick);
    connect(ui->btnAbout, &QPushButton::clicked, this, &QDialog::reject);
    // The size combo was set before its signal was connected, so this first call sets every enable
    // state for the starting selection.
    StyleChanged();
    FixDialogBorder(*this);
}

TfrmCapture::~TfrmCapture() {
    delete ui;
}

// Falls back to csDesktop when none of the other three buttons is checked.
int TfrmCapture::Style() const {
    if (ui->rbArea->isChecked()) return csArea;
    if (ui->rbWindow->isChecked()) return csWindow;
    if (ui->rbIcon->isChecked()) return csIcon;
    return csDesktop;
}

void TfrmCapture::StyleChanged() {
    const bool icon = Style() == csIcon;
    ui->rgroupIconSize->setEnabled(icon);
    ui->combIconSize->setEnabled(icon);
    SizeChanged();
}

// The width and height fields are usable only in Icon style with "Custom" chosen; any other
// combination disables them.
void TfrmCapture::SizeChanged() {
    const bool custom = Style() == csIcon && ui->combIconSize->currentIndex() == kCustomSize;
    ui->editWidth->setEnabled(custom);
    ui->editHeight->setEnabled(custom);
    ui->lbIconSize->setEnabled(custom);
}

// A capture that returns TryAgain (an empty selection) starts the same style over. Done closes the
// dialog with OK; GivenUp leaves it open.
void TfrmCapture::CaptureClick() {
    TOutcome outcome = TOutcome::TryAgain;
    while (outcome == TOutcome::TryAgain) {
        switch (Style()) {
        case csArea:
            outcome = CaptureArea();
            break;
        case csWindow:
            outcome = CaptureWindowOrControl();
            break;
        case csIcon:
            outcome = CaptureIcon();
            break;
        default:
            outcome = CaptureDesktop();
            break;
        }
    }
    if (outcome == TOutcome::Done) accept();
}

// Each visible, not yet minimized top-level window is recorded with its state and then minimized,
// this dialog included. Popups and tooltips are left alone.
void TfrmCapture::MinimizeApplication() {
    minimized_.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isMinimized() || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip)
            continue;
        minimized_.emplace_back(w, w->windowState());
        w->showMinimized();
    }
}

// A QPointer is null for a window destroyed in the meantime, so that entry is skipped. The saved
// state, such as maximized, is put back before the dialog is brought to the front.
void TfrmCapture::RestoreApplication() {
    for (auto& [w, state] : minimized_)
        if (w) {
            w->setWindowState(state);
            w->show();
        }
    minimized_.clear();
    raise();
    activateWindow();
}

// A local event loop runs until the timer quits it. User input is held back, so clicks made during
// the wait do not reach the program. Negative delays count as 0.
void TfrmCapture::Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// On failure, the windows come back before the message, so the user can see and answer it.
bool TfrmCapture::TakeStill() {
    QString error;
    if (pictures_.TakeStill(error)) return true;
    RestoreApplication();
    ShowInformation(error);
    return false;
}

TfrmCapture::TOutcome TfrmCapture::CaptureDesktop() {
    MinimizeApplication();
    Wait(CaptureDelay);
    if (!TakeStill()) return TOutcome::GivenUp;
    Captured = ImageToBitmap(pictures_.CaptureScreen());
    RestoreApplication();
    return TOutcome::Done;
}

// The form lives in its own block so that it is destroyed before the second wait and the capture;
// otherwise it could appear in the picture. A selection with Left 50 and Right 50 has zero width
// and is retried.
TfrmCapture::TOutcome
TfrmCapture::CaptureSelection(const std::function<std::unique_ptr<TSelectionForm>()>& makeForm) {
    MinimizeApplication();
    Wait(CaptureDelay);
    if (!TakeStill()) return TOutcome::GivenUp;
    TRect r;
    {
        // The form takes its picture of the screen when it is made, after the wait.
        std::unique_ptr<TSelectionForm> form = makeForm();
        if (form->exec() != QDialog::Accepted) {
            RestoreApplication();
            return TOutcome::GivenUp;
        }
        r = form->Selection();
    }
    if (r.Left >= r.Right || r.Top >= r.Bottom) {
        RestoreApplication();
        ShowInformation(tr(kSelectionError));
        return TOutcome::TryAgain;
    }
    Wait(CaptureDelay);
    Captured = ImageToBitmap(pictures_.CaptureRect(ToQRect(r)));
    RestoreApplication();
    return TOutcome::Done;
}

TfrmCapture::TOutcome TfrmCapture::CaptureArea() {
    return CaptureSelection([this] { return std::make_unique<TForm2>(pictures_); });
}

// Once TForm3 is accepted, the window under the cursor at that moment is captured. A null picture
// leaves Captured as it was, but the outcome is still Done.
TfrmCapture::TOutcome TfrmCapture::CaptureWindowOrControl() {
    MinimizeApplication();
    Wait(CaptureDelay);
    {
        TForm3 form(pictures_);
        if (form.exec() != QDialog::Accepted) {
            RestoreApplication();
            return TOutcome::GivenUp;
        }
    }
    Wait(CaptureDelay);
    const QPoint p = QCursor::pos();
    const TWindowId window = pictures_.Windows().WindowAt(p.x(), p.y());
    const QImage picture = pictures_.CaptureWindow(window);
    if (!picture.isNull()) Captured = ImageToBitmap(picture);
    RestoreApplication();
    return TOutcome::Done;
}

// A preset index gives a square; index 3 gives 48 x 48. For Custom, both sides are valid only from
// 1 to 128, and false means nothing should be captured.
bool TfrmCapture::IconSquareSize(int& width, int& height) const {
    const int index = ui->combIconSize->currentIndex();
    if (index >= 0 && index < kCustomSize) {
        width = height = kSquareSides[index];
        return true;
    }
    width = ui->editWidth->value();
    height = ui->editHeight->value();
    return width >= 1 && width <= kMaxCustomSide && height >= 1 && height <= kMaxCustomSide;
}

TfrmCapture::TOutcome TfrmCapture::CaptureIcon() {
    int width = 0, height = 0;
    // Done closes the dialog with OK while Captured stays unchanged.
    if (!IconSquareSize(width, height)) return TOutcome::Done; // nothing is captured
    // The lambda captures width and height by reference. This works because CaptureSelection calls
    // it before this function returns.
    return CaptureSelection([&] {
        auto form = std::make_unique<TForm4>(pictures_);
        form->SetSquareSize(width, height);
        return form;
    });
}

// The bitmap is assigned only when the dialog was accepted.
bool RunScreenCapture(QWidget* parent, TBitmap& bitmap) {
    TfrmCapture dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    bitmap = dialog.Captured;
    return true;
}

// Cancelling reports kCaptureCanceled.
bool TCaptureDialogSource::Capture(TBitmap& bitmap, std::string& error) {
    TBitmap picture;
    if (!RunScreenCapture(parent_, picture)) {
        error = kCaptureCanceled;
        return false;
    }
    // Only an invalid custom size captures nothing, and the spin boxes never offer one.
    if (picture.Empty()) {
        error = "No picture was captured.";
        return false;
    }
    bitmap = std::move(picture);
    return true;
}

} // namespace vellorin
