// Reading 16-bit (NE) icon libraries: the header checks, the resource table, and the names
// from the resident-name table.
#include <algorithm>
#include <new>
#include <unordered_map>

#include "formats/ReadError.h"
#include "formats/UPEConst.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/ByteReader.h"

namespace vellorin {

using namespace pe;

namespace {

// The fields kept from one NE resource record. Flags, handle and usage are skipped while reading.
struct TNameInfo {
    std::uint16_t rnOffset = 0; // in units of 2 to the alignment shift
    std::uint16_t rnLength = 0;
    std::uint16_t rnID = 0;
};

// File offset of a resource: its stored offset shifted by the table's alignment shift. A shift
// too large for any real file yields an offset past every file.
std::uint64_t Shifted(std::uint16_t offset, std::uint16_t shift) {
    // A stored offset of 0 stays 0, whatever the shift.
    if (offset == 0) return 0;
    // Shifting a 64-bit value by 64 or more is undefined. The all-ones result is larger than any
    // file size, so the size checks reject it.
    if (shift >= 48) return ~std::uint64_t(0);
    return std::uint64_t(offset) << shift;
}

const char* const kDamaged = "The resource table of the icon library is damaged";

} // namespace

// Checks the DOS and NE signatures and walks the resource table type by type, collecting icon and
// icon-group records. It builds one icon for each group from the images its entries name, then
// applies names to the icons this call added. A TReadError or allocation failure inside the table
// walk returns false with the message in LastError.
bool TQvIcl::ReadNe(TByteSource& source, TQvIconList& list, int& count) {
    const std::uint64_t size = source.Size();
    ByteReader dos = ReadPiece(source, 0, std::min<std::uint64_t>(size, e_lfanew_offset + 4));
    if (dos.size() < 2 || dos.u16At(0) != IMAGE_DOS_SIGNATURE) {
        LastError = "This file is not icon library";
        return false;
    }
    const std::uint64_t ne = dos.u32At(e_lfanew_offset);
    ByteReader header = ReadPiece(source, ne, ne_restab_offset + 2);
    // Besides the signature, the file must be at least big enough for the DOS header's pointer,
    // and the header's CRC field must be zero.
    if (size < e_lfanew_offset + 4 || header.size() != ne_restab_offset + 2 ||
        header.u16At(0) != IMAGE_OS2_SIGNATURE || header.u32At(ne_crc_offset) != 0) {
        LastError = "The file is not icon library";
        return false;
    }
    // Both the resource table and the resident-name table are stored relative to the NE header.
    const std::uint64_t resourceTable = ne + header.u16At(ne_rsrctab_offset);
    const std::uint16_t residentNames = header.u16At(ne_restab_offset);

    try {
        TCopyBudget budget(size);
        std::uint64_t at = resourceTable;
        ByteReader shift = ReadPiece(source, at, 2);
        if (shift.size() != 2) throw TReadError(kDamaged);
        const std::uint16_t rscAlignShift = shift.u16At(0);
        at += 2;
        std::vector<TNameInfo> images, groups;
        // Each block is a type header followed by rtResourceCount records, and a zero type ID ends
        // the table. Blocks of other types are only stepped over, so their records are never read,
        // though they must still fit in the file.
        for (;;) {
            ByteReader typeId = ReadPiece(source, at, 2);
            if (typeId.size() != 2) throw TReadError(kDamaged);
            const std::uint16_t rtTypeID = typeId.u16At(0);
            if (rtTypeID == 0) break;
            ByteReader typeInfo = ReadPiece(source, at, NE_TYPEINFO_size);
            const std::uint16_t rtResourceCount = typeInfo.u16At(2);
            const std::uint64_t length = std::uint64_t(rtResourceCount) * NE_NAMEINFO_size;
            if (typeInfo.size() != NE_TYPEINFO_size || !RangeFits(at + NE_TYPEINFO_size, length, size))
                throw TReadError(kDamaged);
            const std::uint64_t records = at + NE_TYPEINFO_size;
            at = records + length;
            if (rtTypeID != NE_RT_ICON && rtTypeID != NE_RT_GROUP_ICON) continue;
            auto& into = rtTypeID == NE_RT_ICON ? images : groups;
            ByteReader r = ReadPiece(source, records, length);
            if (r.size() != length) throw TReadError(kDamaged);
            for (std::uint32_t i = 0; i < rtResourceCount; ++i) {
                TNameInfo n;
                n.rnOffset = r.u16le();
                n.rnLength = r.u16le();
                r.skip(2); // flags
                n.rnID = r.u16le();
                r.skip(4); // handle, usage
                into.push_back(n);
            }
        }
        // emplace keeps the first image for each ID, so later duplicates are ignored. The pointers
        // stay valid because images no longer grows.
        std::unordered_map<std::uint32_t, const TNameInfo*> firstImage;
        for (const auto& image : images)
            firstImage.emplace(image.rnID, &image);

        struct TEntry {
            std::uint32_t dwBytesInRes;
            std::uint32_t nID;
        };
        for (const auto& group : groups) {
            if (MaxIcons > 0 && count >= MaxIcons) break;
            const std::uint64_t dirAt = Shifted(group.rnOffset, rscAlignShift);
            const std::uint16_t idCount = ReadPiece(source, dirAt, GRPICONDIR_size).u16At(4);
            const std::uint64_t length = std::uint64_t(idCount) * GRPICONDIRENTRY_size;
            // The dirAt > size test also catches the all-ones offset that Shifted gives for a huge
            // shift.
            if (dirAt > size || !RangeFits(dirAt, GRPICONDIR_size + length, size)) throw TReadError(kDamaged);
            // The entries are taken first: reading the images may reuse the group's bytes.
            ByteReader dir = ReadPiece(source, dirAt + GRPICONDIR_size, length);
            if (dir.size() != length) throw TReadError(kDamaged);
            std::vector<TEntry> entries(idCount);
            for (std::uint32_t i = 0; i < idCount; ++i) {
                entries[i].dwBytesInRes = dir.u32At(i * GRPICONDIRENTRY_size + 8);
                // The flag is added so that the bare number in the group entry matches the image
                // records, whose IDs are compared with the flag included.
                entries[i].nID =
                    dir.u16At(i * GRPICONDIRENTRY_size + 12) + std::uint32_t(NE_RESOURCE_ID_FLAG);
            }
            auto icon = std::make_unique<TQvIcon>();
            for (const TEntry& entry : entries) {
                if (icon->PageCount() >= TQvIcon::MaxPages) break;
                auto it = firstImage.find(entry.nID);
                if (it == firstImage.end()) continue;
                std::span<const std::uint8_t> page;
                const std::uint64_t pageAt = Shifted(it->second->rnOffset, rscAlignShift);
                // The length read is the group entry's dwBytesInRes, not the image record's
                // rnLength.
                if (!source.Read(pageAt, entry.dwBytesInRes, page) || page.empty())
                    continue; // this image is skipped, the rest are read
                budget.Take(page.size());
                icon->AddPage(page);
            }
            if (icon->PageCount() > 0) {
                list.Add(std::move(icon));
                ++count;
            }
        }
    } catch (const TReadError& e) {
        LastError = e.what();
        return false;
    } catch (const std::bad_alloc&) {
        LastError = "Out of memory";
        return false;
    }

    // This read's icons are the last count entries of the list, and naming starts at the first of
    // them.
    const int start = list.Count() - count;
    // A zero offset means there is no name table. The names are read up to the end of the file,
    // and ApplyNames stops at a zero length byte.
    if (residentNames != 0 && ne + residentNames <= size)
        ApplyNames(source, ne + residentNames, size - (ne + residentNames), list, start);
    ApplyDefaultNames(list, start);
    return true;
}

} // namespace vellorin
