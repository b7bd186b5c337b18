// TQvIcl: reads icon libraries (PE and 16-bit NE) and the icon groups of program files into an
// icon list, and writes an icon list as a PE icon library.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/UResourceFunction.h"

namespace vellorin {

class TQvIcon;
class TQvIconList;
class TCopyBudget;

class TQvIcl {
  public:
    // The level WalkResources is given for the root directory.
    static constexpr std::uint32_t RootLevel = 0xFFFFFFFFu;

    TQvIcl();
    ~TQvIcl();
    TQvIcl(const TQvIcl&) = delete;
    TQvIcl& operator=(const TQvIcl&) = delete;

    // Appends the icons of the file to `list`; `count` is the number the successful path added.
    bool LoadFromFile(const std::string& fileName, TQvIconList& list, int& count);
    // The same over bytes in memory; `fileName` only gives the default names.
    bool LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName, TQvIconList& list,
                       int& count);
    // The same over any source of bytes.
    bool LoadFromSource(TByteSource& source, const std::string& fileName, TQvIconList& list, int& count);

    // Writes the icons that have pages as a PE icon library, replacing the file only when done.
    bool SaveToFile(const std::string& fileName, const TQvIconList& list);

    // Part of the PE path: walks one resource directory, collecting images and assembling groups.
    void WalkResources(std::uint32_t directory, std::uint32_t level, TQvIconList& list, int& counter);
    // The first image met so far whose ID field equals `id`, or null.
    const TResourceDirEntry* FindIconImage(std::uint16_t id) const;

    // The names list of the last save: "ICL" and one name per icon written.
    const std::vector<std::string>& NamesList() const { return names_; }

    std::string LastError;
    std::string FileName;
    // When above 0, reading stops after this many icons and reads nothing of the rest (the
    // thumbnailer draws the first few icons of a library of any size).
    int MaxIcons = 0;

  private:
    bool ReadPe(TByteSource& source, TQvIconList& list, int& count);
    bool ReadNe(TByteSource& source, TQvIconList& list, int& count);
    void WalkDirectory(std::uint32_t directory, std::uint32_t level, TQvIconList& list, int& counter,
                       int depth);
    void AssembleIcon(const TResourceDirEntry& group, TQvIconList& list, int& counter);
    // The names list of `length` bytes at `offset` of the source.
    void ApplyNames(TByteSource& source, std::uint64_t offset, std::uint64_t length, TQvIconList& list,
                    int start) const;
    void ApplyDefaultNames(TQvIconList& list, int start) const;

    // PE path state: the source and its section, the image table of the current read.
    TResourceSection pe_;
    std::vector<TResourceDirEntry> imageTable_;
    std::unordered_map<std::uint32_t, std::size_t> firstImage_;
    std::unordered_set<std::uint32_t> walked_;
    std::unique_ptr<TCopyBudget> budget_;

    std::vector<std::string> names_;
};

} // namespace vellorin
