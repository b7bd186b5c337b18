// The view and the desktop, off-screen: as a drop target it holds an outside drag from enter to
// drop, refuses drags without files under voDragEnter and drops during its own drag-out, and hands
// on the local files of a URI list; dragging out, its data asks for names and files only when a
// target asks, and deletes them when the last holder lets go.
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "view/FakeSource.h"
#include "view/qt/DragMimeData.h"
#include "view/qt/ImageListView2.h"

using namespace vellorin;
using vellorin::test::TFakeSource;

namespace {

constexpr int kCellW = 72, kCellH = 64, kCols = 4;

QPoint ImagePoint(int index) {
    return {index % kCols * kCellW + 36, index / kCols * kCellH + 10};
}

void SendMouse(QWidget& w, QEvent::Type type, QPoint pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Enter, move and drop of an outside drag offering `data`; true when the drop was accepted.
struct OutsideDrag {
    QWidget& View;
    const QMimeData& Data;
    bool Enter(QPoint at = {10, 10}) {
        QDragEnterEvent e(at, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&View, &e);
        return e.isAccepted();
    }
    bool Move(QPoint at) {
        QDragMoveEvent e(at, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&View, &e);
        return e.isAccepted();
    }
    bool Drop(QPoint at = {10, 10}) {
        QDropEvent e(at, Qt::CopyAction, &Data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&View, &e);
        return e.isAccepted();
    }
};

// A view whose drag loop is a script standing in for the desktop and a target.
class ScriptedDragView : public TZaRedirListView2 {
  public:
    std::function<Qt::DropAction(QDrag*)> Loop;
    std::uint32_t Keys = MK_LBUTTON;
    QPointer<QDrag> LastDrag;
    bool DraggingOutDuringLoop = false;

  protected:
    Qt::DropAction RunDragLoop(QDrag* drag) override {
        LastDrag = drag;
        DraggingOutDuringLoop = IsDraggingOut();
        return Loop ? Loop(drag) : Qt::IgnoreAction;
    }
    std::uint32_t DragKeyState() const override { return Keys; }
};

// Real files named after the selected items, in a folder of the test's own.
struct FileOwner {
    QTemporaryDir Dir;
    int Generated = 0;
    void Attach(TZaRedirListView2& view, const TFakeSource& source) {
        view.OnDataObjectGenerateTempFiles = [this, &source](std::vector<std::string>& files) {
            ++Generated;
            for (int i = 0; i < source.GetCount(); ++i)
                if (source.GetSelected(i))
                    files.push_back(Dir.filePath(QString("item%1.ico").arg(i)).toStdString());
        };
        view.OnDataObjectCopyTempFiles = [](const std::vector<std::string>& files) {
            for (const std::string& f : files) {
                QFile out(QString::fromStdString(f));
                QVERIFY(out.open(QIODevice::WriteOnly));
                out.write("icon");
            }
        };
        view.OnDataObjectDeleteTempFiles = [](const std::vector<std::string>& files) {
            for (const std::string& f : files)
                QFile::remove(QString::fromStdString(f));
        };
    }
    bool Exists(int item) const { return QFile::exists(Dir.filePath(QString("item%1.ico").arg(item))); }
};

template <typename View> struct Fixture {
    explicit Fixture(int count = 8) : source(count, kCellW, kCellH) {
        view.resize(320, 300);
        view.SetSource(&source);
        view.show();
    }
    TFakeSource source;
    View view;
};

void StartDragOut(TZaRedirListView2& view, int item) {
    SendMouse(view, QEvent::MouseButtonPress, ImagePoint(item));
    SendMouse(view, QEvent::MouseMove, ImagePoint(item) + QPoint(0, 20));
}

} // namespace

class TestViewDragDrop : public QObject {
    Q_OBJECT

  private slots:
    void dropHandsOnTheLocalFiles() {
        Fixture<TZaRedirListView2> f;
        QSignalSpy dropped(&f.view, &TZaRedirListView2::OnDropFiles);
        QMimeData data;
        const QString longName = "/tmp/" + QString(300, 'n') + ".ico"; // longer than 259 characters
        data.setUrls({QUrl::fromLocalFile("/tmp/a b/Ω.ico"), QUrl("https://example.org/x.ico"),
                      QUrl("file://localhost/tmp/host.ico"), QUrl("file://elsewhere/tmp/remote.ico"),
                      QUrl::fromLocalFile(longName)});
        OutsideDrag drag{f.view, data};
        QVERIFY(drag.Enter());
        QVERIFY(drag.Move({20, 20}));
        QVERIFY(drag.Drop());
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped[0][1].toStringList(), QStringList({"/tmp/a b/Ω.ico", "/tmp/host.ico", longName}));
    }

    void dropWithoutADragOrFilesDoesNothing() {
        Fixture<TZaRedirListView2> f;
        QSignalSpy dropped(&f.view, &TZaRedirListView2::OnDropFiles);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/tmp/x.ico")});
        OutsideDrag withoutEnter{f.view, files};
        QVERIFY(!withoutEnter.Drop()); // no drag is held

        QMimeData text;
        text.setText("just words");
        OutsideDrag textDrag{f.view, text};
        QVERIFY(!textDrag.Enter()); // voDragEnter is among the defaults
        QVERIFY(!textDrag.Move({20, 20}));

        f.view.SetOptions(f.view.Options() & ~voDragEnter);
        QVERIFY(textDrag.Enter());
        QVERIFY(textDrag.Move({20, 20}));
        textDrag.Drop();
        QCOMPARE(dropped.count(), 0);

        // After leaving, a drop is no longer held.
        OutsideDrag fileDrag{f.view, files};
        QVERIFY(fileDrag.Enter());
        QDragLeaveEvent leave;
        QApplication::sendEvent(&f.view, &leave);
        QVERIFY(!fileDrag.Drop());
        QCOMPARE(dropped.count(), 0);
    }

    void dragSelectPicksTheItemUnderTheDrag() {
        Fixture<TZaRedirListView2> f;
        f.view.SetOptions(f.view.Options() | voDragSelect);
        f.source.SetSelected(0, true);
        QSignalSpy changed(&f.view, &TZaRedirListView2::OnSelectedChange);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/x.ico")});
        OutsideDrag drag{f.view, data};
        QVERIFY(drag.Enter());
        QVERIFY(drag.Move(ImagePoint(5)));
        QCOMPARE(f.source.Selection(), std::vector<int>{5});
        QCOMPARE(changed.count(), 1);
    }

    void dropDuringTheOwnDragOutIsRefused() {
        Fixture<ScriptedDragView> f;
        FileOwner owner;
        owner.Attach(f.view, f.source);
        f.source.SetSelected(1, true);
        QSignalSpy dropped(&f.view, &TZaRedirListView2::OnDropFiles);
        bool moveAccepted = true, dropAccepted = true;
        f.view.Loop = [&](QDrag* drag) {
            // The view's own drag comes back over it.
            OutsideDrag back{f.view, *drag->mimeData()};
            back.Enter();
            moveAccepted = back.Move(ImagePoint(3));
            dropAccepted = back.Drop();
            return Qt::IgnoreAction;
        };
        StartDragOut(f.view, 1);
        QVERIFY(f.view.DraggingOutDuringLoop);
        QVERIFY(!moveAccepted);
        QVERIFY(!dropAccepted);
        QCOMPARE(dropped.count(), 0);
        QVERIFY(!f.view.IsDraggingOut());
    }

    // A target that reads the list during the drag gets names; the files follow once it dropped;
    // they go when the last holder of the data lets go.
    void dragOutWritesFilesWhenDroppedAndDeletesThemAtRelease() {
        Fixture<ScriptedDragView> f;
        f.view.DragDataGraceMs = 0;
        FileOwner owner;
        owner.Attach(f.view, f.source);
        f.source.SetSelected(2, true);
        f.source.SetSelected(6, true);
        QList<QUrl> duringDrag;
        bool existedDuringDrag = true;
        QStringList formats;
        f.view.Loop = [&](QDrag* drag) {
            formats = drag->mimeData()->formats();
            duringDrag = drag->mimeData()->urls();
            existedDuringDrag = owner.Exists(2);
            return Qt::CopyAction;
        };
        StartDragOut(f.view, 2);
        QCOMPARE(formats, QStringList{"text/uri-list"}); // plain text would only ever be empty
        QCOMPARE(duringDrag, QList<QUrl>({QUrl::fromLocalFile(owner.Dir.filePath("item2.ico")),
                                          QUrl::fromLocalFile(owner.Dir.filePath("item6.ico"))}));
        QVERIFY(!existedDuringDrag);
        QVERIFY(owner.Exists(2) && owner.Exists(6));
        QVERIFY(f.view.LastDrag);
        // The target asks again after the drop: the same list, nothing named again.
        QCOMPARE(f.view.LastDrag->mimeData()->urls(), duringDrag);
        QCOMPARE(owner.Generated, 1);
        delete f.view.LastDrag.data();
        QVERIFY(!owner.Exists(2) && !owner.Exists(6));
    }

    void cancelledDragWritesNothingAndTheGraceKeepsTheData() {
        Fixture<ScriptedDragView> f;
        f.view.DragDataGraceMs = 50;
        FileOwner owner;
        owner.Attach(f.view, f.source);
        f.source.SetSelected(0, true);
        f.view.Loop = [&](QDrag* drag) {
            drag->mimeData()->urls();
            return Qt::IgnoreAction;
        };
        StartDragOut(f.view, 0);
        QCOMPARE(owner.Generated, 1);
        QVERIFY(!owner.Exists(0));
        auto* mime = static_cast<TDragMimeData*>(f.view.LastDrag->mimeData());
        std::weak_ptr<TSiDataObject> data = mime->DataObject();
        delete f.view.LastDrag.data();
        QVERIFY(!data.expired()); // the view still holds it for a while
        QTRY_VERIFY(data.expired());
        QVERIFY(!owner.Exists(0));
    }

    void targetAskingAfterTheReleaseGetsWrittenFiles() {
        // A target in this program asks inside the loop, once the button is up.
        Fixture<ScriptedDragView> f;
        f.view.DragDataGraceMs = 0;
        FileOwner owner;
        owner.Attach(f.view, f.source);
        f.source.SetSelected(4, true);
        bool existedAtRequest = false;
        f.view.Loop = [&](QDrag* drag) {
            f.view.Keys = 0; // the user let go
            drag->mimeData()->urls();
            existedAtRequest = owner.Exists(4);
            return Qt::CopyAction;
        };
        StartDragOut(f.view, 4);
        QVERIFY(existedAtRequest);
        delete f.view.LastDrag.data();
    }

    void noDragWithoutAnOwner() {
        Fixture<ScriptedDragView> f;
        f.source.SetSelected(1, true);
        QSignalSpy started(&f.view, &TZaRedirListView2::OnBeginDragOut);
        StartDragOut(f.view, 1);
        QCOMPARE(started.count(), 1);
        QVERIFY(!f.view.LastDrag);
    }
};

QTEST_MAIN(TestViewDragDrop)
#include "test_view_drag_drop.moc"
