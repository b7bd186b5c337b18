// TfrmIconProp: the content of the icon properties dialog. The General tab shows the icon's
// preview, name, page list and size; the Formats tab previews one page at a time, deletes a page
// and saves a page to a file. It works on the library's own icon, not on a copy.
#pragma once

#include <QWidget>

class QAction;
class QMenu;

namespace Ui {
class TfrmIconProp;
}

namespace vellorin {

class TDialogs;
class TIconIO;
class TQvIcon;

class TfrmIconProp : public QWidget {
    Q_OBJECT
  public:
    // `io` finds the exporters a page is saved through; `dialogs` asks and tells the user.
    TfrmIconProp(QWidget* parent, TIconIO& io, TDialogs& dialogs);
    ~TfrmIconProp() override;

    // Fills every control from the icon (or shows that there is none).
    void SetIcon(TQvIcon* icon);
    TQvIcon* Icon() const { return icon_; }
    // 0 General, 1 Formats.
    void SelectTab(int tab);

    // Deletes the page chosen in the list, after asking.
    void atDeleteFormatExecute();
    // Saves the chosen page: tag 1 ICO, 2 BMP, 3 JPG, 4 PNG.
    void atTool_SaveExecute(int tag);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillPageLists();
    void ShowSelectedPage();
    void LayoutFormatStrip();
    void UpdateActions();

    Ui::TfrmIconProp* ui;
    TIconIO& io_;
    TDialogs& dialogs_;
    TQvIcon* icon_ = nullptr;
    QAction* atDeleteFormat_ = nullptr;
    QAction* saveActions_[4] = {};
    QMenu* pmSaveas_ = nullptr;
};

} // namespace vellorin
