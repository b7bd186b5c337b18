// TIconViewList: the view's source over an icon library. Keeps the display order, the selection,
// the view mode with its chosen image format, the distinct formats of the library and the store
// of the last deleted icons; sizes and paints every cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "icon/uIconList.h"
#include "view/uImageListView2.h"

namespace vellorin {

// View modes, as GetViewMode returns them and the settings store them.
enum TIconViewMode : int { vmDesktop = 0, vmWindows = 1, vmRaw = 2, vmSpecific = 3 };
// Sort kinds of SortItems and InsertItem.
enum TIconSortKind : int { skLibrary = 0, skName = 1, skImageCount = 2, skFormat = 3 };

struct TIconFormat {
    std::uint16_t Width = 0, Height = 0, Bits = 0;
    friend bool operator==(const TIconFormat&, const TIconFormat&) = default;
};

// The sky blue filling the image area when the chosen page is missing.
constexpr TColor kPlaceholderColor = RGB(166, 202, 240);

class TIconViewList : public TZaRedirList2 {
  public:
    TIconViewList() = default;
    TIconViewList(const TIconViewList&) = delete;
    TIconViewList& operator=(const TIconViewList&) = delete;

    int GetCount() const override { return static_cast<int>(items_.size()); }
    int GetDeletedCount() const override { return deleted_.Count(); }
    int GetSelectedCount() const override { return selectedCount_; }
    bool GetSelected(int index) const override;
    void SetSelected(int index, bool value) override;
    std::string GetCaption(int index) const override;
    void SetCaption(int index, const std::string& caption) override;
    int GetViewMode() const override { return viewMode_; }
    TItemSize GetItemSize(int index) const override;
    void DrawItem(TItemCanvas& canvas, TItemEditor& editor, int index, int left, int top,
                  bool editing) override;
    void SelectAll() override;
    void ClearSelection() override;
    void InvertSelection() override;
    void DeleteSelected() override;
    void Undelete() override;
    void ClearDeleted() override { deleted_.Clear(); }

    // Attaches the library (not owned): items for all its icons, the deleted store emptied.
    void SetIconList(TQvIconList* list);
    TQvIconList* IconList() const { return list_; }
    // Appends unselected items for the library's icons first..last that exist.
    void AddItems(int first, int last);
    // Rebuilds the items in the order of kind; the selection is lost.
    void SortItems(int kind);
    // Inserts an unselected item for icon `index` of the library at its place for kind.
    void InsertItem(int index, int kind);
    void ClearItems();
    void ClearFormats() { formats_.clear(); }
    void CollectFormats();
    int GetFormatCount() const { return static_cast<int>(formats_.size()); }
    TIconFormat GetFormat(int index) const { return formats_.at(static_cast<std::size_t>(index)); }
    // The icon shown at display position index.
    TQvIcon& GetIcon(int index) const { return *items_.at(static_cast<std::size_t>(index)).Icon; }

    void SetViewMode(int mode, std::uint16_t width, std::uint16_t height, std::uint16_t bits);
    std::uint16_t SpecificWidth() const { return specific_.Width; }
    std::uint16_t SpecificHeight() const { return specific_.Height; }
    std::uint16_t SpecificBits() const { return specific_.Bits; }
    // Whether the icon has a page of the chosen size and a page of the chosen bit count.
    bool HasSpecificFormat(const TQvIcon& icon) const;

  private:
    struct TItem {
        TQvIcon* Icon = nullptr;
        bool Selected = false;
        // Raw-mode image area, read from the page headers once: arranging a big library then
        // reads this compact list instead of touching every icon. CollectFormats, which the
        // owner runs after page contents change, forgets it.
        mutable bool RawKnown = false;
        mutable int RawWidth = 0, RawHeight = 0;
    };
    bool Valid(int index) const { return index >= 0 && index < GetCount(); }
    bool GoesBefore(const TQvIcon& newIcon, const TQvIcon& existing, int kind) const;
    // Painting helpers of one cell.
    void DrawImage(TItemCanvas& canvas, const TQvIcon& icon, int width, int height, int bits, int x, int y,
                   bool bestFit) const;
    void DrawRawPages(TItemCanvas& canvas, const TQvIcon& icon, int left, int top, int cellWidth) const;
    void DrawCaption(TItemCanvas& canvas, TItemEditor& editor, int index, int left, int bandTop,
                     int cellWidth, bool editing) const;

    TQvIconList* list_ = nullptr;
    TQvIconList deleted_;
    int viewMode_ = vmWindows;
    TIconFormat specific_;
    int selectedCount_ = 0;
    std::vector<TItem> items_;
    std::vector<TIconFormat> formats_;
};

// The library indexes of the selected icons, in display order. Used by the export commands.
std::vector<int> GetSelectedIndexes(const TIconViewList& view);

} // namespace vellorin
