// TQvIconList: ownership, the combined modified state and duplicate removal.
#include "icon/uIconList.h"

#include <unordered_map>

namespace vellorin {

void TQvIconList::Add(std::unique_ptr<TQvIcon> icon) {
    items_.push_back(std::move(icon));
    modified_ = true;
}

TQvIcon& TQvIconList::Add() {
    Add(std::make_unique<TQvIcon>());
    return *items_.back();
}

void TQvIconList::Delete(int index) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(CheckIndex(index)));
    modified_ = true;
}

std::unique_ptr<TQvIcon> TQvIconList::Extract(int index) {
    auto it = items_.begin() + static_cast<std::ptrdiff_t>(CheckIndex(index));
    std::unique_ptr<TQvIcon> icon = std::move(*it);
    items_.erase(it);
    modified_ = true;
    return icon;
}

void TQvIconList::Clear() {
    items_.clear();
    modified_ = true;
}

bool TQvIconList::Modified() const {
    if (modified_) return true;
    for (const auto& icon : items_)
        if (icon->Modified) return true;
    return false;
}

void TQvIconList::SetModified(bool value) {
    modified_ = value;
    if (!value)
        for (auto& icon : items_)
            icon->Modified = false;
}

int TQvIconList::RemoveDuplicates() {
    // Keeping the first icon of every class of byte-equal icons is what comparing each icon with
    // every later one gives; a hash of the pages narrows the comparisons to likely equals.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> kept;
    kept.reserve(items_.size());
    std::vector<std::unique_ptr<TQvIcon>> survivors;
    survivors.reserve(items_.size());
    int removed = 0;
    for (auto& icon : items_) {
        auto& bucket = kept[icon->ContentHash()];
        bool duplicate = false;
        for (std::size_t k : bucket)
            if (survivors[k]->SameAs(*icon)) {
                duplicate = true;
                break;
            }
        if (duplicate) {
            ++removed;
            icon.reset();
            continue;
        }
        bucket.push_back(survivors.size());
        survivors.push_back(std::move(icon));
    }
    items_ = std::move(survivors);
    if (removed > 0) modified_ = true;
    return removed;
}

} // namespace vellorin
