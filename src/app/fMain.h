// TfrmMain: the main window. One library at a time, shown in the icon grid.
#pragma once

#include <QMainWindow>

namespace vellorin {

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    QString LibraryCaption() const;

private slots:
    void atHelp_AboutExecute();

private:
    void CreateActions();
    QString fileName_;
};

} // namespace vellorin
