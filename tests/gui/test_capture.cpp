// Screen capture on a real X server: the test starts its own Xvfb and a helper copy of itself
// that shows a window of known pixels with a native child window, then drives the selection
// forms as a user would. Without an X server every case is skipped, saying why.
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "io/fCapture.h"
#include "io/qt/ScrnCap.h"
#include "io/qt/capture3.h"
#include "io/uPlugInImp.h"

using namespace vellorin;

namespace {

constexpr int kScreenW = 800, kScreenH = 600;
// Screen rectangle of the helper's frameless window. Pattern coordinates count from its top-left,
// so screen point (105, 87) shows PatternPixel(5, 7).
const QRect kPatternWindow(100, 80, 300, 200);
// On screen this becomes (140, 110) with size 90 x 70, after translation by the pattern window's
// (100, 80).
const QRect kChildWindow(40, 30, 90, 70); // inside the pattern window
// Blue is 200 here, and every pattern pixel has blue 60, so no pattern pixel can match this
// colour.
const QColor kChildColor(250, 20, 200);

// Red and green follow x and y, so a pixel's colour shows where in the window it came from. For
// example, (5, 7) gives rgb(35, 35, 60) and (200, 120) gives rgb(1400 % 256 = 120, 600 % 256 = 88,
// 60).
QRgb PatternPixel(int x, int y) {
    return qRgb((x * 7) % 256, (y * 5) % 256, 60);
}

// ---- The helper process: a window of known pixels ------------------------------------------

class PatternWidget : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Fills an RGB32 image the size of the widget pixel by pixel and draws it at the origin, so
    // widget-local pixel (x, y) is exactly PatternPixel(x, y).
    void paintEvent(QPaintEvent*) override {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                image.setPixel(x, y, PatternPixel(x, y));
        QPainter(this).drawImage(0, 0, image);
    }
};

// Body of the helper process that main starts with "--pattern". It prints "ready" for initTestCase
// to wait on, then runs until cleanupTestCase kills it.
int RunPatternWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    PatternWidget top;
    // Without a frame, the content starts exactly at kPatternWindow's top-left, which the pixel
    // checks rely on.
    top.setWindowFlag(Qt::FramelessWindowHint);
    top.setGeometry(kPatternWindow);
    auto* child = new QWidget(&top);
    // Because the child is native, the window-selection form can list it as an entry with its own
    // rectangle.
    child->setAttribute(Qt::WA_NativeWindow); // a window of its own on the server: a "control"
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, kChildColor);
    child->setPalette(palette);
    child->setGeometry(kChildWindow);
    top.show();
    // The delay gives the window time to be mapped and painted before any capture. The flush
    // matters because stdout to a pipe is block-buffered, and the parent reads "ready" as soon as
    // it is written.
    QTimer::singleShot(500, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}

// ---- The X server -----------------------------------------------------------------------------

struct XServer {
    // -1 means no Xvfb is running. Stop resets Pid to this value.
    pid_t Pid = -1;
    // The reason Start failed. main copies it into gNoX.
    QString Problem;

    // Starts Xvfb on a free display it picks itself and points DISPLAY at it.
    bool Start() {
        // Xvfb writes the display number it chose, followed by a newline, to the write end named
        // by -displayfd.
        int fds[2];
        if (::pipe(fds) != 0) return Fail("no pipe");
        // The child closes the read end and replaces itself with Xvfb. If exec fails it exits with
        // 127, so it never runs the test code.
        Pid = ::fork();
        if (Pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent closed the write end above, so the read below sees end of file if Xvfb exits
        // without writing a number.
        if (Pid < 0) return Fail("fork failed");
        // Collects characters until a newline, end of file, a read error, or 10 seconds without
        // data. In each failure case the result stays empty or partial.
        std::string display;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        ::close(fds[0]);
        // Fail also stops the process, so a started but silent Xvfb is killed.
        if (display.empty()) return Fail("Xvfb could not be started (is the xvfb package installed?)");
        // For example, "1" becomes ":1". It is set before the QApplication in main exists, and the
        // pattern helper inherits it.
        qputenv("DISPLAY", QByteArray(":") + display.c_str());
        // Forces the X11 platform plugin, so the test really draws and grabs on this server.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    // Records the reason and stops the server, then returns false so Start can write `return
    // Fail(...)`.
    bool Fail(const char* why) {
        Problem = QString::fromLatin1(why);
        Stop();
        return false;
    }
    // Terminates and reaps Xvfb. Pid is reset to -1, so a second call does nothing.
    void Stop() {
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            ::waitpid(Pid, nullptr, 0);
        }
        Pid = -1;
    }
};

// Set by main before any test runs. When it is non-empty, initTestCase skips every case.
QString gNoX; // why there is no X server, when there is none

// ---- Driving the modal forms --------------------------------------------------------------

// Each step acts on the next shown top-level widget with its object name, in order.
class FormDriver : public QObject {
  public:
    // Name is matched against a top-level widget's objectName, and Act then runs on that widget.
    struct Step {
        QString Name;
        std::function<void(QWidget*)> Act;
    };
    // Polls every 20 ms. Timers keep firing inside the modal loops that CaptureClick opens, so the
    // driver must exist before the call that shows the forms.
    explicit FormDriver(QList<Step> steps) : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, &FormDriver::Tick);
        timer_.start(20);
    }
    // True once every step has acted. Tests check it to prove that each expected form really
    // appeared.
    bool Done() const { return steps_.isEmpty(); }

  private:
    // busy_ blocks re-entry, because qWaitForWindowExposed and qWait spin the event loop where
    // this timer fires again. A step is removed before acting, so if its window is never exposed
    // the step is dropped unrun.
    void Tick() {
        if (steps_.isEmpty() || busy_) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Skipping last_ means two steps with the same name need a second instance of the
            // form, such as Form2 shown again after a failed selection.
            if (w->objectName() != steps_.first().Name || !w->isVisible() || w == last_) continue;
            busy_ = true;
            last_ = w;
            const Step step = steps_.takeFirst();
            if (QTest::qWaitForWindowExposed(w)) {
                QTest::qWait(50);
                step.Act(w);
            }
            busy_ = false;
            return;
        }
    }
    QList<Step> steps_;
    QTimer timer_;
    // A QPointer, so it becomes null once the previous form is deleted and stops hiding a new
    // widget.
    QPointer<QWidget> last_;
    bool busy_ = false;
};

// Maps the screen point into widget coordinates. A move carries no event button, and a release
// leaves no button held. The event is delivered synchronously, without going through the X server.
void Mouse(QWidget* w, QEvent::Type type, QPoint screenPoint, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint local = w->mapFromGlobal(screenPoint);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(local), QPointF(screenPoint),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Presses at `from`, makes one move to `to`, and releases there, with no intermediate positions.
void Drag(QWidget* form, QPoint from, QPoint to) {
    Mouse(form, QEvent::MouseButtonPress, from);
    Mouse(form, QEvent::MouseMove, to);
    Mouse(form, QEvent::MouseButtonRelease, to);
}

// The screen's pixels of `rect` as the server has them now.
TBitmap ScreenNow(const QRect& rect) {
    // Window id 0 grabs from the whole screen, so `rect` is in screen coordinates.
    return ImageToBitmap(QGuiApplication::primaryScreen()
                             ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                             .toImage());
}

// Returns false on any size mismatch. Otherwise it compares every pixel through GetPixel.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Drops alpha and builds the same TColor that GetPixel returns, so the two compare directly.
TColor ToTColor(QRgb c) {
    return RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
}

} // namespace

class TestCapture : public QObject {
    Q_OBJECT

    QProcess pattern_;

    // `style` is the object name of the radio button that selects the capture mode.
    std::unique_ptr<TfrmCapture> Dialog(const char* style) {
        auto dialog = std::make_unique<TfrmCapture>();
        dialog->CaptureDelay = 300; // time for the helper to repaint what a closed form uncovers
        dialog->findChild<QRadioButton*>(style)->setChecked(true);
        return dialog;
    }

  private slots:
    // Starts this same executable as the pattern helper and waits up to 20 s for its first output,
    // which must contain "ready".
    void initTestCase() {
        if (!gNoX.isEmpty()) QSKIP(qPrintable("no X server for screen capture: " + gNoX));
        pattern_.start(QCoreApplication::applicationFilePath(), {"--pattern"});
        QVERIFY(pattern_.waitForStarted());
        QVERIFY(pattern_.waitForReadyRead(20000));
        QVERIFY(pattern_.readAll().contains("ready"));
    }
    // Kills the helper and waits, so it does not outlive the test.
    void cleanupTestCase() {
        pattern_.kill();
        pattern_.waitForFinished();
    }

    // Checks the defaults. The icon-size group is enabled only with rbIcon, and the width box only
    // with "Custom", within 8 to 128.
    void dialogStartsOnDesktopAndEnablesSizesForIcon() {
        TfrmCapture dialog;
        QCOMPARE(dialog.windowTitle(), QString("Screen Capture"));
        QVERIFY(dialog.findChild<QRadioButton*>("rbDesktop")->isChecked());
        auto* sizes = dialog.findChild<QComboBox*>("combIconSize");
        auto* width = dialog.findChild<QSpinBox*>("editWidth");
        QCOMPARE(sizes->currentText(), QString("32 X 32"));
        QCOMPARE(width->value(), 32);
        QCOMPARE(width->minimum(), 8);
        QCOMPARE(width->maximum(), 128);
        QVERIFY(!dialog.findChild<QGroupBox*>("rgroupIconSize")->isEnabled());
        dialog.findChild<QRadioButton*>("rbIcon")->setChecked(true);
        QVERIFY(dialog.findChild<QGroupBox*>("rgroupIconSize")->isEnabled());
        QVERIFY(!width->isEnabled());
        sizes->setCurrentText("Custom");
        QVERIFY(width->isEnabled());
        QVERIFY(dialog.findChild<QRadioButton*>("rbWindow")->isEnabled()); // X11 finds windows
        QVERIFY(dialog.findChild<QPushButton*>("btnCapture")->isDefault());
    }

    // Desktop mode opens no selection form. The capture is the whole 800 x 600 screen, and (105,
    // 87) must hold PatternPixel(5, 7).
    void desktopGivesTheWholeScreen() {
        auto dialog = Dialog("rbDesktop");
        dialog->CaptureClick();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->Captured.Width(), kScreenW);
        QCOMPARE(dialog->Captured.Height(), kScreenH);
        const QPoint p = kPatternWindow.topLeft() + QPoint(5, 7);
        QCOMPARE(dialog->Captured.GetPixel(p.x(), p.y()), ToTColor(PatternPixel(5, 7)));
    }

    void iconSquaresAreTakenWhereTheSquareWas_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("48 X 48") << "48 X 48" << 48 << 48;
        QTest::newRow("Custom 17 X 9") << "Custom" << 17 << 9;
    }
    // Form4 follows the mouse. The move to (10, 10) and then to `corner`, followed by the release,
    // places the square's top-left at `corner`.
    void iconSquaresAreTakenWhereTheSquareWas() {
        QFETCH(QString, size);
        QFETCH(int, width);
        QFETCH(int, height);
        auto dialog = Dialog("rbIcon");
        dialog->findChild<QComboBox*>("combIconSize")->setCurrentText(size);
        dialog->findChild<QSpinBox*>("editWidth")->setValue(width);
        dialog->findChild<QSpinBox*>("editHeight")->setValue(height);
        // A 48 x 48 square from (300, 200) ends at (347, 247). That is inside the pattern window
        // (x 100 to 399, y 80 to 279) and right of the child, which ends at x 229.
        const QPoint corner(300, 200); // in the pattern, beside the child window
        FormDriver driver({{"Form4", [&](QWidget* form) {
                                Mouse(form, QEvent::MouseMove, QPoint(10, 10));
                                Mouse(form, QEvent::MouseMove, corner);
                                Mouse(form, QEvent::MouseButtonRelease, corner);
                            }}});
        dialog->CaptureClick();
        QVERIFY(driver.Done());
        QCOMPARE(dialog->Captured.Width(), width);
        QCOMPARE(dialog->Captured.Height(), height);
        // Compared with a live grab. This works because CaptureDelay lets the helper repaint what
        // the closed forms uncovered.
        QVERIFY(SamePixels(dialog->Captured, ScreenNow(QRect(corner, QSize(width, height)))));
        // (300, 200) minus (100, 80) is (200, 120), so the first pixel must be rgb(120, 88, 60).
        const QPoint inPattern = corner - kPatternWindow.topLeft();
        QCOMPARE(dialog->Captured.GetPixel(0, 0), ToTColor(PatternPixel(inPattern.x(), inPattern.y())));
    }

    // The first drag ends up and to the left of its start, which counts as an inverted rectangle.
    // It must give one message and show Form2 again. The second drag, from (110, 90) to (160,
    // 130), gives 50 x 40 starting at pattern pixel (10, 10).
    void invertedAreaIsToldAndSelectedAgain() {
        auto dialog = Dialog("rbArea");
        QStringList told;
        // Collects messages instead of showing a message box, which would block the test.
        dialog->ShowInformation = [&](const QString& text) { told << text; };
        FormDriver driver({{"Form2", [](QWidget* form) { Drag(form, QPoint(300, 300), QPoint(200, 250)); }},
                           {"Form2", [](QWidget* form) { Drag(form, QPoint(110, 90), QPoint(160, 130)); }}});
        dialog->CaptureClick();
        QVERIFY(driver.Done());
        QCOMPARE(told, QStringList{"Error selecting rectangle, try again!"});
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->Captured.Width(), 50);
        QCOMPARE(dialog->Captured.Height(), 40);
        QCOMPARE(dialog->Captured.GetPixel(0, 0), ToTColor(PatternPixel(10, 10)));
    }

    // Escape on the area form must leave the dialog not accepted and Captured empty.
    void escapeGivesUpAndKeepsTheDialog() {
        auto dialog = Dialog("rbArea");
        FormDriver driver({{"Form2", [](QWidget* form) { QTest::keyClick(form, Qt::Key_Escape); }}});
        dialog->CaptureClick();
        QVERIFY(driver.Done());
        QVERIFY(dialog->result() != QDialog::Accepted);
        QVERIFY(dialog->Captured.Empty());
    }

    // `listed` checks that the native child appears among the form's entries. `framed` encodes the
    // highlighted rectangle as width * 1000 + height, so 90 x 70 gives 90070; the -2 start value
    // can never match that.
    void windowOrControlTakesTheSmallestWindowUnderTheMouse() {
        auto dialog = Dialog("rbWindow");
        const QRect child = kChildWindow.translated(kPatternWindow.topLeft());
        const QPoint inChild = child.center();
        bool listed = false;
        int framed = -2;
        FormDriver driver({{"Form3", [&](QWidget* w) {
                                auto* form = static_cast<TForm3*>(w);
                                // TRect right and bottom are one past QRect's inclusive right()
                                // and bottom(), so the child is {140, 110, 230, 180}.
                                for (const TWindowEntry& e : form->Entries())
                                    listed =
                                        listed || (e.Rect == TRect{child.left(), child.top(),
                                                                   child.right() + 1, child.bottom() + 1});
                                // A faster form timer, plus moving the server's pointer as well as
                                // sending the move, lets the highlight follow within QTRY_VERIFY's
                                // wait.
                                form->Timer1().setInterval(10);
                                QCursor::setPos(inChild);
                                Mouse(form, QEvent::MouseMove, inChild);
                                QTRY_VERIFY(form->Highlighted() >= 0);
                                const TRect& r = form->Entries()[std::size_t(form->Highlighted())].Rect;
                                framed = r.Width() * 1000 + r.Height();
                                Mouse(form, QEvent::MouseButtonRelease, inChild);
                            }}});
        dialog->CaptureClick();
        QVERIFY(driver.Done());
        QVERIFY(listed);
        QCOMPARE(framed, kChildWindow.width() * 1000 + kChildWindow.height());
        QCOMPARE(dialog->Captured.Width(), kChildWindow.width());
        QCOMPARE(dialog->Captured.Height(), kChildWindow.height());
        // Pixel (3, 3) lies inside the child, which is filled with kChildColor.
        QCOMPARE(dialog->Captured.GetPixel(3, 3), ToTColor(kChildColor.rgb()));
    }

    // btnAbout is clicked on two successive capture dialogs: the first for RunScreenCapture, the
    // second for the importer's dialog source. Both must give up and leave the 5 x 4 bitmap and
    // its red pixel unchanged.
    void cancelLeavesTheBitmapAndTheImporterSaysSo() {
        FormDriver cancelTwice(
            {{"frmCapture", [](QWidget* w) { w->findChild<QPushButton*>("btnAbout")->click(); }},
             {"frmCapture", [](QWidget* w) { w->findChild<QPushButton*>("btnAbout")->click(); }}});
        TBitmap bitmap(5, 4);
        bitmap.SetPixel(1, 1, RGB(255, 0, 0));
        QVERIFY(!RunScreenCapture(nullptr, bitmap));
        QCOMPARE(bitmap.Width(), 5);
        QCOMPARE(bitmap.GetPixel(1, 1), RGB(255, 0, 0));

        TIconImport_ScnCap importer;
        TCaptureDialogSource source(nullptr);
        importer.Source = &source;
        std::uint16_t page = 0;
        QVERIFY(!importer.ImportPage("", page, &bitmap));
        QCOMPARE(QString::fromStdString(importer.LastError), QString("User canceled."));
        QVERIFY(cancelTwice.Done());
        QCOMPARE(bitmap.Width(), 5);
    }
};

// With "--pattern" the program acts as the helper. Otherwise, if Xvfb fails, it records why and
// uses the offscreen platform, so QApplication can still start and every case skips.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--pattern") == 0) return RunPatternWindow(argc, argv);
    XServer server;
    if (!server.Start()) {
        gNoX = server.Problem;
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        // The scope destroys QApplication before Stop kills the server it is connected to.
        QApplication app(argc, argv);
        TestCapture test;
        result = QTest::qExec(&test, argc, argv);
    }
    server.Stop();
    return result;
}

#include "test_capture.moc"
