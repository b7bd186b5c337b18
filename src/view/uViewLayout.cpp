// Arranging, the paint walk, scrolling and hit testing of the image-list view.
#include "view/uViewLayout.h"

#include <algorithm>

namespace vellorin {

// Item 0's cell width sets the whole grid. With no source, no items or a non-positive width it
// still answers 1, so callers can divide by it. Example: AvailWidth 300, cells 93 wide: 3 columns.
int TViewLayout::Cols() const {
    if (!Source || Count() == 0) return 1;
    int cw = 0, ch = 0;
    Source->GetCellSize(0, cw, ch);
    return cw > 0 ? std::max(1, AvailWidth / cw) : 1;
}

// Rebuilds the row table and scroll range from the current TopIndex. Afterwards TopIndex is the
// first item of row ScrollPos. It is needed after the count, the sizes, the width or the height
// change.
void TViewLayout::Arrange() {
    rows_.clear();
    const int count = Count();
    if (count == 0) {
        TopIndex = ScrollPos = ScrollMax = 0;
        return;
    }
    if (!RawMode()) {
        int cw = 0, ch = 0;
        Source->GetCellSize(0, cw, ch);
        const int cols = Cols();
        // At least one row, even when the cell is taller than the view.
        const int rows = ch > 0 ? std::max(1, Height / ch) : 1;
        // A top at or past the end would show nothing at all: back to the first row.
        if (count <= TopIndex || static_cast<long long>(count) <= static_cast<long long>(cols) * rows)
            TopIndex = 0;
        // Example: 10 items, 3 columns, 2 full rows: 4 rows in all, so ScrollMax is 3. TopIndex 4
        // rounds up to ScrollPos 2, and TopIndex becomes 6.
        const int totalRows = (count + cols - 1) / cols;
        ScrollPos = (TopIndex + cols - 1) / cols;
        // One row more than the rows hidden below a full page: the last position shows one
        // empty row at the bottom.
        ScrollMax = totalRows >= rows ? totalRows - rows + 1 : 0;
        ScrollPos = std::min(ScrollPos, ScrollMax);
    } else {
        // A row breaks before a cell that would overrun AvailWidth, but never before a row's first
        // cell, so a cell wider than the view gets a row of its own. topRow is the row holding the
        // first item at or after TopIndex.
        int x = 0, topRow = -1;
        for (int i = 0; i < count; ++i) {
            int cw = 0, ch = 0;
            Source->GetCellSize(i, cw, ch);
            if (i == 0 || (x > 0 && x + cw > AvailWidth)) {
                rows_.push_back(i);
                x = 0;
            }
            x += cw;
            if (topRow < 0 && i >= TopIndex) topRow = static_cast<int>(rows_.size()) - 1;
        }
        const int rowCount = static_cast<int>(rows_.size());
        // Every row can be scrolled to the top, so the last position shows the last row at the
        // top.
        ScrollMax = rowCount >= 2 ? rowCount - 1 : 0;
        ScrollPos = std::min(ScrollMax, std::max(topRow, 0));
    }
    TopIndex = RowToIndex(ScrollPos);
}

// In raw mode the row is clamped into the table; in grid mode it is only multiplied by the column
// count.
int TViewLayout::RowToIndex(int row) const {
    if (RawMode()) {
        if (rows_.empty() || row < 0) return 0;
        return rows_[std::min<std::size_t>(static_cast<std::size_t>(row), rows_.size() - 1)];
    }
    return row * Cols();
}

int TViewLayout::RowEnd(std::size_t row) const {
    return row + 1 < rows_.size() ? rows_[row + 1] : Count();
}

// The tallest cell of the row; row must be inside rows_.
int TViewLayout::RowHeight(std::size_t row) const {
    int h = 0;
    for (int i = rows_[row], end = RowEnd(row); i < end; ++i) {
        int cw = 0, ch = 0;
        Source->GetCellSize(i, cw, ch);
        h = std::max(h, ch);
    }
    return h;
}

// In grid mode: the full rows that fit in Height, possibly 0. In raw mode: rows from row on until
// their summed height passes Height, the crossing row included. Example: Height 100, rows of 40:
// 40, 80, 120, so 3.
int TViewLayout::PageRows(int row) const {
    if (!Source || Count() == 0) return 0;
    if (!RawMode()) {
        int cw = 0, ch = 0;
        Source->GetCellSize(0, cw, ch);
        return ch > 0 ? Height / ch : 0;
    }
    int n = 0, sum = 0;
    for (std::size_t r = static_cast<std::size_t>(std::max(row, 0)); r < rows_.size(); ++r) {
        sum += RowHeight(r);
        ++n;
        if (sum > Height) break;
    }
    return n;
}

// Keeps ScrollPos within 0..ScrollMax and then derives TopIndex from it. scEndScroll and unknown
// codes change nothing and return false.
bool TViewLayout::Scroll(int code, int pos) {
    if (Count() <= 0) return false;
    switch (code) {
    case scLineUp:
        if (ScrollPos > 0) --ScrollPos;
        break;
    case scLineDown:
        if (ScrollPos < ScrollMax) ++ScrollPos;
        break;
    case scPageUp: {
        const int page = PageRows(ScrollPos);
        // Stops at the top rather than going negative.
        ScrollPos = page < ScrollPos ? ScrollPos - page : 0;
        break;
    }
    case scPageDown:
        ScrollPos = std::min(ScrollPos + PageRows(ScrollPos), ScrollMax);
        break;
    case scThumbPosition:
    case scThumbTrack:
        ScrollPos = std::clamp(pos, 0, ScrollMax);
        break;
    case scTop:
        ScrollPos = 0;
        break;
    case scBottom:
        ScrollPos = ScrollMax;
        break;
    default:
        return false;
    }
    const int old = TopIndex;
    TopIndex = RowToIndex(ScrollPos);
    return TopIndex != old;
}

// Cells wrap as in raw mode's Arrange, and a row is as tall as its tallest cell so far. The stop
// test comes before each item and y moves only on a wrap, so a row that starts above Height is
// walked to its end.
int TViewLayout::Walk(const std::function<bool(const TPlacedItem&)>& visit) const {
    const int count = Count();
    int x = 0, y = 0, rowHeight = 0, i = TopIndex;
    for (; i < count; ++i) {
        if (y >= Height) break;
        int cw = 0, ch = 0;
        Source->GetCellSize(i, cw, ch);
        if (x > 0 && x + cw > AvailWidth) {
            y += rowHeight;
            rowHeight = 0;
            x = 0;
        }
        if (!visit(TPlacedItem{i, x, y, cw, ch})) return i;
        rowHeight = std::max(rowHeight, ch);
        x += cw;
    }
    return i;
}

// Items before TopIndex, or past the last row walked, are never placed and give false.
bool TViewLayout::GetItemPos(int index, int& x, int& y) const {
    if (!Source || index < TopIndex || index >= Count()) return false;
    bool found = false;
    Walk([&](const TPlacedItem& p) {
        if (p.Index != index) return true;
        x = p.X;
        y = p.Y;
        found = true;
        return false;
    });
    return found;
}

int TViewLayout::HitTest(int x, int y, int& part) const {
    part = hpCell;
    const int count = Count();
    if (count == 0 || x < 0 || y < 0) return -1;
    int index = -1, bx = 0, by = 0;
    TItemSize s;
    if (!RawMode()) {
        s = Source->GetItemSize(0);
        if (s.CellWidth <= 0 || s.CellHeight <= 0) return -1;
        // Example: Height 150, cells 64 high: rows is 2, so y 140 (row 2, partly shown) hits but y
        // 200 (row 3) does not.
        const int col = x / s.CellWidth, row = y / s.CellHeight;
        const int cols = Cols(), rows = Height / s.CellHeight;
        // The strip right of the last full column hits nothing; the partly shown row below the
        // last full one still counts.
        if (col >= cols || row > rows) return -1;
        const long long i = static_cast<long long>(TopIndex) + static_cast<long long>(row) * cols + col;
        if (i >= count) return -1;
        index = static_cast<int>(i);
        bx = col * s.CellWidth;
        by = row * s.CellHeight;
    } else {
        // Adds row heights from ScrollPos down until the bottom reaches y; a point on a row's
        // bottom edge counts in that row. A bottom past Height first means the point is below what
        // is shown.
        int bottom = 0, rowHeight = 0;
        std::size_t r = static_cast<std::size_t>(std::max(ScrollPos, 0));
        for (;; ++r) {
            if (r >= rows_.size()) return -1;
            rowHeight = RowHeight(r);
            bottom += rowHeight;
            if (bottom >= y) break;
            if (bottom > Height) return -1;
        }
        int right = 0;
        // The right edge counts the same way; a cell reaching past AvailWidth hits nothing.
        for (int i = rows_[r], end = RowEnd(r); i < end; ++i) {
            const TItemSize is = Source->GetItemSize(i);
            right += is.CellWidth;
            if (right >= x) {
                if (right > AvailWidth) return -1;
                index = i;
                s = is;
                break;
            }
        }
        if (index < 0) return -1;
        bx = right - s.CellWidth;
        by = bottom - rowHeight;
    }
    // For the image the top edge is excluded and the bottom and sides included. The caption band
    // is the bottom kCaptionBand pixels, inset on both sides. The rest of the cell stays hpCell.
    const int imageLeft = bx + (s.CellWidth - s.ImageWidth) / 2;
    if (by + kImageTop < y && y <= by + kImageTop + s.ImageHeight && imageLeft <= x &&
        x <= imageLeft + s.ImageWidth)
        part = hpImage;
    else if (by + s.CellHeight - kCaptionBand <= y && y < by + s.CellHeight && bx + kCaptionInset <= x &&
             x <= bx + s.CellWidth - kCaptionInset)
        part = hpCaption;
    return index;
}

// Deselects the walked items other than index, reporting each. ClearSelection then clears the rest
// without reports. index is then selected and reported even if it was already selected; -1 only
// clears.
void TViewLayout::SelectOnly(int index, const TChanged& changed) {
    if (!Source) return;
    Walk([&](const TPlacedItem& p) {
        if (p.Index != index && Source->GetSelected(p.Index)) {
            Source->SetSelected(p.Index, false);
            changed(p.Index);
        }
        return true;
    });
    Source->ClearSelection();
    if (index >= 0 && index < Count()) {
        Source->SetSelected(index, true);
        changed(index);
    }
}

void TViewLayout::ToggleSelect(int index, const TChanged& changed) {
    if (!Source || index < 0 || index >= Count()) return;
    Source->SetSelected(index, !Source->GetSelected(index));
    changed(index);
}

// Rows and columns are absolute (index / cols), not counted from TopIndex. Example with 3 columns:
// from 1 to 5 spans rows 0..1 and columns 1..2, so items 1, 2, 4 and 5.
void TViewLayout::SelectRange(int from, int to, const TChanged& changed) {
    // A block of the grid, as on a desktop, not a run of indexes; rows of varied cells have no grid.
    if (!Source || RawMode()) return;
    const int cols = Cols();
    const int row0 = std::min(from / cols, to / cols), row1 = std::max(from / cols, to / cols);
    const int col0 = std::min(from % cols, to % cols), col1 = std::max(from % cols, to % cols);
    for (int i = 0, count = Count(); i < count; ++i) {
        const int row = i / cols, col = i % cols;
        const bool inside = row >= row0 && row <= row1 && col >= col0 && col <= col1;
        if (Source->GetSelected(i) == inside) continue;
        Source->SetSelected(i, inside);
        // Items before TopIndex are off screen and are changed without a report.
        if (i >= TopIndex) changed(i);
    }
}

// A cell is inside when its centre lies in rect. Items before TopIndex are deselected without
// reports. The walk stops at the first cell cut off by the bottom edge, and every selected item
// from there on is deselected and reported.
void TViewLayout::SelectInRect(const TRect& rect, const TChanged& changed) {
    if (!Source) return;
    for (int i = 0; i < TopIndex && i < Count(); ++i)
        if (Source->GetSelected(i)) Source->SetSelected(i, false);
    const int end = Walk([&](const TPlacedItem& p) {
        if (p.Y + p.CellHeight > Height) return false; // only fully shown cells take part
        const int cx = p.X + p.CellWidth / 2, cy = p.Y + p.CellHeight / 2;
        const bool inside = cx >= rect.Left && cx <= rect.Right && cy >= rect.Top && cy <= rect.Bottom;
        if (Source->GetSelected(p.Index) != inside) {
            Source->SetSelected(p.Index, inside);
            changed(p.Index);
        }
        return true;
    });
    for (int i = end, count = Count(); i < count; ++i) {
        if (!Source->GetSelected(i)) continue;
        Source->SetSelected(i, false);
        changed(i);
    }
}

} // namespace vellorin
