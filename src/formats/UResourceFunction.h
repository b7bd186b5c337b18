// Opening a program file's resource section: the file's bytes, the section found in the section
// table, and bounds-checked access to the resource directories and data inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/FileSource.h"

namespace vellorin {

// One 8-byte directory entry: the ID (or name) field and the offset field, as stored.
struct TResourceDirEntry {
    std::uint32_t Name = 0;
    std::uint32_t OffsetToData = 0;
    bool NameIsString() const { return (Name & 0x80000000u) != 0; }
    bool DataIsDirectory() const { return (OffsetToData & 0x80000000u) != 0; }
    std::uint32_t Target() const { return OffsetToData & 0x7FFFFFFFu; }
};

// The reader state of one program file: where its bytes come from (the file read piece by
// piece, or bytes handed over by the caller) and where the resource section lies in them.
// Views handed out are valid until the next read of the section.
struct TResourceSection {
    TFileSource File;
    TMemorySource Memory{{}};
    TByteSource* Source = nullptr;  // File, Memory, or a source of the caller's; null when closed
    std::uint64_t SectionSize = 0;  // the section's raw data, cut at the end of the file
    std::uint64_t ResourceBase = 0; // file offset of the section's raw data
    std::uint32_t ResourceRva = 0;  // the section's virtual address

    // The file offset of resource data at `rva`, `size` long; false when they leave the section.
    bool DataOffset(std::uint32_t rva, std::uint32_t size, std::uint64_t& offset) const;
    // The entries of the directory at `offset` (section-relative); throws TReadError when damaged.
    std::vector<TResourceDirEntry> Directory(std::uint32_t offset);
    // Only its first entry, nothing for an empty directory; the same checks as Directory. Reads
    // two pieces less and allocates nothing, for the steps taken once per image.
    std::optional<TResourceDirEntry> FirstEntry(std::uint32_t offset);
    // Follows first entries down to a data entry (at most three levels): the first language of
    // a resource. Gives the file offset and size of its data; false when the chain is damaged
    // or the data leaves the section.
    bool FirstDataRange(const TResourceDirEntry& entry, std::uint64_t& offset, std::uint32_t& size);
    // The same data as bytes.
    bool FirstData(const TResourceDirEntry& entry, std::span<const std::uint8_t>& out);
};

// Opens the file for reading and finds its resource section. False with the reader's message
// in `error`; a file that cannot be opened gives "不能打开文件:" with the file and the reason.
bool OpenResourceSection(const std::string& fileName, TResourceSection& rs, std::string& error);
// The same over bytes or a source the caller holds (they must outlive the section).
bool OpenResourceSection(std::span<const std::uint8_t> bytes, TResourceSection& rs, std::string& error);
bool OpenResourceSection(TByteSource& source, TResourceSection& rs, std::string& error);
// Releases the file and forgets the section; nothing when none is open.
void CloseResourceSection(TResourceSection& rs);

} // namespace vellorin
