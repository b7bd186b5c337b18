// QtDialogs: the icon and library properties, the editor's program chooser and waiting dialog,
// and the Options dialog.
#include <QFileDialog>

#include "app/fOptions.h"
#include "app/fShellEdit.h"
#include "app/fShellEditWait.h"
#include "app/qt/Dialogs.h"
#include "formats/fLibProp.h"
#include "icon/fIconPropCon.h"

namespace vellorin {

void QtDialogs::IconProperties(TQvIcon& icon, int tab, TIconIO& io) {
    ShowIconProperties(parent_, icon, tab, io, *this);
}

QString QtDialogs::SavePageFile(const QString& filter, const QString& defaultExt) {
    QFileDialog dialog(parent_, QObject::tr("Save image page to file"), QString(), QtFilterFromPairs(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultExt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void QtDialogs::LibraryProperties(const TQvIconList& list, const QString& fileName) {
    ShowLibraryProperties(parent_, list, fileName);
}

std::optional<std::string> QtDialogs::ChooseEditor(TIconShellEdit& shell, bool forGood) {
    if (!forGood) return ChooseProgramOnce(parent_, shell, *this);
    if (!ChooseEditorForGood(parent_, shell, *this)) return std::nullopt;
    return shell.EditorCommand;
}

QString QtDialogs::ChooseProgram() {
    // Any file may be a program here; the chooser checks that the chosen one can be run.
    return QFileDialog::getOpenFileName(parent_, QObject::tr("Select program"), QString(),
                                        QObject::tr("All files (*)"));
}

bool QtDialogs::WaitForEditor(const TEditorLaunch& launch, const QString& iconName) {
    TfrmShellEditWait dialog(parent_, launch, iconName, *this);
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogs::Options(TConfig& config, TIconShellEdit& shell, TIconIO& io) {
    ShowOptions(parent_, config, shell, io, *this);
}

} // namespace vellorin
