// TfrmMain's icon, tool, view and help commands, and the file handlers of dragging icons out.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/fMain.h"
#include "app/qt/Dialogs.h"
#include "icon/uNameText.h"
#include "io/uIconIO.h"
#include "io/uPlugIn.h"
#include "platform/PrivateTemp.h"
#include "settings/uConf.h"
#include "view/qt/DragDropReport.h"
#include "view/qt/ImageListView2.h"

namespace vellorin {

namespace {

// A drag names at most 1000 files; further selected icons are left out of it.
constexpr int kMaxDragFiles = 1000;

std::string Local(const QString& s) {
    return s.toLocal8Bit().toStdString();
}
QString FromLocal(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

// The path of a dragged icon's file in `folder`: the cleaned name, the number n (none for 0) and
// ".ico", the name cut at a character boundary so that the whole file name fits.
QString DragFilePath(const QString& folder, const std::string& base, int n) {
    // For n 0 the tail is ".ico", and for n 2 it is "2.ico".
    const std::string tail = (n == 0 ? std::string() : std::to_string(n)) + ".ico";
    // The cleaned base is cut to the limit minus the tail's byte count, so "12.ico" takes 6 bytes
    // from it.
    return folder + QString::fromStdString(CutName(base, kMaxFileNameBytes - tail.size()) + tail);
}

} // namespace

void TfrmMain::atIcon_DeleteExecute() {
    const int selected = adapter_.GetSelectedCount();
    if (selected == 0) return;
    // Any answer other than Yes cancels the deletion.
    if (dialogs_->Confirm(tr("Are you sure you want to delete these %1 items?").arg(selected)) !=
        TConfirmResult::Yes)
        return;
    adapter_.DeleteSelected();
    RefreshView(true, false);
    SelectionChanged();
}

void TfrmMain::atIcon_UndeleteExecute() {
    adapter_.Undelete();
    RefreshView(true, false);
    SelectionChanged();
}

void TfrmMain::atIcon_SelectAllExecute() {
    adapter_.SelectAll();
    RefreshView(false, false);
    SelectionChanged();
}

void TfrmMain::atIcon_InvertSelectExecute() {
    adapter_.InvertSelection();
    RefreshView(false, false);
    SelectionChanged();
}

// Renaming needs exactly one selected icon. Editing starts on the first selected item that has a
// position in the view; if it has none, nothing happens.
void TfrmMain::atIcon_RenameExecute() {
    if (adapter_.GetSelectedCount() != 1) return;
    for (int i = 0; i < adapter_.GetCount(); ++i) {
        int x = 0, y = 0;
        if (adapter_.GetSelected(i) && view_->GetItemPos(i, x, y)) {
            view_->BeginEdit(i, true);
            return;
        }
    }
}

// For "icons/set.v2.icl" the prefix is "set.v2", because completeBaseName drops only the last
// suffix. An untitled library gives an empty prefix.
QString TfrmMain::NamePrefix() const {
    // Icons whose cleaned name is empty are named after the library, without folder and extension.
    return libraryFileName_.trimmed().isEmpty() ? QString() : QFileInfo(libraryFileName_).completeBaseName();
}

void TfrmMain::atTool_SaveExecute(int tag) {
    std::vector<int> indices = GetSelectedIndexes(adapter_);
    if (indices.empty()) return;
    const TSaveKind kind = SaveKindForTag(tag);
    TIconExport* exporter = io_.FindExporter(kind.Ext);
    int exported = 0;
    // With one icon selected, the user picks a file, and the export goes into that file's folder
    // under the chosen name. An existing file of that name is removed first.
    if (indices.size() == 1) {
        QString file = dialogs_->SaveFile(kind.Filter, kind.Ext);
        if (file.isEmpty()) return;
        TQvIcon& icon = document_.Items(indices[0]);
        const std::string keptName = icon.Name();
        const bool keptModified = icon.Modified;
        // The exporter names its files after the icon: give it the chosen name for the moment.
        icon.SetName(Local(QFileInfo(file).completeBaseName()));
        if (exporter) {
            QFile::remove(file);
            if (!exporter->Export(document_, indices, false, 0, 0, Local(QFileInfo(file).absolutePath()),
                                  Local(NamePrefix()), exported))
                dialogs_->ShowMessage(FromLocal(exporter->LastError));
        }
        // The name and the Modified flag are both restored, so the temporary renaming leaves the
        // icon as it was before the export.
        icon.SetName(keptName);
        icon.Modified = keptModified;
        return;
    }
    // With several icons selected, the user picks a folder, and all of them are exported into it
    // with the library's prefix.
    auto folder = dialogs_->ChooseFolder(false, QString());
    if (!folder || !exporter) return;
    if (!exporter->Export(document_, indices, false, 0, 0, Local(folder->Folder), Local(NamePrefix()),
                          exported))
        dialogs_->ShowMessage(FromLocal(exporter->LastError));
}

// Several files go through ExtractFiles, and the number added is measured by how much the document
// grew. A single file is imported directly, and its count comes from ImportFiles.
void TfrmMain::AddFilesToLibrary(const QStringList& files) {
    const int before = document_.Count();
    int added = 0;
    if (files.size() > 1) {
        std::vector<std::string> names;
        for (const QString& f : files)
            names.push_back(Local(f));
        dialogs_->ExtractFiles(io_, document_, names);
        added = document_.Count() - before;
    } else {
        std::vector<std::string> names;
        for (const QString& f : files)
            names.push_back(Local(f));
        if (!io_.ImportFiles(document_, names, added)) dialogs_->ShowMessage(FromLocal(io_.LastError));
    }
    if (added > 0) {
        // New icons are appended at the end. With 10 before and 3 added, AddItems(10, 12) runs.
        adapter_.AddItems(document_.Count() - added, document_.Count() - 1);
        RefreshView(true, false);
    }
    UpdateActions();
}

void TfrmMain::atTool_FilesExecute() {
    QStringList files =
        dialogs_->OpenFiles(QString::fromStdString(io_.GetFilter(fkIconSources, nullptr)), true);
    if (!files.isEmpty()) AddFilesToLibrary(files);
}

void TfrmMain::atTool_ImagesExecute() {
    QStringList files = dialogs_->OpenFiles(QString::fromStdString(io_.GetFilter(fkImages, nullptr)), true);
    if (!files.isEmpty()) AddFilesToLibrary(files);
}

void TfrmMain::atTool_SearchExecute() {
    auto choice = dialogs_->ChooseFolder(true, QString());
    if (!choice) return;
    const int before = document_.Count();
    dialogs_->SearchFolder(io_, document_, choice->Folder, choice->IncludeSubFolders);
    // SearchFolder appends to the document, so any growth in Count marks the new range.
    if (document_.Count() != before) {
        adapter_.AddItems(before, document_.Count() - 1);
        RefreshView(true, false);
    }
    UpdateActions();
}

void TfrmMain::atTool_CleanExecute() {
    // The library is resorted and scrolled to the top only when something was removed, but the
    // count is reported even when it is 0.
    const int removed = document_.RemoveDuplicates();
    if (removed > 0) {
        adapter_.SortItems(skLibrary);
        RefreshView(true, true);
    }
    dialogs_->ShowMessage(tr("%1 duplicate icons deleted").arg(removed));
    SelectionChanged();
}

void TfrmMain::atView_ModeExecute(int mode) {
    // Every mode change passes 32, 32 and 8 as the size and bits.
    adapter_.SetViewMode(mode, 32, 32, 8);
    RefreshView(false, false);
    UpdateActions();
}

void TfrmMain::atView_SpeciesExecute() {
    ApplyFormatBox();
    UpdateActions();
}

void TfrmMain::atView_SortExecute(int kind) {
    adapter_.SortItems(kind);
    RefreshView(false, true);
    SelectionChanged();
}

void TfrmMain::atView_BackColorExecute() {
    TColor current = adapter_.BackColor();
    // TColor is split into its red, green and blue parts for the dialog and rebuilt with RGB
    // afterwards.
    auto chosen = dialogs_->ChooseColor(QColor(GetRValue(current), GetGValue(current), GetBValue(current)));
    if (!chosen) return;
    adapter_.SetBackColor(RGB(static_cast<std::uint8_t>(chosen->red()),
                              static_cast<std::uint8_t>(chosen->green()),
                              static_cast<std::uint8_t>(chosen->blue())));
    view_->Refresh();
}

void TfrmMain::atHelp_HelpExecute() {
    // An installed program finds the guide under share/doc; a build tree has a copy beside the
    // program and finds the original in the sources.
    const QString programDir = QCoreApplication::applicationDirPath();
    // The sources path is the fallback when no candidate exists. The installed location is tried
    // first, then the copy beside the program, and canonicalFilePath resolves the "..".
    QString guide = QStringLiteral(VELLORIN_DOCS_DIR "/index.html");
    for (const QString& candidate :
         {programDir + "/../share/doc/vellorin/index.html", programDir + "/docs/index.html",
          QStringLiteral(VELLORIN_DOCS_DIR "/index.html")})
        if (QFileInfo::exists(candidate)) {
            guide = QFileInfo(candidate).canonicalFilePath();
            break;
        }
    dialogs_->OpenUrl(QUrl::fromLocalFile(guide).toString());
}

void TfrmMain::atHelp_CheckNewExecute() {
    dialogs_->OpenUrl(QString::fromStdString(config_.GetString("Help", "NewVersionURL")));
}

void TfrmMain::atHelp_SendEmailExecute() {
    QString address = QString::fromStdString(config_.GetString("Help", "SupportEMail"));
    // The subject is percent-encoded, so its spaces become %20.
    dialogs_->OpenUrl("mailto:" + address + "?subject=" + QUrl::toPercentEncoding("About Vellorin 4.0"));
}

void TfrmMain::atHelp_AboutExecute() {
    dialogs_->About();
}

// Only the names are chosen here; CopyTempFiles writes the files later. Both walk the selected
// items in index order, so the k-th name belongs to the k-th selected icon.
void TfrmMain::GenerateTempFiles(QStringList& files) const {
    files.clear();
    // A folder of our own: a shared one would let others read the icons or plant links there.
    std::string error;
    const std::string privateFolder = PrivateTempFolder(error);
    if (privateFolder.empty()) {
        ReportDragDropFailure(
            tr("no temporary folder for the dragged icons: %1").arg(QString::fromStdString(error)));
        return;
    }
    const QString folder = QFile::decodeName(privateFolder.c_str()) + '/';
    for (int i = 0; i < adapter_.GetCount() && files.size() < kMaxDragFiles; ++i) {
        if (!adapter_.GetSelected(i)) continue;
        std::string base = CleanFileNamePart(adapter_.GetIcon(i).Name(), TNameCleaning::DragOut);
        // An icon whose cleaned name is empty gets its 1-based index padded to three digits: item
        // 6 becomes "007".
        if (base.empty()) base = QString("%1").arg(i + 1, 3, 10, QChar('0')).toStdString();
        QString candidate = DragFilePath(folder, base, 0);
        // Numbering continues until the name is neither an existing file nor already used in this
        // drag: "Cat.ico", then "Cat1.ico", "Cat2.ico".
        for (int n = 1; QFileInfo::exists(candidate) || files.contains(candidate); ++n)
            candidate = DragFilePath(folder, base, n);
        files.append(candidate);
    }
}

void TfrmMain::CopyTempFiles(const QStringList& files) const {
    int k = 0;
    // The walk stops when the names run out, so selected icons beyond the named ones are not
    // written.
    for (int i = 0; i < adapter_.GetCount() && k < files.size(); ++i) {
        if (!adapter_.GetSelected(i)) continue;
        TQvIcon& icon = adapter_.GetIcon(i);
        const QString& file = files[k++];
        // A failed write is reported and the remaining files are still written.
        if (!icon.SaveToIconFile(QFile::encodeName(file).toStdString(), false, 0, 0))
            ReportDragDropFailure(tr("cannot write %1: %2").arg(file, FromLocal(icon.LastError)));
    }
}

void TfrmMain::DeleteTempFiles(const QStringList& files) {
    // Only files that exist are removed, so names that were never written are skipped.
    for (const QString& f : files)
        if (QFileInfo::exists(f)) QFile::remove(f);
}

} // namespace vellorin
