// TfrmMain and the view's drag and drop: the drag-out handlers wired to the view, and files and
// folders dropped on the view added to the library.
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "app/fMain.h"
#include "app/qt/Dialogs.h"
#include "view/qt/DragDropReport.h"
#include "view/qt/ImageListView2.h"

namespace vellorin {

namespace {

QStringList ToQt(const std::vector<std::string>& files) {
    QStringList list;
    for (const std::string& f : files)
        list << QFile::decodeName(f.c_str());
    return list;
}

} // namespace

void TfrmMain::ConnectDragAndDrop() {
    connect(view_, &TZaRedirListView2::OnDropFiles, this,
            [this](TZaRedirListView2*, const QStringList& files) { AddDroppedFiles(files); });
    // A target may hold a drag's data after this window is gone; naming and writing then do
    // nothing, and the files named earlier are still deleted.
    QPointer<TfrmMain> self(this);
    view_->OnDataObjectGenerateTempFiles = [self](std::vector<std::string>& files) {
        files.clear();
        if (!self) return;
        QStringList names;
        self->GenerateTempFiles(names);
        for (const QString& n : names)
            files.push_back(QFile::encodeName(n).toStdString());
    };
    view_->OnDataObjectCopyTempFiles = [self](const std::vector<std::string>& files) {
        if (self) self->CopyTempFiles(ToQt(files));
    };
    view_->OnDataObjectDeleteTempFiles = [](const std::vector<std::string>& files) {
        DeleteTempFiles(ToQt(files));
    };
}

void TfrmMain::AddDroppedFiles(const QStringList& dropped) {
    QStringList files, folders;
    for (const QString& path : dropped) {
        const QFileInfo info(path);
        if (info.isDir())
            folders << path;
        else if (!info.exists())
            ReportDragDropFailure(tr("%1 does not exist").arg(path));
        else if (!io_.FindImporter(QFile::encodeName(info.suffix()).toStdString()))
            ReportDragDropFailure(tr("%1 is no kind of file icons are imported from").arg(path));
        else
            files << path;
    }
    const int before = document_.Count();
    if (!files.isEmpty()) {
        io_.LastError.clear();
        AddFilesToLibrary(files);
        if (document_.Count() == before)
            ReportDragDropFailure(
                tr("no icons read from %1%2")
                    .arg(files.join(", "))
                    .arg(io_.LastError.empty() ? QString() : ": " + QString::fromStdString(io_.LastError)));
    }
    for (const QString& folder : folders) {
        const int start = document_.Count();
        dialogs_->SearchFolder(io_, document_, folder, true);
        if (document_.Count() == start) {
            ReportDragDropFailure(tr("no icons found in %1").arg(folder));
            continue;
        }
        adapter_.AddItems(start, document_.Count() - 1);
        RefreshView(true, false);
    }
    UpdateActions();
}

} // namespace vellorin
