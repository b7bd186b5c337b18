// The geometry of the image-list view: the paint walk that places cells in wrapping rows,
// arranging and scrolling by whole rows, hit testing, and the selection changes that follow
// positions on screen. Qt-free; the widget holds one and adds painting and input.
#pragma once

#include <functional>
#include <vector>

#include "view/uImageListView2.h"

namespace vellorin {

// The scroll requests, with the values the scroll bar messages carry.
enum TScrollCode : int {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scThumbPosition = 4,
    scThumbTrack = 5,
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8,
};

// Where the paint walk put an item.
struct TPlacedItem {
    int Index = 0, X = 0, Y = 0, CellWidth = 0, CellHeight = 0;
};

// Hit parts: the image area, the caption band, elsewhere in the cell.
enum THitPart : int { hpImage = 0, hpCaption = 1, hpCell = 2 };

// Caption band and image placement inside a cell, shared by hit testing and the painters.
constexpr int kImageTop = 2;     // the image starts this far below the cell top
constexpr int kCaptionBand = 22; // height of the caption band at the cell bottom
constexpr int kCaptionInset = 5; // the band starts this far right of the cell's left edge

class TViewLayout {
  public:
    using TChanged = std::function<void(int index)>;

    TZaRedirList2* Source = nullptr;
    int AvailWidth = 0; // the control's width less the scroll bar's, shown or not
    int Height = 0;
    int TopIndex = 0;
    int ScrollPos = 0;
    int ScrollMax = 0;

    int Count() const { return Source ? Source->GetCount() : 0; }
    bool RawMode() const { return Source && Source->GetViewMode() == 2; }
    // Columns of a fixed-size grid: AvailWidth / item 0's cell width, at least 1.
    int Cols() const;
    // In raw mode, the first item of each row (valid after Arrange).
    const std::vector<int>& RowTable() const { return rows_; }

    void Arrange();
    int RowToIndex(int row) const;
    int PageRows(int row) const;
    // Applies a scroll request; true when TopIndex changed.
    bool Scroll(int code, int pos = 0);

    // Places items from TopIndex while rows start above the bottom edge, calling visit for
    // each; visit returns false to stop. Returns the index of the first item not visited.
    int Walk(const std::function<bool(const TPlacedItem&)>& visit) const;
    bool GetItemPos(int index, int& x, int& y) const;
    // The item under a client point or -1, with the part hit.
    int HitTest(int x, int y, int& part) const;

    // Selection changes; changed is told of every cell whose flag changed and that may be shown.
    void SelectOnly(int index, const TChanged& changed);
    void ToggleSelect(int index, const TChanged& changed);
    void SelectRange(int from, int to, const TChanged& changed);
    // left <= right, top <= bottom; bounds included.
    void SelectInRect(const TRect& rect, const TChanged& changed);

  private:
    int RowHeight(std::size_t row) const;
    int RowEnd(std::size_t row) const; // one past the row's last item
    std::vector<int> rows_;
};

} // namespace vellorin
