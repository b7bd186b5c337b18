// TfrmMain's file commands and the library document: open, save with its prompt, new, save as,
// recent files, a new window, the open filter.
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "app/fMain.h"
#include "app/qt/Dialogs.h"
#include "formats/uICL.h"
#include "view/qt/ImageListView2.h"

namespace vellorin {

namespace {

// The recent list holds at most four names; once it is full, the oldest entry is dropped.
constexpr int kMaxRecentFiles = 4;

std::string Local(const QString& s) {
    return s.toLocal8Bit().toStdString();
}
QString FromLocal(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

// The comparison ignores case, so "Set.icl" and "set.ICL" count as one file, both in the recent
// list and when reopening the current library.
bool SameFile(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// A library needs saving when it is modified, or when it holds icons but has no file name yet,
// such as icons added to a library that was never saved.
bool TfrmMain::NeedsSaving() const {
    return document_.Modified() || (adapter_.GetCount() > 0 && libraryFileName_.trimmed().isEmpty());
}

// A name already in the list is left where it is and is not moved to the end. With [a,b,c,d] full,
// adding e removes a and gives [b,c,d,e].
void TfrmMain::AddRecent(const QString& fileName) {
    for (const QString& r : recentFiles_)
        if (SameFile(r, fileName)) return;
    if (recentFiles_.size() >= kMaxRecentFiles) recentFiles_.removeFirst();
    recentFiles_.append(fileName);
}

// The result is false when the caller should stop: the prompt was cancelled, no file was chosen,
// or the write failed. It is true when the library was saved or the user chose not to save.
bool TfrmMain::SaveLibrary(bool ask) {
    if (ask) {
        QString name = libraryFileName_.trimmed().isEmpty() ? QString("Untitled")
                                                            : QFileInfo(libraryFileName_).fileName();
        TConfirmResult answer = dialogs_->Confirm(
            tr("Icon library [%1] has changed. Do you want to save the changes?").arg(name));
        if (answer == TConfirmResult::Cancel) return false;
        // "No" returns true without writing, so the caller goes on and drops the changes.
        if (answer == TConfirmResult::No) return true;
    }
    QString target = libraryFileName_;
    if (target.trimmed().isEmpty()) {
        // An untitled library asks for a file, and an empty choice counts as cancel.
        target = dialogs_->SaveFile("Icon Library (*.ICL)|*.icl", "icl");
        if (target.isEmpty()) return false;
    }
    TQvIcl writer;
    if (!writer.SaveToFile(Local(target), document_)) {
        // A message appears only when the writer's error text is not blank.
        if (!QString::fromStdString(writer.LastError).trimmed().isEmpty())
            dialogs_->ShowMessage(FromLocal(writer.LastError));
        return false;
    }
    document_.SetModified(false);
    adapter_.ClearDeleted();
    // The file name is taken only after a successful write, so a failed save keeps the earlier
    // name.
    libraryFileName_ = target;
    AddRecent(target);
    UpdateActions();
    return true;
}

// The result is false only when the chosen file could not be read; atFile_RecentExecute uses this
// to drop the entry. Reopening the same file, a cancelled save or a cancelled choice all return
// true.
bool TfrmMain::OpenLibrary(const QString& requested) {
    QString fileName = requested;
    if (!fileName.trimmed().isEmpty() && SameFile(fileName, libraryFileName_)) return true;
    // When the save prompt is cancelled or the save fails, nothing is opened, and the result is
    // still true.
    if (NeedsSaving() && !SaveLibrary(true)) return true;
    if (fileName.trimmed().isEmpty()) {
        QStringList chosen = dialogs_->OpenFiles(BuildOpenFilter(), false);
        if (chosen.isEmpty()) return true;
        fileName = chosen.first();
    }
    // The file is read into a list of its own: a file that cannot be read leaves the library
    // that was open, its name, its icons and its modified state as they were, so that a later
    // Save cannot write an empty or half-read library over it.
    TQvIconList incoming;
    int added = 0;
    if (!io_.ImportFile(incoming, Local(fileName), added)) {
        dialogs_->ShowMessage(FromLocal(io_.LastError));
        return false;
    }
    // The old items leave the adapter before the document is replaced, so the view never refers to
    // icons that are gone.
    adapter_.SelectAll();
    adapter_.DeleteSelected();
    adapter_.ClearDeleted();
    document_ = std::move(incoming); // the adapter holds the document object, which stays
    // Only .icl files become the library's name. An opened .ico or .exe is untitled, so a later
    // Save asks for a file.
    if (QFileInfo(fileName).suffix().toUpper() == "ICL") {
        libraryFileName_ = fileName;
        AddRecent(fileName);
    } else {
        libraryFileName_.clear();
    }
    // The guard matters because an empty file would give the range 0 to -1.
    if (document_.Count() > 0) adapter_.AddItems(0, document_.Count() - 1);
    document_.SetModified(false);
    RefreshView(true, true);
    // Nothing is selected in the new library; the status bar must not describe an old icon.
    SelectionChanged();
    return true;
}

// The filter is a list of description|patterns pairs. Importers with an empty extension, or ICL,
// ICO or ANI, are skipped because the fixed entries list those. For Ext "png" with ExtraExts
// {"apng"}, the shown text is "*.png,*.apng" and the pattern is "*.png;*.apng".
QString TfrmMain::BuildOpenFilter() const {
    QString patterns = "*.Icl;*.Ico;*.Cur;*.Ani;*.Exe;*.Dll";
    QString filter = "Icon Library (*.ICL)|*.icl|Icon (*.ICO,*.CUR,*.ANI)|*.ico;*.cur;*.ani|"
                     "Application (*.EXE,*.DLL)|*.exe;*.dll";
    int appended = 0;
    for (int i = 0; i < io_.ImporterCount(); ++i) {
        const TIconImport& importer = io_.Importers(i);
        const QString ext = QString::fromStdString(importer.Ext).toUpper();
        if (ext.isEmpty() || ext == "ICL" || ext == "ICO" || ext == "ANI") continue;
        QString shown = "*." + QString::fromStdString(importer.Ext);
        QString used = shown;
        for (const auto& extra : importer.ExtraExts) {
            shown += ",*." + QString::fromStdString(extra);
            used += ";*." + QString::fromStdString(extra);
        }
        filter += "|" + QString::fromStdString(importer.Description) + " (" + shown + ")|" + used;
        patterns += ";" + used;
        ++appended;
    }
    // The combined "All support files" entry is put first only when at least two importers were
    // appended; with one or none, the fixed filter is returned alone.
    return appended > 1 ? "All support files|" + patterns + "|" + filter : filter;
}

void TfrmMain::atFile_NewExecute() {
    if (NeedsSaving() && !SaveLibrary(true)) return;
    libraryFileName_.clear();
    // Painting is suspended while every item is removed and is restored before the single refresh.
    view_->SetDisablePaint(true);
    adapter_.SelectAll();
    adapter_.DeleteSelected();
    adapter_.ClearDeleted();
    document_.SetModified(false);
    view_->SetDisablePaint(false);
    RefreshView(true, true);
    SelectionChanged();
}

void TfrmMain::atFile_OpenExecute() {
    OpenLibrary(QString());
}

void TfrmMain::atFile_SaveExecute() {
    // Save does nothing when there is nothing to save.
    if (NeedsSaving()) SaveLibrary(false);
}

void TfrmMain::atFile_SaveasExecute() {
    QString kept = libraryFileName_;
    // Clearing the name makes SaveLibrary ask for a file. A cancel or a failure restores the old
    // name.
    libraryFileName_.clear();
    if (!SaveLibrary(false)) libraryFileName_ = kept;
    UpdateActions();
}

void TfrmMain::atFile_RecentExecute(int tag) {
    // The tag is an index into recentFiles_, and values out of range are ignored.
    if (tag < 0 || tag >= recentFiles_.size()) return;
    QString entry = recentFiles_[tag];
    // An entry is removed only when its file could not be read, not when opening was cancelled.
    if (!OpenLibrary(entry)) recentFiles_.removeAll(entry);
    UpdateActions();
}

void TfrmMain::atFile_NewWindowExecute() {
    // The program's own executable, started directly with its argument vector: no shell.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {"-left"});
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect g = screen->availableGeometry();
        setGeometry(g.left(), g.top(), g.width() / 2, g.height());
    }
}

// With rebuildFormats set, the format box is refilled; in specific mode ApplyFormatBox then
// reapplies the chosen format, and it refreshes the view itself.
void TfrmMain::RefreshView(bool rebuildFormats, bool scrollTop) {
    if (rebuildFormats) {
        RebuildFormats();
        if (adapter_.GetViewMode() == vmSpecific)
            ApplyFormatBox();
        else
            view_->Refresh();
    } else {
        view_->Refresh();
    }
    if (scrollTop) view_->ResetScroll();
}

void TfrmMain::RebuildFormats() {
    adapter_.CollectFormats();
    combFormats_->clear();
    struct Entry {
        QString Text;
        int Index;
    };
    // Each text keeps the adapter index k, which is stored as item data, so sorting the texts does
    // not lose which format each entry means.
    std::vector<Entry> entries;
    for (int k = 0; k < adapter_.GetFormatCount(); ++k) {
        TIconFormat f = adapter_.GetFormat(k);
        entries.push_back({QString("%1x%2, %3")
                               .arg(f.Width)
                               .arg(f.Height)
                               .arg(QString::fromStdString(ColorFormatName(f.Bits))),
                           k});
    }
    // The box keeps its entries in alphabetical order of their texts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.Text < b.Text; });
    for (const Entry& e : entries)
        combFormats_->addItem(e.Text, e.Index);
    if (combFormats_->count() == 0) return;
    // The first entry is the default. In specific mode, the entry matching the adapter's current
    // width, height and bits is chosen instead.
    int select = 0;
    if (adapter_.GetViewMode() == vmSpecific)
        for (int i = 0; i < combFormats_->count(); ++i) {
            TIconFormat f = adapter_.GetFormat(combFormats_->itemData(i).toInt());
            if (f.Width == adapter_.SpecificWidth() && f.Height == adapter_.SpecificHeight() &&
                f.Bits == adapter_.SpecificBits()) {
                select = i;
                break;
            }
        }
    combFormats_->setCurrentIndex(select);
}

void TfrmMain::ApplyFormatBox() {
    // Nothing happens when the box is empty, has no current entry, or holds an index at or beyond
    // the adapter's format count.
    if (combFormats_->count() == 0 || combFormats_->currentIndex() < 0) return;
    int k = combFormats_->currentData().toInt();
    if (k >= adapter_.GetFormatCount()) return;
    TIconFormat f = adapter_.GetFormat(k);
    adapter_.SetViewMode(vmSpecific, f.Width, f.Height, f.Bits);
    view_->Refresh();
    UpdateActions();
}

} // namespace vellorin
