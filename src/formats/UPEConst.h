// Constants of the executable formats the library readers and writer meet: DOS, PE and NE
// headers and the resource types that hold icons.
#pragma once

#include <cstdint>

namespace vellorin::pe {

// DOS header
constexpr std::uint16_t IMAGE_DOS_SIGNATURE = 0x5A4D; // "MZ"
constexpr std::uint32_t e_lfanew_offset = 60;

// PE headers
constexpr std::uint32_t IMAGE_NT_SIGNATURE = 0x00004550; // "PE\0\0"
constexpr std::uint32_t IMAGE_SIZEOF_FILE_HEADER = 20;
constexpr std::uint32_t IMAGE_SIZEOF_NT_SIGNATURE = 4;
// Signature + file header + the standard PE32 optional header of 224 bytes.
constexpr std::uint32_t IMAGE_SIZEOF_NT_HEADERS32 = 248;
constexpr std::uint32_t IMAGE_SIZEOF_SECTION_HEADER = 40;
constexpr std::uint32_t IMAGE_SIZEOF_SHORT_NAME = 8;
constexpr std::uint16_t IMAGE_FILE_MACHINE_I386 = 0x014C;
constexpr std::uint16_t IMAGE_NT_OPTIONAL_HDR32_MAGIC = 0x010B;
constexpr std::uint16_t IMAGE_SUBSYSTEM_WINDOWS_GUI = 2;
constexpr std::uint32_t IMAGE_SCN_CNT_INITIALIZED_DATA = 0x00000040;
constexpr std::uint32_t IMAGE_SCN_MEM_READ = 0x40000000;
constexpr int IMAGE_NUMBEROF_DIRECTORY_ENTRIES = 16;
constexpr int IMAGE_DIRECTORY_ENTRY_RESOURCE = 2;

// Offsets inside the NT headers (from the "PE" signature).
constexpr std::uint32_t NumberOfSections_offset = 6;
constexpr std::uint32_t SizeOfOptionalHeader_offset = 20;
// Offsets inside a section header.
constexpr std::uint32_t VirtualAddress_offset = 12;
constexpr std::uint32_t SizeOfRawData_offset = 16;
constexpr std::uint32_t PointerToRawData_offset = 20;

// Resource directories
constexpr std::uint32_t IMAGE_RESOURCE_NAME_IS_STRING = 0x80000000;
constexpr std::uint32_t IMAGE_RESOURCE_DATA_IS_DIRECTORY = 0x80000000;
constexpr std::uint32_t IMAGE_SIZEOF_RESOURCE_DIRECTORY = 16;
constexpr std::uint32_t IMAGE_SIZEOF_RESOURCE_DIRECTORY_ENTRY = 8;
constexpr std::uint32_t IMAGE_SIZEOF_RESOURCE_DATA_ENTRY = 16;

// Resource types
constexpr std::uint32_t RT_CURSOR = 1;
constexpr std::uint32_t RT_ICON = 3;
constexpr std::uint32_t RT_GROUP_CURSOR = 12;
constexpr std::uint32_t RT_GROUP_ICON = 14;
// The icon names of a library: "ICL" followed by one length-prefixed name per icon.
constexpr std::uint32_t RT_ICL_NAMES = 301;
// Root IDs from this value on are not standard types; the walk treats them as type 0.
constexpr std::uint32_t RT_FIRST_UNKNOWN = 17;

// Icon directory of the resource format (RT_GROUP_ICON data)
constexpr std::uint32_t GRPICONDIR_size = 6;
constexpr std::uint32_t GRPICONDIRENTRY_size = 14;

// NE (16-bit) headers
constexpr std::uint16_t IMAGE_OS2_SIGNATURE = 0x454E; // "NE"
constexpr std::uint32_t ne_crc_offset = 8;
constexpr std::uint32_t ne_rsrctab_offset = 36;
constexpr std::uint32_t ne_restab_offset = 38;
constexpr std::uint16_t NE_RT_ICON = 0x8003;
constexpr std::uint16_t NE_RT_GROUP_ICON = 0x800E;
constexpr std::uint16_t NE_RESOURCE_ID_FLAG = 0x8000;
constexpr std::uint32_t NE_TYPEINFO_size = 8;
constexpr std::uint32_t NE_NAMEINFO_size = 12;

} // namespace vellorin::pe
