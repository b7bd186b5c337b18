// The GUI program's entry, in the start-up order: the settings are read, the main window builds
// everything else, the command line is opened, the message loop runs; the settings file is
// written as the very last step.
#include <QApplication>
#include <QIcon>

#include "app/fMain.h"
#include "platform/TempFiles.h"
#include "settings/uConf.h"

int main(int argc, char** argv) {
    vellorin::InstallTempFileCleanup(); // a save stopped by a signal leaves no temporary file
    vellorin::TConfig config;           // reads the whole settings file; writes it when destroyed
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Vellorin");
        QApplication::setApplicationVersion("4.0");
        // The desktop entry's name, so that Wayland shells match the window to the menu entry.
        QGuiApplication::setDesktopFileName("vellorin");
        // The icon theme holds the installed application icon; a build tree adds its own copy.
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral(VELLORIN_BUILD_ICONS_DIR));
        QApplication::setWindowIcon(QIcon::fromTheme("vellorin"));
        vellorin::TfrmMain window(config);
        window.show();
        window.ProcessCommandLine(QApplication::arguments().mid(1));
        status = app.exec();
    }
    return status;
}
