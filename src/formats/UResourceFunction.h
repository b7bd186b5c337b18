// Opening a program file's resource section: the read-only mapping, the section found in the
// section table, and bounds-checked access to the resource directories and data inside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/MappedFile.h"

namespace vellorin {

// One 8-byte directory entry: the ID (or name) field and the offset field, as stored.
struct TResourceDirEntry {
    std::uint32_t Name = 0;
    std::uint32_t OffsetToData = 0;
    bool NameIsString() const { return (Name & 0x80000000u) != 0; }
    bool DataIsDirectory() const { return (OffsetToData & 0x80000000u) != 0; }
    std::uint32_t Target() const { return OffsetToData & 0x7FFFFFFFu; }
};

// The reader state of one program file: the mapping (or bytes handed over by the caller) and
// where the resource section lies in it.
struct TResourceSection {
    TMappedFile File;
    std::span<const std::uint8_t> View;    // the whole file
    std::span<const std::uint8_t> Section; // the section's raw data, cut at the end of the file
    std::uint64_t ResourceBase = 0;        // file offset of the section's raw data
    std::uint32_t ResourceRva = 0;         // the section's virtual address

    // The bytes of resource data at `rva`, `size` long; false when they leave the section.
    bool DataAt(std::uint32_t rva, std::uint32_t size, std::span<const std::uint8_t>& out) const;
    // The entries of the directory at `offset` (section-relative); throws TReadError when damaged.
    std::vector<TResourceDirEntry> Directory(std::uint32_t offset) const;
    // Follows first entries down to a data entry (at most three levels) and returns its data:
    // the first language of a resource. False when the chain is damaged or leaves the section.
    bool FirstData(const TResourceDirEntry& entry, std::span<const std::uint8_t>& out) const;
};

// Maps the file and finds its resource section. False with the reader's message in `error`.
bool OpenResourceSection(const std::string& fileName, TResourceSection& rs, std::string& error);
// The same over bytes the caller holds (they must outlive the section).
bool OpenResourceSection(std::span<const std::uint8_t> bytes, TResourceSection& rs, std::string& error);
// Releases the view, the mapping and the file; nothing when none is open.
void CloseResourceSection(TResourceSection& rs);

} // namespace vellorin
