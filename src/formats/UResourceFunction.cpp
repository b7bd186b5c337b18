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

bool LocateSection(TResourceSection& rs, std::string& error) {
    ByteReader file(rs.View);
    if (file.size() < 2 || file.u16At(0) != IMAGE_DOS_SIGNATURE) {
        error = "未能识识的文件格式";
        return false;
    }
    const std::uint64_t nt = file.u32At(e_lfanew_offset);
    if (file.size() < e_lfanew_offset + 4 || !RangeFits(nt, IMAGE_SIZEOF_NT_HEADERS32, file.size()) ||
        file.u32At(nt) != IMAGE_NT_SIGNATURE) {
        error = "非Win32可执行文件";
        return false;
    }
    const std::uint16_t numberOfSections = file.u16At(nt + NumberOfSections_offset);
    // The section table follows the optional header, whose size the file header gives: 224 in
    // PE32 files, 240 in PE32+ (64-bit) files.
    const std::uint64_t sizeOfOptionalHeader = file.u16At(nt + SizeOfOptionalHeader_offset);
    const std::uint64_t table =
        nt + IMAGE_SIZEOF_NT_SIGNATURE + IMAGE_SIZEOF_FILE_HEADER + sizeOfOptionalHeader;
    for (std::uint32_t i = 0; i < numberOfSections; ++i) {
        ByteReader header =
            file.sub(table + std::uint64_t(i) * IMAGE_SIZEOF_SECTION_HEADER, IMAGE_SIZEOF_SECTION_HEADER);
        if (!header.ok()) break; // the table runs past the end of the file
        if (!NameIsRsrc(header.bytes(IMAGE_SIZEOF_SHORT_NAME))) continue;
        rs.ResourceRva = header.u32At(VirtualAddress_offset);
        const std::uint32_t sizeOfRawData = header.u32At(SizeOfRawData_offset);
        rs.ResourceBase = header.u32At(PointerToRawData_offset);
        // A truncated file keeps what it still holds of the section.
        if (rs.ResourceBase <= rs.View.size()) {
            std::uint64_t len = std::min<std::uint64_t>(sizeOfRawData, rs.View.size() - rs.ResourceBase);
            rs.Section =
                rs.View.subspan(static_cast<std::size_t>(rs.ResourceBase), static_cast<std::size_t>(len));
        }
        return true;
    }
    error = "没找到PE文件的资源";
    return false;
}

} // namespace

bool TResourceSection::DataAt(std::uint32_t rva, std::uint32_t size,
                              std::span<const std::uint8_t>& out) const {
    if (rva < ResourceRva) return false;
    const std::uint64_t off = std::uint64_t(rva) - ResourceRva;
    if (!RangeFits(off, size, Section.size())) return false;
    out = Section.subspan(static_cast<std::size_t>(off), size);
    return true;
}

std::vector<TResourceDirEntry> TResourceSection::Directory(std::uint32_t offset) const {
    ByteReader dir(Section);
    if (!RangeFits(offset, IMAGE_SIZEOF_RESOURCE_DIRECTORY, Section.size()))
        throw TReadError("The resource directory lies outside the resource section");
    const std::uint64_t entries = std::uint64_t(dir.u16At(offset + 12)) + dir.u16At(offset + 14);
    const std::uint64_t first = std::uint64_t(offset) + IMAGE_SIZEOF_RESOURCE_DIRECTORY;
    if (!RangeFits(first, entries * IMAGE_SIZEOF_RESOURCE_DIRECTORY_ENTRY, Section.size()))
        throw TReadError("The resource directory runs past the end of the resource section");
    std::vector<TResourceDirEntry> out(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].Name = dir.u32At(first + 8 * i);
        out[i].OffsetToData = dir.u32At(first + 8 * i + 4);
    }
    return out;
}

bool TResourceSection::FirstData(const TResourceDirEntry& entry, std::span<const std::uint8_t>& out) const {
    TResourceDirEntry e = entry;
    try {
        for (int level = 0; e.DataIsDirectory(); ++level) {
            if (level == 3) return false;
            auto dir = Directory(e.Target());
            if (dir.empty()) return false;
            e = dir.front();
        }
    } catch (const TReadError&) {
        return false;
    }
    ByteReader section(Section);
    if (!RangeFits(e.Target(), IMAGE_SIZEOF_RESOURCE_DATA_ENTRY, Section.size())) return false;
    return DataAt(section.u32At(e.Target()), section.u32At(e.Target() + 4), out);
}

bool OpenResourceSection(std::span<const std::uint8_t> bytes, TResourceSection& rs, std::string& error) {
    CloseResourceSection(rs);
    rs.View = bytes;
    return LocateSection(rs, error);
}

bool OpenResourceSection(const std::string& fileName, TResourceSection& rs, std::string& error) {
    CloseResourceSection(rs);
    switch (rs.File.Open(fileName)) {
    case TMappedFile::TStatus::CannotOpen:
        error = "不能打开文件:" + fileName;
        return false;
    case TMappedFile::TStatus::CannotMap:
        error = "CreateFileMapping failed";
        return false;
    default:
        break;
    }
    rs.View = rs.File.View();
    return LocateSection(rs, error);
}

void CloseResourceSection(TResourceSection& rs) {
    rs.File.Close();
    rs.View = {};
    rs.Section = {};
    rs.ResourceBase = 0;
    rs.ResourceRva = 0;
}

} // namespace vellorin
