// TQvIconList: the ordered list of icons that owns them; a library document, a deleted store.
#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include "icon/uIcon.h"

namespace vellorin {

class TQvIconList {
  public:
    TQvIconList() = default;
    TQvIconList(const TQvIconList&) = delete;
    TQvIconList& operator=(const TQvIconList&) = delete;
    TQvIconList(TQvIconList&&) = default;
    TQvIconList& operator=(TQvIconList&&) = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // Borrowed; an index out of range throws std::out_of_range (the list's index error).
    TQvIcon& Items(int index) const { return *items_.at(CheckIndex(index)); }
    void Add(std::unique_ptr<TQvIcon> icon);
    TQvIcon& Add(); // appends a new empty icon and returns it
    void Delete(int index);
    // Removes the icon without freeing it (for moving icons between lists, e.g. the deleted store).
    std::unique_ptr<TQvIcon> Extract(int index);
    void Clear();

    bool Modified() const;
    void SetModified(bool value);

    int RemoveDuplicates();

  private:
    std::size_t CheckIndex(int index) const {
        if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
        return static_cast<std::size_t>(index);
    }
    std::vector<std::unique_ptr<TQvIcon>> items_;
    bool modified_ = false;
};

} // namespace vellorin
