// The folder chooser and the extraction dialog, off-screen.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/fDirectoryPas.h"
#include "app/fExtractPathing.h"
#include "icon/PageBuilder.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"
#include "io/uSearchJob.h"
#include "platform/Files.h"

using namespace vellorin;
namespace fs = std::filesystem;

namespace {

// With 40 folders of 100 files each, the tree holds 4000 icon files; at SlowDisk's 2 ms a read,
// one pass takes about 8 seconds, which is long enough for a test to act on the dialog while the
// job is still running.
constexpr int kBigFolders = 40;
constexpr int kBigFilesPerFolder = 100;

// Every file takes 2 ms to read while this lives, as from a slow disk, so that a job over the big
// tree is surely still running when a test stops it.
class SlowDisk {
  public:
    SlowDisk() {
        SetBeforeReadHook([](const std::string&) { QThread::msleep(2); });
    }
    // The hook is cleared when the object leaves scope, so later tests read at full speed. Each
    // test declares it before the dialog, so the dialog is destroyed first and its job stays
    // slowed to the end.
    ~SlowDisk() { SetBeforeReadHook(nullptr); }
};

// Collects the icon names in list order, so two lists can be compared for the order their icons
// arrived in, not just their count.
std::vector<std::string> Names(const TQvIconList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Items(i).Name());
    return names;
}

} // namespace

class TestFolderDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QTemporaryDir big_;                 // 40 folders of 100 icon files, each icon named after its file
    std::vector<std::string> bigOrder_; // its icons in the order a folder job run directly finds them
    // Initialised once in initTestCase and shared by the big-tree tests. The small-folder tests
    // build their own TIconIO on the same settings file.
    TIconIO io_;

    // QVERIFY in a void helper returns only from the helper, so on failure the calling test
    // records the failure and then carries on.
    void WriteIco(const QString& name) {
        TQvIcon icon;
        icon.AddPage(test::MakePage({.Width = 16, .Height = 16, .Bits = 4}));
        QVERIFY(icon.SaveToIconFile(dir_.filePath(name).toStdString(), false, 0, 0));
    }

    // A folder job on the big tree, shown, once its first icons have reached the target (while it
    // still runs: the icons reach the library as they are found, not at the end).
    std::unique_ptr<TfrmSearch> SearchUnderWay(TQvIconList& target) {
        // Kept in a unique_ptr so a test can close or destroy the dialog at a moment of its
        // choosing.
        auto search = std::make_unique<TfrmSearch>(nullptr, io_, target);
        search->SetFolderJob(big_.path(), true);
        search->show();
        search->Start(); // at once, not when the event loop first runs
        // qWaitFor keeps the event loop turning until an icon has arrived or the job has stopped,
        // for up to 10 s. On timeout it returns nullptr, so the caller's QVERIFY(search) fails. A
        // job that ended first comes back not busy, which the callers' Busy checks catch.
        if (!QTest::qWaitFor([&] { return target.Count() > 0 || !search->Busy(); }, 10000)) return nullptr;
        return search;
    }

    // True when part matches the first part.size() entries of whole; for example {a, b} is a
    // prefix of {a, b, c}. An empty part is a prefix of anything, so a stop before any icon
    // arrived still passes.
    static bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
        return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
    }

  private slots:
    void initTestCase() {
        io_.Initialize(dir_.filePath("settings.ini").toStdString());
        TQvIcon icon;
        icon.AddPage(test::MakePage({.Width = 16, .Height = 16, .Bits = 4}));
        // One icon file image is built once and written unchanged into every file, so all 4000
        // files differ only in their names.
        const std::vector<std::uint8_t> bytes = icon.IconFileImage();
        for (int f = 0; f < kBigFolders; ++f) {
            // Folders run from folder100 to folder139 and files from f100-1000.ico to
            // f139-1099.ico. Offsetting the counters to 100 and 1000 gives every number the same
            // width, so ordering by name and ordering by number agree.
            const fs::path folder =
                fs::path(big_.path().toStdString()) / ("folder" + std::to_string(100 + f));
            fs::create_directories(folder);
            for (int i = 0; i < kBigFilesPerFolder; ++i)
                std::ofstream(folder /
                                  ("f" + std::to_string(100 + f) + "-" + std::to_string(1000 + i) + ".ico"),
                              std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<std::streamsize>(bytes.size()));
        }
        TQvIconList all;
        TSearchProgress quiet;
        TSearchCounts counts;
        // The job is run directly, with no dialog, to record the reference order that the dialog
        // tests must reproduce. The count check confirms that each file gave exactly one icon.
        RunFolderJob(io_, all, big_.path().toStdString(), true, quiet, counts);
        bigOrder_ = Names(all);
        QCOMPARE(all.Count(), kBigFolders * kBigFilesPerFolder);
    }

    void okStaysDisabledUntilAFolderIsChosen() {
        // With true, the subfolder checkbox ckSub is usable; the second chooser below passes false
        // and finds it hidden. With no start folder, OK starts disabled.
        TfrmDirectory chooser(nullptr, true, QString());
        auto* ok = chooser.findChild<QPushButton*>("btnOK");
        QVERIFY(ok);
        QVERIFY(!ok->isEnabled());
        QCOMPARE(chooser.findChild<QLabel*>("lbDirectory")->text(), QString("Please select directory."));
        // Choosing a folder is what enables OK, and the label then shows the chosen path.
        chooser.SelectDirectory(dir_.path());
        QVERIFY(ok->isEnabled());
        QCOMPARE(chooser.findChild<QLabel*>("lbDirectory")->text(), dir_.path());
        chooser.findChild<QCheckBox*>("ckSub")->setChecked(true);
        QVERIFY(chooser.IncludeSubFolders());

        // A start folder counts as already chosen, so OK is enabled at once and Directory()
        // returns that folder.
        TfrmDirectory withStart(nullptr, false, dir_.path());
        QVERIFY(withStart.findChild<QPushButton*>("btnOK")->isEnabled());
        QCOMPARE(withStart.Directory(), dir_.path());
        QVERIFY(withStart.findChild<QCheckBox*>("ckSub")->isHidden());
        QVERIFY(!withStart.IncludeSubFolders());
    }

    // broken.ico is never written, so it is counted as one of the 3 files but yields no icon,
    // leaving 2 in the target.
    void fileListJobAddsIconsAndClosesItself() {
        WriteIco("a.ico");
        WriteIco("b.ico");
        TIconIO io;
        io.Initialize(dir_.filePath("settings.ini").toStdString());
        TQvIconList target;
        TfrmSearch search(nullptr, io, target);
        search.SetFileListJob({dir_.filePath("a.ico").toStdString(),
                               dir_.filePath("broken.ico").toStdString(),
                               dir_.filePath("b.ico").toStdString()});
        // There is no Start call here: showing the dialog starts the job. A file-list job hides
        // itself when done, which the wait below relies on.
        search.show();
        QTRY_VERIFY_WITH_TIMEOUT(!search.isVisible(), 5000);
        QCOMPARE(target.Count(), 2);
        QCOMPARE(search.Counts().Files, 3);
        QCOMPARE(search.findChild<QLabel*>("lbPath")->text(),
                 QString("Extract icons finished, find 2 icons"));
    }

    // dir_ is shared with the previous test, so a.ico and b.ico may still be there; that is why
    // the count is only required to be at least 1.
    void folderJobStaysOpenAndTheButtonBecomesClose() {
        WriteIco("c.ico");
        TIconIO io;
        io.Initialize(dir_.filePath("settings.ini").toStdString());
        TQvIconList target;
        TfrmSearch search(nullptr, io, target);
        // With subfolders off, only the top folder is walked, so the folder count label reads 1.
        // Start is called directly and the dialog is never shown.
        search.SetFolderJob(dir_.path(), false);
        search.Start();
        QTRY_VERIFY(!search.Busy());
        QVERIFY(target.Count() >= 1);
        QCOMPARE(search.findChild<QPushButton*>("btnCancel")->text(), QString("&Close"));
        QCOMPARE(search.findChild<QLabel*>("lbDirCount")->text(), QString("1"));
    }

    // No SlowDisk here, so the full 4000 files are read; the 60 s limit leaves room for slow
    // machines.
    void folderJobHandsTheIconsOverInTheOrderFound() {
        TQvIconList target;
        TfrmSearch search(nullptr, io_, target);
        search.SetFolderJob(big_.path(), true);
        search.show();
        QTRY_VERIFY_WITH_TIMEOUT(search.isVisible() && !search.Busy() && target.Count() > 0, 60000);
        QCOMPARE(Names(target), bigOrder_);
        QCOMPARE(search.Counts().Icons, kBigFolders * kBigFilesPerFolder);
        // The 40 subfolders plus the top folder give 41.
        QCOMPARE(search.Counts().Folders, kBigFolders + 1);
        QCOMPARE(search.findChild<QLabel*>("lbRetCount")->text(),
                 QString::number(kBigFolders * kBigFilesPerFolder));
        QVERIFY(search.isVisible()); // a folder job waits for the user to close it
    }

    void cancelStopsTheJobAtOnceAndKeepsWhatWasFound() {
        TQvIconList target;
        // Declared before the dialog so that it outlives it: the dialog is destroyed first, while
        // reads are still slowed.
        SlowDisk slow;
        auto search = SearchUnderWay(target);
        QVERIFY(search);
        QVERIFY2(search->Busy(), "the job ended before it could be cancelled");
        auto* button = search->findChild<QPushButton*>("btnCancel");
        QCOMPARE(button->text(), QString("&Cancel"));
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // The answer takes a few milliseconds (the figure is measured by hand under Xvfb); a second
        // leaves room for a loaded machine under the sanitizers.
        QVERIFY(QTest::qWaitFor([&] { return !search->Busy(); }, 1000));
        qInfo("Cancel answered in %lld ms", static_cast<long long>(clock.elapsed()));
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(button->text(), QString("&Close"));
        // Fewer than 4000 files read proves the job stopped partway. The target must hold exactly
        // the icons counted, in the reference order.
        QVERIFY(search->Counts().Files < kBigFolders * kBigFilesPerFolder);
        QCOMPARE(target.Count(), search->Counts().Icons);
        QVERIFY(IsPrefix(Names(target), bigOrder_));
        QCOMPARE(search->findChild<QLabel*>("lbPath")->text(),
                 QString("Extract icons finished, find %1 icons").arg(target.Count()));
        QVERIFY(search->isVisible());
    }

    // close() while the job runs must stop it: right after the dialog hides, Busy is already
    // false.
    void closingWhileTheJobRunsKeepsWhatWasFound() {
        TQvIconList target;
        SlowDisk slow;
        auto search = SearchUnderWay(target);
        QVERIFY(search);
        QVERIFY2(search->Busy(), "the job ended before the dialog could be closed");
        search->close();
        QTRY_VERIFY_WITH_TIMEOUT(!search->isVisible(), 1000);
        QVERIFY(!search->Busy());
        QCOMPARE(target.Count(), search->Counts().Icons);
        QVERIFY(search->Counts().Files < kBigFolders * kBigFilesPerFolder);
        QVERIFY(IsPrefix(Names(target), bigOrder_));
    }

    void destroyingTheDialogWhileTheJobRunsKeepsWhatWasFound() {
        TQvIconList target;
        SlowDisk slow;
        auto search = SearchUnderWay(target);
        QVERIFY(search);
        QVERIFY2(search->Busy(), "the job ended before the dialog could be destroyed");
        // Taken before the reset. Icons may still arrive while the dialog is being destroyed, so
        // the checks below allow more than this, but never the whole tree.
        const int handedOver = target.Count();
        search.reset();
        QVERIFY(target.Count() >= handedOver);
        QVERIFY(target.Count() < kBigFolders * kBigFilesPerFolder);
        QVERIFY(IsPrefix(Names(target), bigOrder_));
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, which the
// tests that share dir_ depend on. The moc include is needed because the Q_OBJECT class lives in a
// .cpp file.
QTEST_MAIN(TestFolderDialogs)
#include "test_folder_dialogs.moc"
