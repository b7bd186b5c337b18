// Writing an icon list as a resource-only PE32 icon library with one .rsrc section.
#include <algorithm>
#include <new>

#include "formats/DayNumber.h"
#include "formats/UPEConst.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/BlankText.h"
#include "platform/Files.h"

namespace vellorin {

using namespace pe;

namespace {

// The headers are 64 (DOS) + 4 (signature) + 20 (file header) + 224 (optional header) + 40
// (section header) = 352 bytes. The section's file offset and RVA are both 352, so file offsets
// and RVAs inside it coincide.
constexpr std::uint32_t kSectionStart = 352; // file offset and RVA of the only section
// The buffer is flushed once it would pass 1 MiB.
constexpr std::size_t kFlushAt = 1 << 20;

// Buffers small writes so that a library of many pages costs few system calls.
class TBufferedFile {
  public:
    explicit TBufferedFile(TAtomicFile& file) : file_(file) {}
    ByteWriter& Buffer() { return buf_; }
    // Put flushes first when the new bytes would overflow the buffer. Blocks of 1 MiB or more then
    // go straight to the file, so the byte order is kept.
    bool Put(std::span<const std::uint8_t> bytes) {
        if (buf_.size() + bytes.size() > kFlushAt && !Flush()) return false;
        if (bytes.size() >= kFlushAt) return file_.Write(bytes);
        buf_.bytes(bytes);
        return true;
    }
    // The buffer is emptied even when the write fails.
    bool Flush() {
        bool ok = buf_.size() == 0 || file_.Write(buf_.buffer());
        buf_.buffer().clear();
        return ok;
    }

  private:
    TAtomicFile& file_;
    ByteWriter buf_;
};

void DirectoryHeader(ByteWriter& w, std::uint32_t day, std::uint16_t idEntries) {
    w.u32le(0);   // Characteristics
    w.u32le(day); // TimeDateStamp
    w.u16le(0);   // MajorVersion
    w.u16le(0);   // MinorVersion
    w.u16le(0);   // NumberOfNamedEntries
    w.u16le(idEntries);
}

// Writes one 14-byte group entry (4 single bytes, 2 + 2 + 4 + 2). Width and height are cut to one
// byte, so 256 is stored as 0.
void GroupEntry(ByteWriter& w, const TQvIcon& icon, std::uint16_t page, std::uint16_t id) {
    const TPageInfo info = icon.PageInfo(page);
    w.u8(static_cast<std::uint8_t>(info.Width));
    w.u8(static_cast<std::uint8_t>(info.HeightTruncated()));
    w.u8(static_cast<std::uint8_t>(info.ClrUsed));
    w.u8(0);
    // A PNG-compressed page has no BITMAPINFOHEADER; its entry gives one plane and the PNG's depth.
    w.u16le(static_cast<std::uint16_t>(info.Png ? 1 : info.Planes));
    w.u16le(static_cast<std::uint16_t>(info.BitCount));
    w.u32le(static_cast<std::uint32_t>(icon.PageSize(page)));
    w.u16le(id);
}

} // namespace

// Every count and size is worked out first, so that all offsets are known before any byte is
// written. The file is then written in one forward pass: headers, directories, data entries, page
// data, group directories and the names list.
bool TQvIcl::SaveToFile(const std::string& fileName, const TQvIconList& list) {
    try {
        // Icons without pages are left out: stored with count 0 they would vanish on reading and
        // shift the names of every later icon by one.
        std::vector<const TQvIcon*> icons;
        // P is the total number of pages and D the total bytes of page data.
        std::uint64_t P = 0, D = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const TQvIcon& icon = list.Items(i);
            if (icon.PageCount() == 0) continue;
            icons.push_back(&icon);
            P += icon.PageCount();
            for (int k = 0; k < icon.PageCount(); ++k)
                D += icon.PageSize(static_cast<std::uint16_t>(k));
        }
        const std::uint64_t N = icons.size();
        if (N > 0xFFFF || P > 0xFFFF) {
            LastError = "A library holds at most 65535 icons and 65535 images";
            return false;
        }
        names_.assign(1, "ICL");
        // Starts at 5: the "ICL" marker with its length byte takes 4, and the closing zero byte
        // takes 1. Each name then adds its length plus one length byte.
        std::uint64_t L = 5;
        for (std::size_t i = 0; i < icons.size(); ++i) {
            std::string name = TrimBlanks(icons[i]->Name()).substr(0, 255);
            if (name.empty()) name = "Icon " + std::to_string(i + 1);
            L += name.size() + 1;
            names_.push_back(std::move(name));
        }
        // T counts the leaves: one per page, one per group and one for the names.
        const std::uint64_t T = N + P + 1;
        // The root is 16 + 3·8 = 40 bytes and the three type-directory headers take 48, giving 88.
        // Each leaf costs 8 (type entry) + 24 (language directory) + 16 (data entry) = 48. Each
        // group's data is 6 + 14 per page. Example: one icon with two 1000-byte pages named "A"
        // gives N = 1, P = 2, T = 4, L = 7, D = 2000, so S = 88 + 192 + 28 + 6 + 7 + 2000 = 2321.
        const std::uint64_t S = 88 + 48 * T + 14 * P + 6 * N + L + D;
        // Rounded up to the 16-byte alignment, so 2321 becomes 2336.
        const std::uint64_t A = (S + 15) & ~std::uint64_t(15);
        if (kSectionStart + A > 0xFFFFFFFFu) {
            LastError = "The library would be larger than 4 GiB";
            return false;
        }
        const std::uint32_t day = CurrentDayNumber();

        TAtomicFile file(fileName);
        if (!file.Open()) {
            LastError = "Cannot create file " + fileName;
            return false;
        }
        TBufferedFile out(file);
        ByteWriter& w = out.Buffer();

        // DOS header: only "MZ" and the pointer to the PE header; no stub program.
        w.u16le(IMAGE_DOS_SIGNATURE);
        w.zeros(58);
        w.u32le(64);
        // PE signature and file header
        w.u32le(IMAGE_NT_SIGNATURE);
        w.u16le(IMAGE_FILE_MACHINE_I386);
        w.u16le(1);   // NumberOfSections
        w.u32le(day); // TimeDateStamp
        w.u32le(0);   // PointerToSymbolTable
        w.u32le(0);   // NumberOfSymbols
        w.u16le(224); // SizeOfOptionalHeader
        w.u16le(0x010F);
        // Optional header
        w.u16le(IMAGE_NT_OPTIONAL_HDR32_MAGIC);
        w.u8(6); // linker version 6.0
        w.u8(0);
        w.u32le(0);                             // SizeOfCode
        w.u32le(static_cast<std::uint32_t>(A)); // SizeOfInitializedData
        w.u32le(0);                             // SizeOfUninitializedData
        w.u32le(0);                             // AddressOfEntryPoint
        w.u32le(kSectionStart);                 // BaseOfCode
        w.u32le(kSectionStart);                 // BaseOfData
        w.u32le(0x00400000);                    // ImageBase
        w.u32le(16);                            // SectionAlignment
        w.u32le(16);                            // FileAlignment
        w.u16le(4);                             // operating system version 4.0
        w.u16le(0);
        w.zeros(4);                                             // image version 0.0
        w.zeros(4);                                             // subsystem version 0.0
        w.u32le(0);                                             // Win32VersionValue
        w.u32le(static_cast<std::uint32_t>(kSectionStart + A)); // SizeOfImage
        w.u32le(kSectionStart);                                 // SizeOfHeaders
        w.u32le(0);                                             // CheckSum
        w.u16le(IMAGE_SUBSYSTEM_WINDOWS_GUI);
        w.u16le(0); // DllCharacteristics
        w.u32le(0x100000);
        w.u32le(0x1000);
        w.u32le(0x100000);
        w.u32le(0x1000);
        w.u32le(0); // LoaderFlags
        w.u32le(IMAGE_NUMBEROF_DIRECTORY_ENTRIES);
        for (int d = 0; d < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++d) {
            w.u32le(d == IMAGE_DIRECTORY_ENTRY_RESOURCE ? kSectionStart : 0);
            w.u32le(d == IMAGE_DIRECTORY_ENTRY_RESOURCE ? static_cast<std::uint32_t>(S) : 0);
        }
        // Section header
        const std::uint8_t name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
        w.bytes(name, 8);
        w.u32le(static_cast<std::uint32_t>(S)); // VirtualSize
        w.u32le(kSectionStart);                 // VirtualAddress
        w.u32le(static_cast<std::uint32_t>(A)); // SizeOfRawData
        w.u32le(kSectionStart);                 // PointerToRawData
        w.zeros(12);                            // relocations, line numbers
        w.u32le(IMAGE_SCN_MEM_READ | IMAGE_SCN_CNT_INITIALIZED_DATA);

        // Resource section: root, the three type directories, the language directories, the
        // data entries, then the data itself.
        const std::uint32_t B = static_cast<std::uint32_t>(88 + 8 * T);
        const std::uint32_t C = static_cast<std::uint32_t>(88 + 32 * T);
        const std::uint32_t dir = IMAGE_RESOURCE_DATA_IS_DIRECTORY;
        DirectoryHeader(w, day, 3);
        w.u32le(RT_ICON);
        // The type directories follow the 40-byte root. Icons are at 40, groups at 40 + 16 + 8P,
        // and names after a further 16 + 8N bytes.
        w.u32le(dir + 40);
        w.u32le(RT_GROUP_ICON);
        w.u32le(dir + static_cast<std::uint32_t>(56 + 8 * P));
        w.u32le(RT_ICL_NAMES);
        w.u32le(dir + static_cast<std::uint32_t>(72 + 8 * (N + P)));
        DirectoryHeader(w, day, static_cast<std::uint16_t>(P));
        // Images get IDs 1 to P in page order across all icons. The id++ in the group entries
        // below numbers them the same way.
        for (std::uint32_t k = 1; k <= P; ++k) {
            w.u32le(k);
            w.u32le(dir + B + 24 * (k - 1));
        }
        DirectoryHeader(w, day, static_cast<std::uint16_t>(N));
        for (std::uint32_t m = 1; m <= N; ++m) {
            w.u32le(m);
            w.u32le(dir + B + 24 * static_cast<std::uint32_t>(P + m - 1));
        }
        DirectoryHeader(w, day, 1);
        w.u32le(1);
        w.u32le(dir + B + 24 * static_cast<std::uint32_t>(P + N));
        // Each language directory's single entry has no directory flag, so it points at data entry
        // r.
        for (std::uint32_t r = 0; r < T; ++r) {
            DirectoryHeader(w, day, 1);
            w.u32le(0); // language neutral
            w.u32le(C + 16 * r);
        }
        // The data starts after the directories and data entries. Entries and data follow the same
        // order (pages, groups, names), so the running rva matches each block's place in the file.
        std::uint32_t rva = static_cast<std::uint32_t>(kSectionStart + 88 + 48 * T);
        auto dataEntry = [&](std::uint32_t size) {
            w.u32le(rva);
            w.u32le(size);
            w.u32le(0);
            w.u32le(0);
            rva += size;
        };
        for (const TQvIcon* icon : icons)
            for (int k = 0; k < icon->PageCount(); ++k)
                dataEntry(static_cast<std::uint32_t>(icon->PageSize(static_cast<std::uint16_t>(k))));
        for (const TQvIcon* icon : icons)
            dataEntry(static_cast<std::uint32_t>(6 + 14 * icon->PageCount()));
        dataEntry(static_cast<std::uint32_t>(L));

        bool ok = true;
        // The pages pass through Put after the headers in the buffer, so the order holds. The loop
        // stops at the first failed write.
        for (const TQvIcon* icon : icons)
            for (int k = 0; k < icon->PageCount() && ok; ++k)
                ok = out.Put(icon->Page(static_cast<std::uint16_t>(k)));
        std::uint16_t id = 1;
        for (const TQvIcon* icon : icons) {
            w.u16le(0);
            w.u16le(1);
            w.u16le(static_cast<std::uint16_t>(icon->PageCount()));
            for (int k = 0; k < icon->PageCount(); ++k)
                GroupEntry(w, *icon, static_cast<std::uint16_t>(k), id++);
        }
        // Each name is written as a length byte followed by its bytes. The closing zero byte is
        // what ApplyNames reads as the end of the list.
        for (const auto& s : names_) {
            w.u8(static_cast<std::uint8_t>(s.size()));
            w.bytes(s.data(), s.size());
        }
        w.u8(0);
        // Pads the section from S up to the aligned size A recorded in the headers.
        w.zeros(static_cast<std::size_t>(A - S));
        // The target file is replaced only when the flush and the commit both succeed.
        ok = ok && out.Flush() && file.Commit();
        if (!ok) {
            LastError = file.SystemError().empty() ? "Write file failed." : file.SystemError();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        LastError = "Out of memory";
        return false;
    }
}

} // namespace vellorin
