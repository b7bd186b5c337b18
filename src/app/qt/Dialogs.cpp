/*
 * `QtDialogs` serves each `TDialogs` call by building the matching Qt or program dialog with
 * `parent_` as its parent, running it modally, and turning the outcome into the interface's return
 * form: an empty string, an empty list or `std::nullopt` when cancelled. File filters given in the
 * pair form go through `QtFilterFromPairs` first. Camera and HTML generator dialogs receive
 * `*this`, so their own prompts use the same dialogs object.
 */
#include "app/qt/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "app/fAbout.h"
#include "app/fDirectoryPas.h"
#include "app/fExtractPathing.h"
#include "html/fHTML.h"
#include "view/fCamera.h"

namespace vellorin {

// Example: "Icons|*.ico;*.ICL|All|*.*" becomes "Icons (*.ico *.ICO *.icl *.ICL);;All (*.*)".
// Because "*.*" is the same in both cases, removing duplicates keeps just one copy.
QString QtFilterFromPairs(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    // Parts are read in pairs; a trailing description without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Qt matches patterns case-sensitively on Linux: offer both letter cases.
        QStringList both;
        for (const QString& p : patterns.split(' ', Qt::SkipEmptyParts))
            both << p.toLower() << p.toUpper();
        both.removeDuplicates();
        QString text = parts[i];
        // The description already shows the patterns in brackets; Qt reads the last bracket pair.
        out << text + " (" + both.join(' ') + ")";
    }
    return out.join(";;");
}

void QtDialogs::ShowMessage(const QString& text) {
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

TConfirmResult QtDialogs::Confirm(const QString& text) {
    auto answer =
        QMessageBox::question(parent_, QApplication::applicationName(), text,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) return TConfirmResult::Yes;
    if (answer == QMessageBox::No) return TConfirmResult::No;
    // Any other answer, including Escape or closing the box, counts as Cancel.
    return TConfirmResult::Cancel;
}

QStringList QtDialogs::OpenFiles(const QString& filter, bool multiple) {
    QString qtFilter = QtFilterFromPairs(filter);
    if (multiple) return QFileDialog::getOpenFileNames(parent_, QObject::tr("Open..."), QString(), qtFilter);
    QString file = QFileDialog::getOpenFileName(parent_, QObject::tr("Open..."), QString(), qtFilter);
    // A cancelled single-file dialog gives an empty list rather than a list holding one empty
    // name.
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString QtDialogs::SaveFile(const QString& filter, const QString& defaultExt) {
    QFileDialog dialog(parent_, QObject::tr("Save as..."), QString(), QtFilterFromPairs(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultExt);
    // Both a cancel and an accept with no selected file give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

std::optional<TFolderChoice> QtDialogs::ChooseFolder(bool withSubFolders, const QString& startFolder) {
    TfrmDirectory dialog(parent_, withSubFolders, startFolder);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return TFolderChoice{dialog.Directory(), dialog.IncludeSubFolders()};
}

std::optional<QColor> QtDialogs::ChooseColor(const QColor& initial) {
    QColor c = QColorDialog::getColor(initial, parent_);
    // The colour dialog returns an invalid colour on cancel, which becomes `std::nullopt`.
    if (!c.isValid()) return std::nullopt;
    return c;
}

void QtDialogs::SearchFolder(TIconIO& io, TQvIconList& target, const QString& folder, bool recursive) {
    TfrmSearch dialog(parent_, io, target);
    // The job is set before `exec`, so the search runs within the modal dialog and adds its icons
    // to `target`.
    dialog.SetFolderJob(folder, recursive);
    dialog.exec();
}

void QtDialogs::ExtractFiles(TIconIO& io, TQvIconList& target, const std::vector<std::string>& files) {
    TfrmSearch dialog(parent_, io, target);
    dialog.SetFileListJob(files);
    dialog.exec();
}

void QtDialogs::About() {
    TfrmAbout about(parent_);
    about.exec();
}

QString QtDialogs::SaveImageFile(const QString& filter, const QString& defaultExt, const QString& startFile) {
    QFileDialog dialog(parent_, QObject::tr("Save image to file"), startFile, QtFilterFromPairs(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile allows a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultExt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void QtDialogs::Camera(TConfig& config, const QImage& picture, const QString& libraryPath) {
    // Passing `*this` routes the Camera's own messages and file choices through these same
    // dialogs.
    TfrmCamera camera(parent_, config, *this, picture, libraryPath);
    camera.exec();
}

void QtDialogs::HTMLGenerator(TConfig& config, TIconViewList& source, const QString& libraryPath) {
    TfrmHTML html(parent_, config, *this, source, libraryPath);
    html.exec();
}

void QtDialogs::OpenUrl(const QString& url) {
    // The result of `openUrl` is ignored, so a failure shows nothing.
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace vellorin
