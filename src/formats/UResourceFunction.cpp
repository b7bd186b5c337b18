// Finding the resource section of a PE file and reading its directories within bounds.
#include "formats/UResourceFunction.h"

#include <algorithm>
#include <cstring>

#include "formats/ReadError.h"
#include "formats/UPEConst.h"
#include "platform/ByteReader.h"

namespace vellorin {

using namespace pe;

namespace {

// Compares the eight-byte section name with ".rsrc" padded with NULs, folding capitals to lower
// case. The name matches once the NUL after ".rsrc" is reached, so ".RSRC" matches and ".rsrc2"
// does not.
bool NameIsRsrc(std::span<const std::uint8_t> name) {
    static const char rsrc[] = ".rsrc";
    for (std::size_t i = 0; i < IMAGE_SIZEOF_SHORT_NAME; ++i) {
        char want = i < 5 ? rsrc[i] : '\0';
        char c = static_cast<char>(name[i]);
        // Some linkers write the section name in capitals.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != want) return false;
        if (c == '\0') return true;
    }
    return true;
}

// Reads the DOS header, follows its pointer to the NT headers, and scans the section table for the
// resource section. It stores that section's RVA, file offset and size in rs. The error names the
// first check that failed: DOS signature, PE signature, or no resource section.
bool LocateSection(TResourceSection& rs, std::string& error) {
    TByteSource& file = *rs.Source;
    const std::uint64_t size = file.Size();
    // Reads at most the first 64 bytes, enough for the DOS signature and the NT-header pointer at
    // offset 60. Shorter files give a shorter piece.
    ByteReader dos = ReadPiece(file, 0, std::min<std::uint64_t>(size, e_lfanew_offset + 4));
    if (dos.size() < 2 || dos.u16At(0) != IMAGE_DOS_SIGNATURE) {
        error = "未能识识的文件格式";
        return false;
    }
    const std::uint64_t nt = dos.u32At(e_lfanew_offset);
    // The full size of PE32 NT headers must fit in the file after the pointer, and the piece there
    // must start with the PE signature.
    if (size < e_lfanew_offset + 4 || !RangeFits(nt, IMAGE_SIZEOF_NT_HEADERS32, size) ||
        ReadPiece(file, nt, 4).u32At(0) != IMAGE_NT_SIGNATURE) {
        error = "非Win32可执行文件";
        return false;
    }
    ByteReader fileHeader = ReadPiece(file, nt, IMAGE_SIZEOF_NT_SIGNATURE + IMAGE_SIZEOF_FILE_HEADER);
    const std::uint16_t numberOfSections = fileHeader.u16At(NumberOfSections_offset);
    // The section table follows the optional header, whose size the file header gives: 224 in
    // PE32 files, 240 in PE32+ (64-bit) files.
    const std::uint64_t sizeOfOptionalHeader = fileHeader.u16At(SizeOfOptionalHeader_offset);
    // For example, NT headers at 0x80 with a 224-byte optional header put the table at 0x80 + 4 +
    // 20 + 224 = 0x178.
    const std::uint64_t table =
        nt + IMAGE_SIZEOF_NT_SIGNATURE + IMAGE_SIZEOF_FILE_HEADER + sizeOfOptionalHeader;
    for (std::uint32_t i = 0; i < numberOfSections; ++i) {
        ByteReader header = ReadPiece(file, table + std::uint64_t(i) * IMAGE_SIZEOF_SECTION_HEADER,
                                      IMAGE_SIZEOF_SECTION_HEADER);
        if (header.size() != IMAGE_SIZEOF_SECTION_HEADER) break; // the table runs past the end of the file
        // Sections are tried in table order, and the first one named .rsrc is used.
        if (!NameIsRsrc(header.bytes(IMAGE_SIZEOF_SHORT_NAME))) continue;
        rs.ResourceRva = header.u32At(VirtualAddress_offset);
        const std::uint32_t sizeOfRawData = header.u32At(SizeOfRawData_offset);
        // ResourceBase is a file offset, while ResourceRva is where the section sits in memory.
        // DataOffset converts from one to the other.
        rs.ResourceBase = header.u32At(PointerToRawData_offset);
        // A truncated file keeps what it still holds of the section.
        if (rs.ResourceBase <= size)
            rs.SectionSize = std::min<std::uint64_t>(sizeOfRawData, size - rs.ResourceBase);
        // A section whose raw data starts past the file's end leaves SectionSize at the zero that
        // CloseResourceSection set, so every later range check fails.
        return true;
    }
    error = "没找到PE文件的资源";
    return false;
}

} // namespace

// Turns a resource RVA into a file offset. For example, with ResourceRva 0x3000 and ResourceBase
// 0x1400, rva 0x3010 gives 0x1410, provided offset 0x10 plus size lies within SectionSize. RVAs
// below the section's start fail.
bool TResourceSection::DataOffset(std::uint32_t rva, std::uint32_t size, std::uint64_t& offset) const {
    if (rva < ResourceRva) return false;
    const std::uint64_t off = std::uint64_t(rva) - ResourceRva;
    if (!RangeFits(off, size, SectionSize)) return false;
    offset = ResourceBase + off;
    return true;
}

namespace {

const char* const kDirectoryOutside = "The resource directory lies outside the resource section";
const char* const kDirectoryPastEnd = "The resource directory runs past the end of the resource section";

// Adds named entries and ID entries, the two 16-bit counts at offsets 12 and 14 of a directory
// header. The sum is taken in 64 bits, so the entry list's byte length cannot overflow.
std::uint64_t EntryCount(const ByteReader& header) {
    return std::uint64_t(header.u16At(12)) + header.u16At(14);
}

} // namespace

// Returns every entry of the directory at this section offset. The header, then the whole entry
// list, must lie in the section. An out-of-range or short read throws TReadError instead of
// returning a partial list.
std::vector<TResourceDirEntry> TResourceSection::Directory(std::uint32_t offset) {
    if (!RangeFits(offset, IMAGE_SIZEOF_RESOURCE_DIRECTORY, SectionSize)) throw TReadError(kDirectoryOutside);
    const std::uint64_t entries =
        EntryCount(ReadPiece(*Source, ResourceBase + offset, IMAGE_SIZEOF_RESOURCE_DIRECTORY));
    const std::uint64_t first = std::uint64_t(offset) + IMAGE_SIZEOF_RESOURCE_DIRECTORY;
    const std::uint64_t length = entries * IMAGE_SIZEOF_RESOURCE_DIRECTORY_ENTRY;
    if (!RangeFits(first, length, SectionSize)) throw TReadError(kDirectoryPastEnd);
    ByteReader list = ReadPiece(*Source, ResourceBase + first, length);
    if (list.size() != length) throw TReadError("The resource directory cannot be read");
    std::vector<TResourceDirEntry> out(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].Name = list.u32At(8 * i);
        out[i].OffsetToData = list.u32At(8 * i + 4);
    }
    return out;
}

// Like Directory, but returns only the first entry, or none for an empty directory. The whole
// entry list must still fit the section, so a header claiming more entries than the section holds
// throws.
std::optional<TResourceDirEntry> TResourceSection::FirstEntry(std::uint32_t offset) {
    if (!RangeFits(offset, IMAGE_SIZEOF_RESOURCE_DIRECTORY, SectionSize)) throw TReadError(kDirectoryOutside);
    // The header and the first entry in one piece when the section holds both.
    constexpr std::uint64_t kHeaderAndFirst =
        IMAGE_SIZEOF_RESOURCE_DIRECTORY + IMAGE_SIZEOF_RESOURCE_DIRECTORY_ENTRY;
    const std::uint64_t length =
        RangeFits(offset, kHeaderAndFirst, SectionSize) ? kHeaderAndFirst : IMAGE_SIZEOF_RESOURCE_DIRECTORY;
    ByteReader dir = ReadPiece(*Source, ResourceBase + offset, length);
    const std::uint64_t entries = EntryCount(dir);
    if (entries == 0) return std::nullopt;
    if (!RangeFits(std::uint64_t(offset) + IMAGE_SIZEOF_RESOURCE_DIRECTORY,
                   entries * IMAGE_SIZEOF_RESOURCE_DIRECTORY_ENTRY, SectionSize))
        throw TReadError(kDirectoryPastEnd);
    // Reached only when entries exist and the list fits, so a piece shorter than header plus entry
    // means the source delivered less than was asked.
    if (dir.size() != kHeaderAndFirst) throw TReadError("The resource directory cannot be read");
    return TResourceDirEntry{dir.u32At(IMAGE_SIZEOF_RESOURCE_DIRECTORY),
                             dir.u32At(IMAGE_SIZEOF_RESOURCE_DIRECTORY + 4)};
}

// Follows the first entry of each nested directory down to a data entry, then reads its RVA and
// size and converts the RVA to a file offset. An empty directory, too deep a nesting or a
// TReadError on the way gives false instead of an exception.
bool TResourceSection::FirstDataRange(const TResourceDirEntry& entry, std::uint64_t& offset,
                                      std::uint32_t& size) {
    TResourceDirEntry e = entry;
    try {
        for (int level = 0; e.DataIsDirectory(); ++level) {
            // A fourth nested directory stops the descent, so a directory that points back at
            // itself cannot loop forever.
            if (level == 3) return false;
            const auto first = FirstEntry(e.Target());
            if (!first) return false;
            e = *first;
        }
    } catch (const TReadError&) {
        return false;
    }
    if (!RangeFits(e.Target(), IMAGE_SIZEOF_RESOURCE_DATA_ENTRY, SectionSize)) return false;
    ByteReader data = ReadPiece(*Source, ResourceBase + e.Target(), IMAGE_SIZEOF_RESOURCE_DATA_ENTRY);
    const std::uint32_t rva = data.u32At(0);
    size = data.u32At(4);
    // The values read above count only when the piece was the full 16-byte data entry.
    return data.size() == IMAGE_SIZEOF_RESOURCE_DATA_ENTRY && DataOffset(rva, size, offset);
}

// Clears out first, so a failure leaves an empty span. On success, out holds the first data
// block's bytes as the source's Read supplies them.
bool TResourceSection::FirstData(const TResourceDirEntry& entry, std::span<const std::uint8_t>& out) {
    out = {};
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    return FirstDataRange(entry, offset, size) && Source->Read(offset, size, out);
}

// Each overload closes rs first, so reopening drops any earlier source before LocateSection runs
// on the new one.
bool OpenResourceSection(TByteSource& source, TResourceSection& rs, std::string& error) {
    CloseResourceSection(rs);
    rs.Source = &source;
    return LocateSection(rs, error);
}

bool OpenResourceSection(std::span<const std::uint8_t> bytes, TResourceSection& rs, std::string& error) {
    CloseResourceSection(rs);
    // Source points at rs's own Memory member, so while open, a copy of rs would still read
    // through the original's Memory.
    rs.Memory = TMemorySource(bytes);
    rs.Source = &rs.Memory;
    return LocateSection(rs, error);
}

bool OpenResourceSection(const std::string& fileName, TResourceSection& rs, std::string& error) {
    CloseResourceSection(rs);
    const TReadOutcome opened = rs.File.Open(fileName);
    if (!opened) {
        error = "不能打开文件:" + fileName + ": " + opened.Reason;
        return false;
    }
    rs.Source = &rs.File;
    return LocateSection(rs, error);
}

// Returns rs to its empty state, with no source and zero sizes and offsets, so range checks fail
// until a section is located again.
void CloseResourceSection(TResourceSection& rs) {
    rs.File.Finish();
    rs.Memory = TMemorySource({});
    rs.Source = nullptr;
    rs.SectionSize = 0;
    rs.ResourceBase = 0;
    rs.ResourceRva = 0;
}

} // namespace vellorin
