// TIconViewList: items, selection, sorting, the format list, delete and undelete.
#include "view/uIconView2.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vellorin {

namespace {
// Byte-wise comparison with ASCII letters folded to lower case.
int CompareNames(const std::string& a, const std::string& b) {
    // Only A-Z are folded; bytes of 0x80 and above compare by value. A shorter prefix sorts first:
    // "ab" < "AbC" and "abc" < "ABd".
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = fold(static_cast<unsigned char>(a[i])), cb = fold(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
} // namespace

bool TIconViewList::GetSelected(int index) const {
    return Valid(index) && items_[static_cast<std::size_t>(index)].Selected;
}

// The count moves only on a real change, so repeated calls keep selectedCount_ exact.
void TIconViewList::SetSelected(int index, bool value) {
    if (!Valid(index)) return;
    TItem& item = items_[static_cast<std::size_t>(index)];
    if (item.Selected == value) return;
    item.Selected = value;
    selectedCount_ += value ? 1 : -1;
}

// Out-of-range indexes give an empty caption.
std::string TIconViewList::GetCaption(int index) const {
    return Valid(index) ? items_[static_cast<std::size_t>(index)].Icon->Name() : std::string();
}

void TIconViewList::SetCaption(int index, const std::string& caption) {
    if (Valid(index)) items_[static_cast<std::size_t>(index)].Icon->SetName(caption);
}

void TIconViewList::SelectAll() {
    for (TItem& item : items_)
        item.Selected = true;
    selectedCount_ = GetCount();
}

void TIconViewList::ClearSelection() {
    for (TItem& item : items_)
        item.Selected = false;
    selectedCount_ = 0;
}

// The selection is recounted while inverting, not derived from the old count.
void TIconViewList::InvertSelection() {
    selectedCount_ = 0;
    for (TItem& item : items_) {
        item.Selected = !item.Selected;
        if (item.Selected) ++selectedCount_;
    }
}

// Formats, items and the deleted store are cleared before the switch, so icons deleted from the
// old library are dropped. For an empty library, Count() - 1 is -1 and nothing is added.
void TIconViewList::SetIconList(TQvIconList* list) {
    ClearFormats();
    ClearItems();
    deleted_.Clear();
    list_ = list;
    if (list_) AddItems(0, list_->Count() - 1);
    CollectFormats();
}

// first is clamped to 0 and the loop stops at the library's end; items are appended without
// checking for duplicates.
void TIconViewList::AddItems(int first, int last) {
    if (!list_) return;
    for (int i = std::max(first, 0); i <= last && i < list_->Count(); ++i)
        items_.push_back(TItem{&list_->Items(i), false});
}

void TIconViewList::ClearItems() {
    items_.clear();
    selectedCount_ = 0;
}

// Existing items keep their order; only SortItems or InsertItem apply the new mode.
void TIconViewList::SetViewMode(int mode, std::uint16_t width, std::uint16_t height, std::uint16_t bits) {
    viewMode_ = mode;
    specific_ = TIconFormat{width, height, bits};
}

// Size and bit count are tested separately, so they may come from different pages.
bool TIconViewList::HasSpecificFormat(const TQvIcon& icon) const {
    return icon.HasPageOfSize(specific_.Width, specific_.Height) && icon.HasBitCount(specific_.Bits);
}

// The same orders as SortItems: names ascending, page counts descending, the specific format
// first. Equal keys return false, so a new icon lands after its equals.
bool TIconViewList::GoesBefore(const TQvIcon& newIcon, const TQvIcon& existing, int kind) const {
    switch (kind) {
    case skName:
        return CompareNames(existing.Name(), newIcon.Name()) > 0;
    case skImageCount:
        return existing.PageCount() < newIcon.PageCount();
    case skFormat:
        return viewMode_ == vmSpecific && HasSpecificFormat(newIcon) && !HasSpecificFormat(existing);
    default:
        return false;
    }
}

// With items "a" and "c" sorted by name, inserting "b" skips "a" (compare "a","b" gives -1) and
// goes before "c". skLibrary always appends.
void TIconViewList::InsertItem(int index, int kind) {
    if (!list_ || index < 0 || index >= list_->Count()) return;
    TQvIcon* icon = &list_->Items(index);
    auto at = items_.end();
    if (kind != skLibrary)
        at = std::find_if(items_.begin(), items_.end(),
                          [&](const TItem& item) { return GoesBefore(*icon, *item.Icon, kind); });
    items_.insert(at, TItem{icon, false});
}

void TIconViewList::SortItems(int kind) {
    ClearItems();
    if (!list_) return;
    // Starting from library order makes ties keep library order after the stable sorts.
    AddItems(0, list_->Count() - 1);
    // Inserting each icon in library order before the first item it precedes gives exactly a
    // stable sort; sorting the whole list at once keeps big libraries fast.
    switch (kind) {
    case skName:
        std::stable_sort(items_.begin(), items_.end(), [](const TItem& a, const TItem& b) {
            return CompareNames(a.Icon->Name(), b.Icon->Name()) < 0;
        });
        break;
    case skImageCount:
        std::stable_sort(items_.begin(), items_.end(), [](const TItem& a, const TItem& b) {
            return a.Icon->PageCount() > b.Icon->PageCount();
        });
        break;
    case skFormat:
        // In other view modes skFormat leaves library order.
        if (viewMode_ == vmSpecific)
            std::stable_partition(items_.begin(), items_.end(),
                                  [this](const TItem& item) { return HasSpecificFormat(*item.Icon); });
        break;
    default:
        break;
    }
}

// Walks the library, not the items, and stops at an icon's first unreadable page. Width, height
// and bits each fill a 16-bit field of the key, so formats stay unique in first-seen order.
void TIconViewList::CollectFormats() {
    formats_.clear();
    for (const TItem& item : items_)
        item.RawKnown = false;
    if (!list_) return;
    std::unordered_set<std::uint64_t> seen;
    for (int i = 0; i < list_->Count(); ++i) {
        const TQvIcon& icon = list_->Items(i);
        for (int p = 0; p < icon.PageCount(); ++p) {
            TPageInfo info;
            if (!ReadPageInfo(icon.Page(static_cast<std::uint16_t>(p)), info)) break;
            const TIconFormat f{static_cast<std::uint16_t>(info.Width),
                                static_cast<std::uint16_t>(info.HeightTruncated()),
                                static_cast<std::uint16_t>(info.BitCount)};
            const std::uint64_t key =
                (std::uint64_t(f.Width) << 32) | (std::uint64_t(f.Height) << 16) | f.Bits;
            if (seen.insert(key).second) formats_.push_back(f);
        }
    }
}

void TIconViewList::DeleteSelected() {
    // The store is emptied even when nothing is selected, so only the latest deletion can be
    // undone.
    deleted_.Clear();
    if (!list_ || selectedCount_ == 0) return;
    std::vector<TQvIcon*> chosen;
    for (const TItem& item : items_)
        if (item.Selected) chosen.push_back(item.Icon);
    const std::unordered_set<TQvIcon*> chosenSet(chosen.begin(), chosen.end());

    // The icons move into the store without copying; taken from the back so that the indexes
    // still to visit stay valid.
    std::unordered_map<TQvIcon*, std::unique_ptr<TQvIcon>> taken;
    // Items that share a chosen icon all leave the view below.
    for (int i = list_->Count() - 1; i >= 0; --i) {
        TQvIcon* icon = &list_->Items(i);
        if (chosenSet.count(icon)) taken.emplace(icon, list_->Extract(i));
    }
    // The store receives the icons in display order, not library order.
    for (TQvIcon* icon : chosen) {
        auto it = taken.find(icon);
        if (it != taken.end()) deleted_.Add(std::move(it->second));
    }
    std::erase_if(items_, [&](const TItem& item) { return chosenSet.count(item.Icon) != 0; });
    // Recounted from the items that remain.
    selectedCount_ = static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const TItem& item) { return item.Selected; }));
}

void TIconViewList::Undelete() {
    if (!list_ || deleted_.Count() == 0) return;
    std::vector<std::unique_ptr<TQvIcon>> icons;
    while (deleted_.Count() > 0)
        icons.push_back(deleted_.Extract(deleted_.Count() - 1));
    std::reverse(icons.begin(), icons.end());
    for (auto& icon : icons) {
        TQvIcon* raw = icon.get();
        list_->Add(std::move(icon));
        items_.push_back(TItem{raw, false});
    }
}

std::vector<int> GetSelectedIndexes(const TIconViewList& view) {
    std::vector<int> out;
    const TQvIconList* list = view.IconList();
    if (!list || view.GetSelectedCount() == 0) return out;
    std::unordered_map<const TQvIcon*, int> position;
    // Selected items whose icon is no longer in the library are skipped.
    for (int i = list->Count() - 1; i >= 0; --i)
        position[&list->Items(i)] = i; // first match wins
    for (int i = 0; i < view.GetCount(); ++i) {
        if (!view.GetSelected(i)) continue;
        auto it = position.find(&view.GetIcon(i));
        if (it != position.end()) out.push_back(it->second);
    }
    return out;
}

} // namespace vellorin
