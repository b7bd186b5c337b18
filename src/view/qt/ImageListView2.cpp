// TZaRedirListView2: construction, refreshing, arranging on resize, and scrolling by bar, keys
// and wheel.
#include "view/qt/ImageListView2.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace vellorin {

namespace {
// Qt reports one standard wheel notch as an angleDelta of 120 (eighths of a degree). Smaller
// deltas collect in wheelRemainder_ until they reach it.
constexpr int kWheelStep = 120; // one notch of a mouse wheel scrolls one row
}

TZaRedirListView2::TZaRedirListView2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZaRedirListView2"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setMouseTracking(false);

    // The bar starts hidden with a placeholder range. UpdateScrollBar sets the layout's real range
    // and shows the bar only once ScrollMax is above zero.
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setObjectName(QStringLiteral("sbVertical"));
    scrollBar_->setRange(0, 100);
    scrollBar_->setPageStep(1);
    scrollBar_->hide();
    // actionTriggered rather than valueChanged: each user action becomes a scroll code and the
    // layout picks the resulting position. The setRange and setValue calls in UpdateScrollBar do
    // not emit this signal.
    connect(scrollBar_, &QScrollBar::actionTriggered, this, &TZaRedirListView2::OnScrollBarAction);

    editor_ = new QLineEdit(this);
    editor_->setObjectName(QStringLiteral("editCaption"));
    editor_->setFrame(false);
    editor_->hide();
    // The filter sends the editor's key releases to EditorKeyUp, where Return or Enter commits and
    // Escape cancels.
    editor_->installEventFilter(this);
    PlaceScrollBar();
}

TZaRedirListView2::~TZaRedirListView2() = default;

// The bar's width is subtracted even while the bar is hidden, so showing it never changes the
// arrangement. For example, a 500 px view with a 16 px extent leaves 484 px for cells.
int TZaRedirListView2::AvailWidth() const {
    return width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
}

void TZaRedirListView2::PlaceScrollBar() {
    const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
    scrollBar_->setGeometry(width() - w, 0, w, height());
    // The layout's size is updated here too, because Arrange reads it; the constructor relies on
    // this before any source is set.
    layout_.AvailWidth = AvailWidth();
    layout_.Height = height();
}

void TZaRedirListView2::SetSource(TZaRedirList2* source) {
    layout_.Source = source;
    Refresh();
}

void TZaRedirListView2::Refresh() {
    // A hidden view gets its resize event only when shown; its size counts already.
    layout_.AvailWidth = AvailWidth();
    layout_.Height = height();
    // Without a source nothing is arranged, but OnRefresh is still emitted.
    if (layout_.Source) {
        layout_.Arrange();
        Invalidate();
    }
    emit OnRefresh(this);
}

void TZaRedirListView2::ResetScroll() {
    layout_.TopIndex = 0;
    layout_.ScrollPos = 0;
    Invalidate();
}

void TZaRedirListView2::UpdateScrollBar() {
    if (layout_.ScrollMax <= 0) {
        scrollBar_->hide();
        return;
    }
    // Blocks the bar's signals while its range, page and value are copied from the layout.
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setRange(0, layout_.ScrollMax);
    // The page step is the number of rows that fit from the current position, kept at 1 or more so
    // a page click always moves.
    scrollBar_->setPageStep(std::max(1, layout_.PageRows(layout_.ScrollPos)));
    scrollBar_->setValue(layout_.ScrollPos);
    scrollBar_->show();
}

void TZaRedirListView2::Invalidate() {
    UpdateScrollBar();
    // Marks PaintBitmap stale so the next paint renders it again. Only the item area left of the
    // bar is repainted.
    bitmapDirty_ = true;
    update(0, 0, AvailWidth(), height());
}

void TZaRedirListView2::Scroll(int code, int pos) {
    if (layout_.Count() <= 0) return;
    const bool moved = layout_.Scroll(code, pos);
    // The bar is refreshed even when the layout did not move (a clamped thumb), so it snaps back
    // to the real position. The cells are repainted only on a move.
    UpdateScrollBar();
    if (moved) Invalidate();
}

void TZaRedirListView2::OnScrollBarAction(int action) {
    // Actions not listed, such as SliderNoAction, end up as scEndScroll.
    int code = scEndScroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = scLineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = scLineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = scPageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = scPageDown;
        break;
    case QAbstractSlider::SliderMove:
        code = scThumbTrack;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = scTop;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = scBottom;
        break;
    default:
        break;
    }
    // The slider position matters only for scThumbTrack; the other codes ignore it.
    Scroll(code, scrollBar_->sliderPosition());
    // The bar shows where the view went, not where its own step would have put it.
    scrollBar_->setSliderPosition(layout_.ScrollPos);
}

void TZaRedirListView2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceScrollBar();
    // The new width can change how many cells fit in a row, so the items are arranged again before
    // repainting.
    if (layout_.Source) layout_.Arrange();
    Invalidate();
}

void TZaRedirListView2::keyPressEvent(QKeyEvent* event) {
    // Keys only scroll; they never move the selection. Home and End need Ctrl.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // -1 marks a key this view does not scroll with; such keys go to QWidget's handler so the
    // parent still sees them.
    int code = -1;
    switch (event->key()) {
    case Qt::Key_PageUp:
        code = scPageUp;
        break;
    case Qt::Key_PageDown:
        code = scPageDown;
        break;
    case Qt::Key_Home:
        code = ctrl ? scTop : -1;
        break;
    case Qt::Key_End:
        code = ctrl ? scBottom : -1;
        break;
    case Qt::Key_Up:
        code = scLineUp;
        break;
    case Qt::Key_Down:
        code = scLineDown;
        break;
    default:
        break;
    }
    if (code < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    Scroll(code);
    event->accept();
}

void TZaRedirListView2::wheelEvent(QWheelEvent* event) {
    // One row per notch; the small steps of smooth wheels and touchpads add up to notches.
    wheelRemainder_ += event->angleDelta().y();
    // A positive y is a turn away from the user, which scrolls up. Three touchpad deltas of 40
    // give 40, 80, then 120: one row up, remainder 0. A delta of -200 gives one row down and
    // leaves -80.
    while (wheelRemainder_ >= kWheelStep) {
        Scroll(scLineUp);
        wheelRemainder_ -= kWheelStep;
    }
    while (wheelRemainder_ <= -kWheelStep) {
        Scroll(scLineDown);
        wheelRemainder_ += kWheelStep;
    }
    event->accept();
}

} // namespace vellorin
