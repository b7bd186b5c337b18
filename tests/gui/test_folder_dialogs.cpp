// The folder chooser and the extraction dialog, off-screen.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fDirectoryPas.h"
#include "app/fExtractPathing.h"
#include "icon/PageBuilder.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"

using namespace vellorin;

class TestFolderDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    void WriteIco(const QString& name) {
        TQvIcon icon;
        icon.AddPage(test::MakePage({.Width = 16, .Height = 16, .Bits = 4}));
        QVERIFY(icon.SaveToIconFile(dir_.filePath(name).toStdString(), false, 0, 0));
    }

private slots:
    void okStaysDisabledUntilAFolderIsChosen() {
        TfrmDirectory chooser(nullptr, true, QString());
        auto* ok = chooser.findChild<QPushButton*>("btnOK");
        QVERIFY(ok);
        QVERIFY(!ok->isEnabled());
        QCOMPARE(chooser.findChild<QLabel*>("lbDirectory")->text(), QString("Please select directory."));
        chooser.SelectDirectory(dir_.path());
        QVERIFY(ok->isEnabled());
        QCOMPARE(chooser.findChild<QLabel*>("lbDirectory")->text(), dir_.path());
        chooser.findChild<QCheckBox*>("ckSub")->setChecked(true);
        QVERIFY(chooser.IncludeSubFolders());

        TfrmDirectory withStart(nullptr, false, dir_.path());
        QVERIFY(withStart.findChild<QPushButton*>("btnOK")->isEnabled());
        QCOMPARE(withStart.Directory(), dir_.path());
        QVERIFY(withStart.findChild<QCheckBox*>("ckSub")->isHidden());
        QVERIFY(!withStart.IncludeSubFolders());
    }

    void fileListJobAddsIconsAndClosesItself() {
        WriteIco("a.ico");
        WriteIco("b.ico");
        TIconIO io;
        io.Initialize(dir_.filePath("settings.ini").toStdString());
        TQvIconList target;
        TfrmSearch search(nullptr, io, target);
        search.SetFileListJob({dir_.filePath("a.ico").toStdString(), dir_.filePath("broken.ico").toStdString(),
                               dir_.filePath("b.ico").toStdString()});
        search.show();
        QTRY_VERIFY_WITH_TIMEOUT(!search.isVisible(), 5000);
        QCOMPARE(target.Count(), 2);
        QCOMPARE(search.Counts().Files, 3);
        QCOMPARE(search.findChild<QLabel*>("lbPath")->text(), QString("Extract icons finished, find 2 icons"));
    }

    void folderJobStaysOpenAndTheButtonBecomesClose() {
        WriteIco("c.ico");
        TIconIO io;
        io.Initialize(dir_.filePath("settings.ini").toStdString());
        TQvIconList target;
        TfrmSearch search(nullptr, io, target);
        search.SetFolderJob(dir_.path(), false);
        search.Start();
        QVERIFY(target.Count() >= 1);
        QCOMPARE(search.findChild<QPushButton*>("btnCancel")->text(), QString("&Close"));
        QCOMPARE(search.findChild<QLabel*>("lbDirCount")->text(), QString("1"));
    }
};

QTEST_MAIN(TestFolderDialogs)
#include "test_folder_dialogs.moc"
