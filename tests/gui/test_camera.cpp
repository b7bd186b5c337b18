// The Camera dialog off-screen: its format list and target, the size limits, saving at the
// smallest and largest sizes, failures that keep it open, its settings, and the main window's
// Camera command.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fMain.h"
#include "gui/ScriptedDialogs.h"
#include "icon/PageBuilder.h"
#include "io/ISee.h"
#include "settings/uConf.h"
#include "view/fCamera.h"
#include "view/qt/ImageListView2.h"

using namespace vellorin;

class TestCamera : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Camera is declared last, so it is destroyed first, before the Config, Dialogs and Picture it
    // was given.
    struct Fixture {
        std::unique_ptr<TConfig> Config;
        test::ScriptedDialogs Dialogs;
        QImage Picture;
        std::unique_ptr<TfrmCamera> Camera;
        template <typename T> T* Child(const char* name) {
            T* w = Camera->findChild<T*>(name);
            // Aborts the test on a missing widget rather than returning null to dereference.
            if (!w) qFatal("no widget %s", name);
            return w;
        }
    };
    // A Camera over a 100 x 80 picture, red on the left half and blue on the right.
    std::unique_ptr<Fixture> Open(const QString& format = "bmp", const QString& library = "Untitled") {
        auto f = std::make_unique<Fixture>();
        f->Config = std::make_unique<TConfig>(Path("settings.ini").toStdString());
        f->Config->SaveOnDestroy = false;
        // The stored Camera/Format value is what the dialog preselects on opening.
        f->Config->SetString("Camera", "Format", format.toStdString());
        f->Picture = QImage(100, 80, QImage::Format_RGB32);
        f->Picture.fill(Qt::red);
        for (int y = 0; y < 80; ++y)
            for (int x = 50; x < 100; ++x)
                f->Picture.setPixel(x, y, qRgb(0, 0, 255));
        // The library path decides the initial target: a file path keeps its folder and base name,
        // while "Untitled" goes to the home directory.
        f->Camera = std::make_unique<TfrmCamera>(nullptr, *f->Config, f->Dialogs, f->Picture, library);
        return f;
    }
    static int FormatIndex(Fixture& f, const QString& ext) {
        // findData returns -1 when the extension is not in the list.
        return f.Child<QComboBox>("combFormats")->findData(ext);
    }

  private slots:
    void opensWithTheStoredFormatAndATargetBesideTheLibrary() {
        auto f = Open("png", "/libraries/Tools.icl");
        QCOMPARE(f->Camera->windowTitle(), QString("Activity -- Camera"));
        auto* formats = f->Child<QComboBox>("combFormats");
        // The stored "png" matches the listed "PNG" entry, yet the target keeps the stored
        // lowercase extension.
        QCOMPARE(formats->currentData().toString(), QString("PNG"));
        QCOMPARE(formats->currentText(), QString("Portable Network Graphics (*.PNG)"));
        // Only the formats the bridge writes, in its table order.
        QCOMPARE(formats->count(), 15);
        QCOMPARE(formats->itemData(0).toString(), QString("BMP"));
        QCOMPARE(f->Child<QLineEdit>("editTarget")->text(), QString("/libraries/Tools.png"));
        QCOMPARE(f->Child<QSpinBox>("editWidth")->value(), 100);
        QCOMPARE(f->Child<QSpinBox>("editHeight")->value(), 80);

        auto untitled = Open();
        QCOMPARE(untitled->Child<QLineEdit>("editTarget")->text(), QDir::homePath() + "/Untitled.bmp");
    }

    void anUnlistedFormatIsRefusedUntilOneIsChosen() {
        auto f = Open("xyz");
        // An unknown stored format shows the first entry, BMP, but Save still refuses until a
        // format is chosen.
        QCOMPARE(f->Child<QComboBox>("combFormats")->currentIndex(), 0);
        f->Child<QLineEdit>("editTarget")->setText(Path("shot.bmp"));
        QVERIFY(!f->Camera->Save());
        QCOMPARE(f->Dialogs.Messages, QStringList{"Save not support this format"});
        QVERIFY(!QFile::exists(Path("shot.bmp")));
        // A refused save leaves the dialog's result at Rejected.
        QCOMPARE(f->Camera->result(), int(QDialog::Rejected));
    }

    void choosingAFormatFollowsInTargetAndSaveFilter() {
        auto f = Open();
        auto* target = f->Child<QLineEdit>("editTarget");
        target->setText(Path("shot.bmp"));
        // Choosing TIF swaps only the target's extension: shot.bmp becomes shot.TIF.
        f->Camera->ChooseFormat(FormatIndex(*f, "TIF"));
        QCOMPARE(target->text(), Path("shot.TIF"));
        f->Dialogs.SaveAnswers = {Path("picked.TIF")};
        f->Camera->Browse();
        // The save dialog gets the format's description and pattern joined by "|".
        QCOMPARE(f->Dialogs.SaveFilters.last(), QString("Tagged Image File Format (*.TIF)|*.TIF"));
        QCOMPARE(target->text(), Path("picked.TIF"));
        // Cancelling the save dialog keeps the target; an emptied target disables OK.
        f->Camera->Browse();
        QCOMPARE(target->text(), Path("picked.TIF"));
        // A whitespace-only target counts as empty.
        target->setText("  ");
        QVERIFY(!f->Child<QPushButton>("btnOK")->isEnabled());
    }

    void sizeFieldsKeepWithinLimits() {
        auto f = Open();
        auto* width = f->Child<QSpinBox>("editWidth");
        // Values below 8 clamp to 8, and values above 4096 clamp to 4096.
        width->setValue(7);
        QCOMPARE(width->value(), 8);
        width->setValue(5000);
        QCOMPARE(width->value(), 4096);
    }

    void savesTheScaledPicture_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("format");
        QTest::newRow("smallest") << 8 << 8 << "BMP";
        QTest::newRow("largest") << 4096 << 4096 << "BMP";
        QTest::newRow("wide PNG") << 300 << 20 << "PNG";
    }
    void savesTheScaledPicture() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, format);
        auto f = Open(format);
        f->Child<QSpinBox>("editWidth")->setValue(width);
        f->Child<QSpinBox>("editHeight")->setValue(height);
        const QString file = Path("picture." + format.toLower());
        f->Child<QLineEdit>("editTarget")->setText(file);
        // With "open when done" checked, a successful save passes the file's URL to OpenUrl.
        f->Child<QCheckBox>("ckOpen")->setChecked(true);
        QVERIFY(f->Camera->Save());
        QVERIFY(f->Dialogs.Messages.isEmpty());
        QCOMPARE(f->Camera->result(), int(QDialog::Accepted));
        QCOMPARE(f->Dialogs.Urls, QStringList{QUrl::fromLocalFile(file).toString()});
        TISeeBitmap back;
        back.LoadFromFile(file.toStdString());
        QVERIFY2(back.LastError.empty(), back.LastError.c_str());
        QCOMPARE(back.Width(), width);
        QCOMPARE(back.Height(), height);
        // Scaling keeps the halves: even at width 8, column 0 is still red and column 7 still
        // blue.
        QCOMPARE(back.GetPixel(0, height / 2), RGB(255, 0, 0));
        QCOMPARE(back.GetPixel(width - 1, height / 2), RGB(0, 0, 255));
        // The smallest and largest rows share picture.bmp, so each row removes its file before the
        // next row writes.
        QFile::remove(file);
    }

    void aRefusedSaveKeepsTheDialogOpen() {
        auto f = Open();
        // The folder does not exist, so writing fails and the reader's message is shown.
        f->Child<QLineEdit>("editTarget")->setText(Path("no/such/folder/shot.bmp"));
        QVERIFY(!f->Camera->Save());
        QCOMPARE(f->Dialogs.Messages.size(), 1);
        QVERIFY(!f->Dialogs.Messages[0].isEmpty());
        QVERIFY(f->Dialogs.Urls.isEmpty());
        QCOMPARE(f->Camera->result(), int(QDialog::Rejected));
    }

    void cancelStoresFormatAndCheckBox() {
        auto f = Open("xyz");
        f->Child<QCheckBox>("ckOpen")->setChecked(false);
        f->Camera->reject();
        // Cancel stores the stored format as it was, even the unlisted "xyz", rather than the BMP
        // shown in the list.
        QCOMPARE(QString::fromStdString(f->Config->GetString("Camera", "Format")), QString("xyz"));
        QCOMPARE(f->Config->GetBool("Camera", "Openwhendone"), false);

        auto g = Open("bmp");
        g->Camera->ChooseFormat(FormatIndex(*g, "JPG"));
        g->Child<QPushButton>("btnCancel")->click();
        // Cancel through the button stores the format chosen in the dialog.
        QCOMPARE(QString::fromStdString(g->Config->GetString("Camera", "Format")), QString("JPG"));
    }

    void mainWindowCommandPassesTheViewsPictureAndUntitled() {
        TConfig config(Path("main.ini").toStdString());
        config.SaveOnDestroy = false;
        test::ScriptedDialogs dialogs;
        TfrmMain main(config, &dialogs);
        QAction* camera = main.findChild<QAction*>("atTool_Camera");
        QAction* html = main.findChild<QAction*>("atTool_HTMLGen");
        QCOMPARE(camera->shortcut(), QKeySequence("Ctrl+Shift+C"));
        QCOMPARE(html->shortcut(), QKeySequence("Ctrl+Shift+H"));
        main.UpdateActions();
        // With an empty document, neither tool can run.
        QVERIFY(!camera->isEnabled());
        QVERIFY(!html->isEnabled());

        main.Document().Add().AddPage(test::MakePage(
            {.Width = 32, .Height = 32, .Bits = 8, .Fill = [](std::size_t k) { return std::uint8_t(k); }}));
        // Once the document holds an icon with a page, the HTML generator is enabled.
        main.Adapter().AddItems(0, 0);
        main.UpdateActions();
        QVERIFY(html->isEnabled());
        main.View().resize(200, 150);
        // Camera needs a picture of the view, which exists only after the view has been painted to
        // a bitmap.
        main.View().PaintToBitmap();
        main.UpdateActions();
        QVERIFY(camera->isEnabled());
        camera->trigger();
        html->trigger();
        // With no library file open, both tools receive "Untitled" as the library path.
        QCOMPARE(dialogs.CameraCalls, QStringList{"Untitled"});
        QCOMPARE(dialogs.HTMLCalls, QStringList{"Untitled"});
    }
};

QTEST_MAIN(TestCamera)
#include "test_camera.moc"
