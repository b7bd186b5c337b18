// TZaRedirListView2 and the desktop: dragging the selection out as icon files, and taking the
// local files of a drag dropped on the view.
#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include "view/qt/DragDropReport.h"
#include "view/qt/DragMimeData.h"
#include "view/qt/ImageListView2.h"

namespace vellorin {

namespace {

// A URL names a file of this machine when it has the file scheme and no host, or our own.
bool IsLocalFileUrl(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) return false;
    const QString host = url.host();
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- Dragging out ---------------------------------------------------------------------------

std::uint32_t TZaRedirListView2::DragKeyState() const {
    std::uint32_t state = 0;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
    if (buttons & Qt::RightButton) state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    if (keys & Qt::ShiftModifier) state |= MK_SHIFT;
    if (keys & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

Qt::DropAction TZaRedirListView2::RunDragLoop(QDrag* drag) {
    return drag->exec(Qt::CopyAction, Qt::CopyAction);
}

QPixmap TZaRedirListView2::DragPixmap() const {
    // The first selected cell as it was last painted, so the user sees what is dragged.
    TZaRedirList2* source = layout_.Source;
    if (!source || paintBitmap_.isNull()) return {};
    for (int i = 0; i < source->GetCount(); ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        if (!source->GetSelected(i) || !layout_.GetItemPos(i, x, y)) continue;
        source->GetCellSize(i, w, h);
        return QPixmap::fromImage(paintBitmap_.copy(x, y, w, h));
    }
    return {};
}

void TZaRedirListView2::KeepDragData(std::shared_ptr<TSiDataObject> dataObject) {
    if (DragDataGraceMs <= 0) return;
    // The view's copy goes when the time is up, or with the view.
    QTimer::singleShot(DragDataGraceMs, this, [kept = std::move(dataObject)]() mutable { kept.reset(); });
}

void TZaRedirListView2::BeginDragOut() {
    emit OnBeginDragOut(this);
    if (!OnDataObjectGenerateTempFiles) return;
    // Shared by the source, which sets it when the user lets go, and the data object.
    const TDropFlag dropPerformed = std::make_shared<bool>(false);
    auto source = std::make_shared<TSiDropSource>(dropPerformed);
    auto dataObject = std::make_shared<TSiDataObject>(
        dropPerformed, TDataObjectEvents{OnDataObjectGenerateTempFiles, OnDataObjectCopyTempFiles,
                                         OnDataObjectDeleteTempFiles});
    auto* mime = new TDragMimeData(dataObject, source);
    mime->SetKeyStatePoll([this] { return DragKeyState(); });

    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap pixmap = DragPixmap();
    if (!pixmap.isNull()) {
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    const Qt::DropAction done = RunDragLoop(drag);

    // A target that still holds the data asks after the loop: it now reads the outcome alone.
    // Desktop targets never store anything into the data once they have the list, as the
    // Windows shell does; storing it for them writes the files a target listed during the drag.
    mime->SetKeyStatePoll({});
    if (done == Qt::CopyAction) {
        source->QueryContinueDrag(false, 0);
        dataObject->SetData(TFormatEtc{kFormatFileList}, TStgMedium{}, false);
    } else {
        source->QueryContinueDrag(true, 0);
    }
    KeepDragData(std::move(dataObject));
}

// ---- Taking drops ---------------------------------------------------------------------------

void TZaRedirListView2::dragEnterEvent(QDragEnterEvent* event) {
    heldDrag_ = false;
    const bool offersFiles = event->mimeData() && event->mimeData()->hasUrls();
    if (!offersFiles && (options_ & voDragEnter)) {
        event->ignore();
        return;
    }
    heldDrag_ = event->mimeData() != nullptr;
    event->acceptProposedAction();
}

void TZaRedirListView2::dragMoveEvent(QDragMoveEvent* event) {
    if (!heldDrag_ || draggingOut_) {
        event->ignore();
        return;
    }
    if (options_ & voDragSelect) {
        int part = hpCell;
        const QPoint p = event->position().toPoint();
        SelectOnly(layout_.HitTest(p.x(), p.y(), part));
        emit OnSelectedChange(this);
    }
    event->acceptProposedAction();
}

void TZaRedirListView2::dragLeaveEvent(QDragLeaveEvent* event) {
    heldDrag_ = false;
    event->accept();
}

void TZaRedirListView2::dropEvent(QDropEvent* event) {
    if (draggingOut_) {
        event->ignore();
        return;
    }
    if (!heldDrag_) {
        ReportDragDropFailure(QStringLiteral("a drop arrived without its drag"));
        event->ignore();
        return;
    }
    heldDrag_ = false;
    event->acceptProposedAction();
    const QMimeData* dropped = event->mimeData();
    if (!dropped || !dropped->hasUrls()) {
        ReportDragDropFailure(QStringLiteral("the dropped data holds no file list"));
        return;
    }
    QStringList files;
    for (const QUrl& url : dropped->urls()) {
        if (!IsLocalFileUrl(url)) {
            ReportDragDropFailure(
                QStringLiteral("%1 is not a local file; skipped").arg(url.toDisplayString()));
            continue;
        }
        QUrl local(url);
        local.setHost(QString()); // else the host would come back as a network path
        const QString path = local.toLocalFile();
        if (path.isEmpty()) continue;
        files << path;
    }
    if (files.isEmpty()) {
        ReportDragDropFailure(QStringLiteral("the dropped file list names no local file"));
        return;
    }
    emit OnDropFiles(this, files);
}

} // namespace vellorin
