// The GUI program's entry: settings, the main window, the message loop.
#include <QApplication>

#include "app/fMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vellorin");
    QApplication::setApplicationVersion("4.0");
    vellorin::TfrmMain window;
    window.show();
    return app.exec();
}
