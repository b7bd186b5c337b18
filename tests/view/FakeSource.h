// A view source of plain cells for the view's tests: fixed or per-item sizes, selection flags,
// captions; it paints a cell as a frame so that placement is visible in pixels.
#pragma once

#include <string>
#include <vector>

#include "view/uImageListView2.h"

namespace vellorin::test {

// Keeps one size, one selection flag and one caption per cell in three parallel vectors that both
// constructors and Resize keep the same length; the default mode is 1.
class TFakeSource : public TZaRedirList2 {
  public:
    // count cells of one size (every mode but 2).
    TFakeSource(int count, int cellWidth, int cellHeight, int imageWidth = 32, int imageHeight = 32)
        : sizes_(std::size_t(count), TItemSize{cellWidth, cellHeight, imageWidth, imageHeight}),
          selected_(std::size_t(count), false), captions_(std::size_t(count)) {}
    // Cells of individual sizes (mode 2).
    explicit TFakeSource(std::vector<TItemSize> sizes)
        : sizes_(std::move(sizes)), selected_(sizes_.size(), false), captions_(sizes_.size()), mode_(2) {}

    int GetCount() const override { return int(sizes_.size()); }
    // Adds each flag as 0 or 1, so the count is always recomputed from the vector.
    int GetSelectedCount() const override {
        int n = 0;
        for (bool s : selected_)
            n += s;
        return n;
    }
    // An index outside the list reads as unselected here and as an empty caption in GetCaption,
    // and writes to it are ignored.
    bool GetSelected(int i) const override { return valid(i) && selected_[std::size_t(i)]; }
    void SetSelected(int i, bool v) override {
        if (valid(i)) selected_[std::size_t(i)] = v;
    }
    std::string GetCaption(int i) const override { return valid(i) ? captions_[std::size_t(i)] : ""; }
    void SetCaption(int i, const std::string& c) override {
        if (valid(i)) captions_[std::size_t(i)] = c;
        // Counted on every call, even for an invalid index, so a test can tell that the view tried
        // to rename a cell.
        ++setCaptionCalls;
    }
    int GetViewMode() const override { return mode_; }
    TItemSize GetItemSize(int i) const override {
        // An index outside the list gets 99999 in all four fields, the same value the adapter's
        // tests expect from the view for a missing item.
        return valid(i) ? sizes_[std::size_t(i)] : TItemSize{99999, 99999, 99999, 99999};
    }
    // Indexes sizes_ without a check, so i must be valid. Each call is appended to drawn, repeats
    // included. The editor box is inset 6 pixels from the sides and runs from 21 to 3 pixels above
    // the cell's bottom: a 72 by 64 cell at 0,0 gives 6,43 to 66,61.
    void DrawItem(TItemCanvas& canvas, TItemEditor& editor, int i, int left, int top, bool editing) override {
        const TItemSize& s = sizes_[std::size_t(i)];
        drawn.push_back(i);
        canvas.FrameRect(TRect{left, top, left + s.CellWidth, top + s.CellHeight}, RGB(255, 0, 0));
        if (editing)
            editor.PlaceEditor(
                TRect{left + 6, top + s.CellHeight - 21, left + s.CellWidth - 6, top + s.CellHeight - 3});
    }
    void ClearSelection() override { selected_.assign(selected_.size(), false); }
    void SelectAll() override { selected_.assign(selected_.size(), true); }

    void Resize(int count) {
        // New cells copy the first cell's size, or 72 by 64 with a 32 by 32 image when there are
        // none; shrinking drops cells from the end.
        const TItemSize s = sizes_.empty() ? TItemSize{72, 64, 32, 32} : sizes_[0];
        sizes_.resize(std::size_t(count), s);
        selected_.resize(std::size_t(count), false);
        captions_.resize(std::size_t(count));
    }
    void SetMode(int mode) { mode_ = mode; }
    // Indexes come out ascending, whatever order the flags were set in.
    std::vector<int> Selection() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < selected_.size(); ++i)
            if (selected_[i]) out.push_back(int(i));
        return out;
    }

    std::vector<int> drawn;
    int setCaptionCalls = 0;

  private:
    bool valid(int i) const { return i >= 0 && i < GetCount(); }
    std::vector<TItemSize> sizes_;
    std::vector<bool> selected_;
    std::vector<std::string> captions_;
    int mode_ = 1;
};

} // namespace vellorin::test
