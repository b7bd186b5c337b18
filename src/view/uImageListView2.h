// The item-source interface of the image-list view (TZaRedirList2) and what a source paints on:
// a canvas with the few drawing operations a cell needs, and the rename editor it places.
// Qt-free, so sources and their painting rules are usable without the widget.
#pragma once

#include <string>

#include "platform/Canvas.h"
#include "platform/Graphics.h"

namespace vellorin {

// What a cell is painted on: icons by the icon rules (TIconCanvas), plus fills, lines and text.
// Texts are UTF-8.
class TItemCanvas : public TIconCanvas {
  public:
    // Fills r, its right and bottom edges excluded.
    virtual void FillRect(const TRect& r, TColor color) = 0;
    // A one-pixel line from (x0, y0) to (x1, y1), the end point excluded.
    virtual void Line(int x0, int y0, int x1, int y1, TColor color) = 0;
    // The one-pixel outline of r, inside r.
    virtual void FrameRect(const TRect& r, TColor color) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    // Fills (x, y, x + width, y + TextHeight) with back and writes text there in color.
    virtual void TextOut(int x, int y, int width, const std::string& text, TColor color, TColor back) = 0;
    // The system's colour for selected text backgrounds.
    virtual TColor HighlightColor() const = 0;
};

// The view's in-place rename editor as a source sees it while painting.
class TItemEditor {
  public:
    virtual ~TItemEditor() = default;
    // Moves the editor onto r, shows it and gives it the focus.
    virtual void PlaceEditor(const TRect& r) = 0;
};

struct TItemSize {
    int CellWidth = 0, CellHeight = 0, ImageWidth = 0, ImageHeight = 0;
};

// The items the view shows. The base class keeps the colours; every slot is an empty placeholder.
class TZaRedirList2 {
  public:
    TZaRedirList2() { SetBackColor(clWhite); }
    virtual ~TZaRedirList2() = default;

    virtual int GetCount() const { return 0; }
    virtual int GetDeletedCount() const { return 0; }
    virtual int GetSelectedCount() const { return 0; }
    virtual bool GetSelected(int /*index*/) const { return false; }
    virtual void SetSelected(int /*index*/, bool /*value*/) {}
    // The stored caption bytes (see icon/uNameText.h for how they are shown).
    virtual std::string GetCaption(int /*index*/) const { return {}; }
    virtual void SetCaption(int /*index*/, const std::string& /*caption*/) {}
    // 2: cells of individual sizes; any other value: every cell as large as item 0's.
    virtual int GetViewMode() const { return 0; }
    virtual TItemSize GetItemSize(int /*index*/) const { return {}; }
    virtual void DrawItem(TItemCanvas& /*canvas*/, TItemEditor& /*editor*/, int /*index*/, int /*left*/,
                          int /*top*/, bool /*editing*/) {}
    virtual void SelectAll() {}
    virtual void ClearSelection() {}
    virtual void InvertSelection() {}
    virtual void DeleteSelected() {}
    virtual void Undelete() {}
    virtual void ClearDeleted() {}

    // Stores the background and derives the caption colour from its lightness.
    void SetBackColor(TColor color);
    TColor BackColor() const { return backColor_; }
    TColor TextColor() const { return textColor_; }

    void GetCellSize(int index, int& cellWidth, int& cellHeight) const {
        const TItemSize s = GetItemSize(index);
        cellWidth = s.CellWidth;
        cellHeight = s.CellHeight;
    }

  private:
    TColor backColor_ = clWhite;
    TColor textColor_ = clBlack;
};

// Behaviour switches of the view, as bits.
enum TZaRedirListView2Option : unsigned {
    voMultiSelect = 1u << 0, // Ctrl-click, Shift-click and the rubber band select several items
    voReadonly = 1u << 1,    // no in-place rename
    voDragEnter = 1u << 2,   // accept only file drops
    voDragOut = 1u << 3,     // the selection can be dragged out
    voDragSelect = 1u << 4,  // an outside drag over an item selects it
};
using TZaRedirListView2Options = unsigned;
constexpr TZaRedirListView2Options kDefaultViewOptions = voMultiSelect | voDragEnter | voDragOut;

} // namespace vellorin
