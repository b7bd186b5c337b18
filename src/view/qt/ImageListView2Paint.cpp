// TZaRedirListView2: rendering PaintBitmap through the source's cell painting, copying it to the
// screen, and the marks drawn over it there (rubber band, focus rectangle).
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "view/qt/ImageListView2.h"
#include "view/qt/QtItemCanvas.h"

namespace vellorin {

namespace {
// The rename editor as the source places it while painting a cell in edit mode.
class TLineEditPlacer : public TItemEditor {
  public:
    TLineEditPlacer(QLineEdit* editor, bool& wantsFocus) : editor_(editor), wantsFocus_(wantsFocus) {}
    void PlaceEditor(const TRect& r) override {
        editor_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
        editor_->show();
        if (wantsFocus_) editor_->setFocus();
        wantsFocus_ = false;
    }

  private:
    QLineEdit* editor_;
    bool& wantsFocus_;
};
} // namespace

bool TZaRedirListView2::GetItemPos(int index, int& x, int& y) const {
    return layout_.GetItemPos(index, x, y);
}

void TZaRedirListView2::InvalidateItem(int index) {
    int x = 0, y = 0;
    if (!layout_.GetItemPos(index, x, y)) return;
    int cw = 0, ch = 0;
    layout_.Source->GetCellSize(index, cw, ch);
    bitmapDirty_ = true;
    update(x, y, cw, ch);
}

void TZaRedirListView2::PaintToBitmap() {
    bitmapDirty_ = false;
    TZaRedirList2* source = layout_.Source;
    if (disablePaint_ || !source) return;
    if (paintBitmap_.size() != size()) paintBitmap_ = QImage(size(), QImage::Format_RGB32);
    paintBitmap_.fill(ToQColor(source->BackColor()));
    int firstUnplaced = layout_.TopIndex;
    {
        TQtItemCanvas canvas(paintBitmap_, font());
        TLineEditPlacer placer(editor_, editorWantsFocus_);
        const bool readonly = options_ & voReadonly;
        firstUnplaced = layout_.Walk([&](const TPlacedItem& p) {
            source->DrawItem(canvas, placer, p.Index, p.X, p.Y, !readonly && p.Index == editIndex_);
            return true;
        });
    }
    // Scrolling the edited item out of view hides the editor; the next release commits the edit.
    if (IsEditing() && (editIndex_ < layout_.TopIndex || editIndex_ >= firstUnplaced)) HideEditor();
}

void TZaRedirListView2::paintEvent(QPaintEvent*) {
    if (disablePaint_ || !layout_.Source) return;
    if (bitmapDirty_ || paintBitmap_.size() != size()) PaintToBitmap();
    QPainter painter(this);
    painter.drawImage(0, 0, paintBitmap_);
    DrawFocusRect(painter);
    if (rubberBand_) DrawSelectRect(painter, bandAnchor_, bandCurrent_);
}

void TZaRedirListView2::DrawSelectRect(QPainter& painter, const QPoint& corner1,
                                       const QPoint& corner2) const {
    // Drawn over the copied bitmap, never into it, so the band leaves no trace when it moves.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToQColor(layout_.Source->TextColor()), 1, Qt::DotLine));
    const QPoint points[4] = {QPoint(corner2.x(), corner2.y()), QPoint(corner1.x(), corner2.y()),
                              QPoint(corner1.x(), corner1.y()), QPoint(corner2.x(), corner1.y())};
    painter.drawPolygon(points, 4);
    painter.restore();
}

void TZaRedirListView2::DrawFocusRect(QPainter& painter) {
    // The keyboard focus shows around the anchor item; the camera's picture (PaintBitmap) has no mark.
    int x = 0, y = 0;
    if (!hasFocus() || currentSelected_ < 0 || !layout_.GetItemPos(currentSelected_, x, y)) return;
    int cw = 0, ch = 0;
    layout_.Source->GetCellSize(currentSelected_, cw, ch);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = QRect(x + 1, y + 1, cw - 2, ch - 2);
    option.backgroundColor = ToQColor(layout_.Source->BackColor());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TZaRedirListView2::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TZaRedirListView2::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace vellorin
