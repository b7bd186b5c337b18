// TZaRedirListView2: the owner-drawn icon grid. Shows the items of a TZaRedirList2 as wrapping
// rows of cells, scrolls by whole rows with its own scroll bar, paints through the PaintBitmap
// double buffer, handles clicks, Ctrl/Shift selection, the rubber band and in-place renaming of
// captions, drags the selection out as files and takes files dropped on it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/uILV2DD.h"
#include "view/uViewLayout.h"

class QDrag;
class QLineEdit;
class QMimeData;
class QPixmap;
class QScrollBar;

namespace vellorin {

class TZaRedirListView2 : public QWidget {
    Q_OBJECT

  public:
    explicit TZaRedirListView2(QWidget* parent = nullptr);
    ~TZaRedirListView2() override;

    TZaRedirList2* Source() const { return layout_.Source; }
    // Stores the source (not owned) and runs Refresh.
    void SetSource(TZaRedirList2* source);

    TZaRedirListView2Options Options() const { return options_; }
    void SetOptions(TZaRedirListView2Options options) { options_ = options; }
    bool DisablePaint() const { return disablePaint_; }
    void SetDisablePaint(bool value) { disablePaint_ = value; }

    int CurrentSelected() const { return currentSelected_; }
    int EditIndex() const { return editIndex_; }
    // True while the rename editor is shown (the main window then lets the Delete key reach it).
    bool IsEditing() const;
    // The last left press may start a drag-out (kept until the next press).
    bool PrepareDrag() const { return prepareDrag_; }
    // The picture of the view as last painted.
    const QImage& PaintBitmap() const { return paintBitmap_; }
    const TViewLayout& Layout() const { return layout_; }
    int TopIndex() const { return layout_.TopIndex; }
    int AvailWidth() const;
    QLineEdit* Editor() const { return editor_; }
    QScrollBar* ScrollBar() const { return scrollBar_; }

    // Re-arranges and repaints after any change of the items, the view mode or the sort order.
    void Refresh();
    // Back to the first row.
    void ResetScroll();
    // Brings the scroll bar up to date and repaints the item area.
    void Invalidate();
    bool GetItemPos(int index, int& x, int& y) const;
    void InvalidateItem(int index);
    int HitTest(int x, int y, int& part) const;
    // A scroll request by TScrollCode; pos is the thumb position for scThumbPosition/scThumbTrack.
    void Scroll(int code, int pos = 0);
    // Renders PaintBitmap now (what a paint does before copying it to the screen).
    void PaintToBitmap();

    void SelectOnly(int index);
    void ToggleSelect(int index);
    void SelectRange(int from, int to);
    void SelectInRect(const TRect& rect);

    void BeginEdit(int index, bool redraw);
    // Stores the edited text when it differs from the caption.
    void EndEdit();
    void EditorKeyUp(int key);

    // The release of any button. Public so that the owner can make a right click select as a
    // left click does.
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);

    // A drag-out's files, handled by the owner and copied into each drag's data object: names
    // for the selection, the icons written under them, and their deletion once no target holds
    // the data any more. Without the first there is nothing to drag.
    std::function<void(std::vector<std::string>& files)> OnDataObjectGenerateTempFiles;
    std::function<void(const std::vector<std::string>& files)> OnDataObjectCopyTempFiles;
    std::function<void(const std::vector<std::string>& files)> OnDataObjectDeleteTempFiles;
    // How long the view keeps a finished drag's data (and so its files) for a target that said it
    // was done before its file manager had copied them.
    int DragDataGraceMs = 60000;
    bool IsDraggingOut() const { return draggingOut_; }

  signals:
    void OnSelectedChange(vellorin::TZaRedirListView2* sender);
    void OnRefresh(vellorin::TZaRedirListView2* sender);
    // Every button press, before the view's own handling (the owner's popup menu).
    void OnMouseDown(vellorin::TZaRedirListView2* sender, Qt::MouseButton button,
                     Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnDblClick(vellorin::TZaRedirListView2* sender);
    // A drag of the selection out of the view starts (the default BeginDragOut).
    void OnBeginDragOut(vellorin::TZaRedirListView2* sender);
    // An in-place rename stored a new caption.
    void OnCaptionChanged(vellorin::TZaRedirListView2* sender, int index);
    // Files dropped on the view, for the owner to import.
    void OnDropFiles(vellorin::TZaRedirListView2* sender, const QStringList& files);

  protected:
    // Runs the drag of the selection; returns when it is over. Emits OnBeginDragOut first.
    virtual void BeginDragOut();
    // The platform's drag loop over `drag` (which it then owns), with copy as the only effect.
    virtual Qt::DropAction RunDragLoop(QDrag* drag);
    // The mouse buttons and keys held now, as the drop source reads them.
    virtual std::uint32_t DragKeyState() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void MouseMove(Qt::MouseButtons buttons, const QPoint& pos);
    void OnScrollBarAction(int action);
    void UpdateScrollBar();
    void PlaceScrollBar();
    void HideEditor();
    void DrawSelectRect(QPainter& painter, const QPoint& corner1, const QPoint& corner2) const;
    void DrawFocusRect(QPainter& painter);
    TViewLayout::TChanged CellChanged();
    void RepaintChangedCells();
    QPixmap DragPixmap() const;
    void KeepDragData(std::shared_ptr<TSiDataObject> dataObject);

    TViewLayout layout_;
    TZaRedirListView2Options options_ = kDefaultViewOptions;
    QScrollBar* scrollBar_ = nullptr;
    QLineEdit* editor_ = nullptr;
    QImage paintBitmap_;
    bool bitmapDirty_ = true;
    bool disablePaint_ = false;

    int currentSelected_ = -1;
    int editIndex_ = -1;
    bool editorWantsFocus_ = false; // the editor takes the focus when first placed, not at every paint
    bool prepareDrag_ = false;
    QPoint pressPoint_;
    bool draggingOut_ = false;
    bool dragStartedInGesture_ = false; // the release that ends a drag-out belongs to the drag
    bool rubberBand_ = false;
    QPoint bandAnchor_, bandCurrent_;
    int wheelRemainder_ = 0;
    bool heldDrag_ = false; // an outside drag over the view, from enter to leave or drop
};

} // namespace vellorin
