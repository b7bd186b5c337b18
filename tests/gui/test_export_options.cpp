// The export options dialog off-screen: the three quality controls kept in step, Reset per mode,
// and the exporters' ShowOptions, which write the settings file only after OK.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "io/fPlugInOpt.h"
#include "io/uExportOptions.h"
#include "io/uIconIO.h"
#include "platform/IniFile.h"

using namespace vellorin;

namespace {

// Looks up a child widget by its object name.
template <typename T> T* Get(QWidget& w, const char* name) {
    return w.findChild<T*>(name);
}

// Answers the next modal options dialog: `look` sees it as shown, then `button` closes it.
void AnswerNextDialog(const char* button, std::function<void(TfrmPlugInOpt&)> look = {}) {
    // A zero-delay timer runs once the modal dialog's own event loop spins. It must be queued
    // before the call that opens the dialog, and activeModalWidget is then that dialog.
    QTimer::singleShot(0, [button, look] {
        auto* dialog = qobject_cast<TfrmPlugInOpt*>(QApplication::activeModalWidget());
        if (!dialog) qFatal("no options dialog is shown");
        if (look) look(*dialog);
        Get<QPushButton>(*dialog, button)->click();
    });
}

QString Stored(const QString& file, const char* section, const char* key) {
    return QString::fromStdString(GetPrivateProfileString(section, key, "<none>", file.toStdString()));
}

} // namespace

class TestExportOptions : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Counts up, so each case gets its own file (settings1.ini, settings2.ini and so on) and no
    // stored value carries over.
    int files_ = 0;
    QString NewSettings() { return dir_.filePath(QString("settings%1.ini").arg(++files_)); }

  private slots:
    // Rows sit on both sides of each boundary: 30/31, 50/51 and 80/81. Out-of-range values, 150
    // and -5 alike, must show 100 and Maximum.
    void qualityControlsStayInStep_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("choice");
        QTest::newRow("0") << 0 << 0 << "Low";
        QTest::newRow("30") << 30 << 30 << "Low";
        QTest::newRow("31") << 31 << 31 << "Medium";
        QTest::newRow("50") << 50 << 50 << "Medium";
        QTest::newRow("51") << 51 << 51 << "High";
        QTest::newRow("80") << 80 << 80 << "High";
        QTest::newRow("81") << 81 << 81 << "Maximum";
        QTest::newRow("150") << 150 << 100 << "Maximum";
        QTest::newRow("negative") << -5 << 100 << "Maximum";
    }
    void qualityControlsStayInStep() {
        QFETCH(int, value);
        QFETCH(int, shown);
        QFETCH(QString, choice);
        TfrmPlugInOpt dialog;
        dialog.SetQuality(value);
        QCOMPARE(Get<QSlider>(dialog, "sliderQuality")->value(), shown);
        QCOMPARE(Get<QSpinBox>(dialog, "editQuality")->value(), shown);
        QCOMPARE(Get<QComboBox>(dialog, "combQuality")->currentText(), choice);
        QCOMPARE(dialog.Quality(), shown);
    }

    // Moving the slider or the spin box must update the other controls. The list's presets are Low
    // 30, Medium 50, High 80 and Maximum 100.
    void eachControlSetsTheOthers() {
        TfrmPlugInOpt dialog;
        Get<QSlider>(dialog, "sliderQuality")->setValue(64);
        QCOMPARE(Get<QSpinBox>(dialog, "editQuality")->value(), 64);
        QCOMPARE(Get<QComboBox>(dialog, "combQuality")->currentText(), QString("High"));
        Get<QSpinBox>(dialog, "editQuality")->setValue(12);
        QCOMPARE(Get<QSlider>(dialog, "sliderQuality")->value(), 12);
        auto* list = Get<QComboBox>(dialog, "combQuality");
        for (auto [entry, quality] : {std::pair{"Medium", 50}, {"Maximum", 100}, {"Low", 30}, {"High", 80}}) {
            list->setCurrentText(entry);
            // setCurrentText does not emit activated, so the signal that a user's choice would
            // raise is sent by hand.
            emit list->activated(list->currentIndex());
            QCOMPARE(dialog.Quality(), quality);
            QCOMPARE(Get<QSpinBox>(dialog, "editQuality")->value(), quality);
        }
    }

    // Each mode must show only its own tab (TIF is tab 2) and reset only its own value: TIF
    // compression to NONE, PNM to Text, JPEG quality to 75. Values of the other modes stay as set.
    void modeShowsOnlyItsPageAndResetsOnlyIt() {
        TfrmPlugInOpt dialog;
        dialog.SetQuality(20);
        dialog.SetPnmStoredType(1);
        dialog.SetTiffCompress(1);
        dialog.SetMode(TfrmPlugInOpt::moTif);
        QCOMPARE(dialog.windowTitle(), QString("TIF Export Options"));
        auto* pages = Get<QTabWidget>(dialog, "PageControl1");
        QVERIFY(!pages->isTabVisible(0) && !pages->isTabVisible(1) && pages->isTabVisible(2));
        Get<QPushButton>(dialog, "btnReset")->click();
        QCOMPARE(Get<QComboBox>(dialog, "combTifComp")->currentText(), QString("NONE"));
        QCOMPARE(dialog.Quality(), 20);
        QCOMPARE(dialog.PnmStoredType(), 1);
        dialog.SetMode(TfrmPlugInOpt::moPnm);
        QCOMPARE(dialog.windowTitle(), QString("PBM/PGM/PPM Export Options"));
        Get<QPushButton>(dialog, "btnReset")->click();
        QCOMPARE(Get<QComboBox>(dialog, "combCompress")->currentText(), QString("Text"));
        QCOMPARE(dialog.Quality(), 20);
        dialog.SetMode(TfrmPlugInOpt::moJpeg);
        QCOMPARE(dialog.windowTitle(), QString("JPEG Export Options"));
        Get<QPushButton>(dialog, "btnReset")->click();
        QCOMPARE(dialog.Quality(), 75);
    }

    // The exporters' ShowOptions read the stored value, show it, and write only after OK.
    void exportersShowTheStoredValue_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("afterOk");
        // The stored JPEG quality 150 must show as Maximum and be written back as 100 after OK.
        // The stored PNM type 7 must show as Text and be written back as 0.
        QTest::newRow("quality 150") << "jpg"
                                     << "PlugIn_Jpeg_SavePara"
                                     << "Quality"
                                     << "150"
                                     << "combQuality"
                                     << "Maximum"
                                     << "100";
        QTest::newRow("stored type 7") << "pbm"
                                       << "PlugIn_Pnm_SavePara"
                                       << "StoredType"
                                       << "7"
                                       << "combCompress"
                                       << "Text"
                                       << "0";
    }
    // Stores the value first, then starts the I/O layer on that settings file. The dialog is
    // answered with OK after recording what its list shows.
    void exportersShowTheStoredValue() {
        QFETCH(QString, ext);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, list);
        QFETCH(QString, shown);
        QFETCH(QString, afterOk);
        const QString settings = NewSettings();
        WritePrivateProfileString(section.toStdString(), key.toStdString(), stored.toStdString(),
                                  settings.toStdString());
        TIconIO io;
        io.Initialize(settings.toStdString());
        TPlugInOptionsUI ui(nullptr);
        io.SetExportOptionsUI(&ui);
        TIconExport* exporter = io.FindExporter(ext.toStdString());
        QVERIFY(exporter && exporter->Has(ioHasOptions));
        QString seen;
        AnswerNextDialog(
            "btnOK", [&](TfrmPlugInOpt& d) { seen = Get<QComboBox>(d, qPrintable(list))->currentText(); });
        exporter->ShowOptions();
        QCOMPARE(seen, shown);
        QCOMPARE(Stored(settings, qPrintable(section), qPrintable(key)), afterOk);
    }

    // Cancel after changing the index must leave the key absent. OK with the same change must
    // write "1", which ReadExportOption then reads back as 1.
    void onlyOkWritesTheSetting() {
        const QString settings = NewSettings();
        TPlugInOptionsUI ui(nullptr);
        AnswerNextDialog("btnCancel",
                         [](TfrmPlugInOpt& d) { Get<QComboBox>(d, "combTifComp")->setCurrentIndex(1); });
        ui.ShowExportOptions("TIF", settings.toStdString());
        QCOMPARE(Stored(settings, "PlugIn_Tiff_SavePara", "Compress"), QString("<none>"));
        AnswerNextDialog("btnOK",
                         [](TfrmPlugInOpt& d) { Get<QComboBox>(d, "combTifComp")->setCurrentIndex(1); });
        ui.ShowExportOptions("TIF", settings.toStdString());
        QCOMPARE(Stored(settings, "PlugIn_Tiff_SavePara", "Compress"), QString("1"));
        QCOMPARE(ReadExportOption(settings.toStdString(), kTiffCompressOption), 1);
    }
};

QTEST_MAIN(TestExportOptions)
#include "test_export_options.moc"
