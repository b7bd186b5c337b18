// TZaRedirListView2: presses, moves and releases: click selection with Ctrl and Shift, the
// rubber band, and the start of a drag-out.
#include <QLineEdit>
#include <QMouseEvent>
#include <cstdlib>

#include "view/qt/ImageListView2.h"

namespace vellorin {

namespace {
// The threshold is compared on each axis with >, so a 10 px move starts nothing and an 11 px move
// on either axis starts the drag.
constexpr int kDragThreshold = 10; // a prepared drag starts beyond this many pixels
}

// The index passed to the callback is ignored; any change only sets the dirty flag.
TViewLayout::TChanged TZaRedirListView2::CellChanged() {
    // Cells are repainted together once the change is done (a range may touch the whole library).
    return [this](int) { bitmapDirty_ = true; };
}

// The item area is repainted only when a callback marked a change, so a selection that stays the
// same causes no paint.
void TZaRedirListView2::RepaintChangedCells() {
    if (bitmapDirty_) update(0, 0, AvailWidth(), height());
}

int TZaRedirListView2::HitTest(int x, int y, int& part) const {
    return layout_.HitTest(x, y, part);
}

void TZaRedirListView2::SelectOnly(int index) {
    layout_.SelectOnly(index, CellChanged());
    RepaintChangedCells();
}

void TZaRedirListView2::ToggleSelect(int index) {
    layout_.ToggleSelect(index, CellChanged());
    RepaintChangedCells();
}

void TZaRedirListView2::SelectRange(int from, int to) {
    layout_.SelectRange(from, to, CellChanged());
    RepaintChangedCells();
}

void TZaRedirListView2::SelectInRect(const TRect& rect) {
    layout_.SelectInRect(rect, CellChanged());
    RepaintChangedCells();
}

void TZaRedirListView2::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                  const QPoint& pos) {
    // The signal goes out for every button. Only a left press resets the gesture state below, so a
    // right press keeps a prepared drag.
    emit OnMouseDown(this, button, modifiers, pos);
    if (button != Qt::LeftButton) return;
    prepareDrag_ = false;
    rubberBand_ = false;
    draggingOut_ = false;
    dragStartedInGesture_ = false;
    int part = hpCell;
    const int hit = layout_.HitTest(pos.x(), pos.y(), part);
    TZaRedirList2* source = layout_.Source;
    // With multi-select, a press that misses every item or lands on the hpCell part starts the
    // rubber band instead of a drag. The selection itself changes only on release.
    if ((hit < 0 || part == hpCell) && layout_.Count() > 0 && (options_ & voMultiSelect)) {
        rubberBand_ = true;
        bandAnchor_ = bandCurrent_ = pos;
        return;
    }
    // A drag can be prepared only when something is already selected. The press point is the
    // origin for the threshold test.
    if (source && source->GetSelectedCount() > 0 && (options_ & voDragOut)) {
        prepareDrag_ = true;
        pressPoint_ = pos;
        setFocus();
    }
}

void TZaRedirListView2::MouseMove(Qt::MouseButtons buttons, const QPoint& pos) {
    if (prepareDrag_ && !draggingOut_ && !dragStartedInGesture_ && (buttons & Qt::LeftButton) &&
        (std::abs(pos.x() - pressPoint_.x()) > kDragThreshold ||
         std::abs(pos.y() - pressPoint_.y()) > kDragThreshold)) {
        // BeginDragOut returns only after the drag ends. While it runs, draggingOut_ makes the
        // view ignore drops onto itself and the release. dragStartedInGesture_ stays set so the
        // same gesture cannot start a second drag.
        draggingOut_ = true;
        dragStartedInGesture_ = true;
        BeginDragOut();
        draggingOut_ = false;
        return;
    }
    if (rubberBand_) {
        bandCurrent_ = pos;
        update();
    }
}

void TZaRedirListView2::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers modifiers, const QPoint& pos) {
    if (draggingOut_) return;
    if (dragStartedInGesture_) {
        // The drag consumed this release.
        dragStartedInGesture_ = false;
        return;
    }
    // The band state is saved before it is cleared, because the band's selection is applied
    // further down.
    const bool bandWasActive = rubberBand_;
    if (rubberBand_) {
        bandCurrent_ = pos;
        rubberBand_ = false;
        update();
    }
    setFocus();
    TZaRedirList2* source = layout_.Source;
    const int count = layout_.Count();
    if (count == 0) return;

    int part = hpCell;
    const int hit = layout_.HitTest(pos.x(), pos.y(), part);
    // A release over empty space drops the anchor but leaves the selection as it was.
    if (hit < 0) {
        currentSelected_ = -1;
        update();
        return;
    }
    const bool multi = options_ & voMultiSelect;
    // The rectangle is normalized first. An anchor at (50,80) released at (10,20) becomes left 10,
    // top 20, right 50, bottom 80. A band that never moved counts as a plain click.
    if (bandWasActive && bandAnchor_ != bandCurrent_) {
        const QRect r = QRect(bandAnchor_, bandCurrent_).normalized();
        SelectInRect(TRect{r.left(), r.top(), r.right(), r.bottom()});
        HideEditor();
    } else if (modifiers & Qt::ControlModifier) {
        if (multi) {
            ToggleSelect(hit);
            HideEditor();
        }
    } else if ((modifiers & Qt::ShiftModifier) && currentSelected_ != -1) {
        // The range runs from the previous anchor to the clicked item, and that item becomes the
        // next anchor.
        if (multi) {
            SelectRange(currentSelected_, hit);
            HideEditor();
        }
    } else {
        // A second click on the caption of the anchor item opens the rename editor.
        if (!(options_ & voReadonly) && part == hpCaption && hit == currentSelected_ && hit != editIndex_)
            BeginEdit(hit, false);
        else
            HideEditor();
        SelectOnly(hit);
    }
    currentSelected_ = hit < count ? hit : -1;
    // When no editor is shown after this click, a pending rename is committed from the hidden
    // editor's text. Clicking elsewhere therefore stores the new caption.
    if (!IsEditing()) {
        EndEdit();
        editIndex_ = -1;
    }
    update();
    emit OnSelectedChange(this);
    (void)source;
}

void TZaRedirListView2::mousePressEvent(QMouseEvent* event) {
    MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TZaRedirListView2::mouseMoveEvent(QMouseEvent* event) {
    MouseMove(event->buttons(), event->position().toPoint());
}

void TZaRedirListView2::mouseReleaseEvent(QMouseEvent* event) {
    MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void TZaRedirListView2::mouseDoubleClickEvent(QMouseEvent* event) {
    // The owner's double-click handler runs before the second press is handled, so it still
    // reads what the first press prepared.
    if (event->button() == Qt::LeftButton) emit OnDblClick(this);
    // Qt sends this event in place of the second press, so the normal press handling runs after
    // the owner's handler.
    MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

} // namespace vellorin
