// Reading 16-bit (NE) icon libraries: the header checks, the resource table, and the names
// from the resident-name table.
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

struct TNameInfo {
    std::uint16_t rnOffset = 0; // in units of 2 to the alignment shift
    std::uint16_t rnLength = 0;
    std::uint16_t rnID = 0;
};

// File offset of a resource: its stored offset shifted by the table's alignment shift. A shift
// too large for any real file yields an offset past every file.
std::uint64_t Shifted(std::uint16_t offset, std::uint16_t shift) {
    if (offset == 0) return 0;
    if (shift >= 48) return ~std::uint64_t(0);
    return std::uint64_t(offset) << shift;
}

const char* const kDamaged = "The resource table of the icon library is damaged";

} // namespace

bool TQvIcl::ReadNe(std::span<const std::uint8_t> view, TQvIconList& list, int& count) {
    ByteReader file(view);
    if (file.size() < 2 || file.u16At(0) != IMAGE_DOS_SIGNATURE) {
        LastError = "This file is not icon library";
        return false;
    }
    const std::uint64_t ne = file.u32At(e_lfanew_offset);
    if (file.size() < e_lfanew_offset + 4 || !RangeFits(ne, ne_restab_offset + 2, file.size()) ||
        file.u16At(ne) != IMAGE_OS2_SIGNATURE || file.u32At(ne + ne_crc_offset) != 0) {
        LastError = "The file is not icon library";
        return false;
    }
    const std::uint64_t resourceTable = ne + file.u16At(ne + ne_rsrctab_offset);
    const std::uint16_t residentNames = file.u16At(ne + ne_restab_offset);

    try {
        TCopyBudget budget(view.size());
        ByteReader table(view);
        if (!table.seek(resourceTable)) throw TReadError(kDamaged);
        const std::uint16_t rscAlignShift = table.u16le();
        std::vector<TNameInfo> images, groups;
        for (;;) {
            const std::uint16_t rtTypeID = table.u16le();
            if (!table.ok()) throw TReadError(kDamaged);
            if (rtTypeID == 0) break;
            const std::uint16_t rtResourceCount = table.u16le();
            table.skip(4);
            auto records = table.bytes(std::uint64_t(rtResourceCount) * NE_NAMEINFO_size);
            if (!table.ok()) throw TReadError(kDamaged);
            if (rtTypeID != NE_RT_ICON && rtTypeID != NE_RT_GROUP_ICON) continue;
            auto& into = rtTypeID == NE_RT_ICON ? images : groups;
            ByteReader r(records);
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
        std::unordered_map<std::uint32_t, const TNameInfo*> firstImage;
        for (const auto& image : images)
            firstImage.emplace(image.rnID, &image);

        for (const auto& group : groups) {
            const std::uint64_t at = Shifted(group.rnOffset, rscAlignShift);
            if (at > view.size()) throw TReadError(kDamaged);
            ByteReader dir = file.sub(at, view.size() - at);
            dir.skip(4);
            const std::uint16_t idCount = dir.u16le();
            if (!dir.ok() ||
                !RangeFits(GRPICONDIR_size, std::uint64_t(idCount) * GRPICONDIRENTRY_size, dir.size()))
                throw TReadError(kDamaged);
            auto icon = std::make_unique<TQvIcon>();
            for (std::uint32_t i = 0; i < idCount && icon->PageCount() < TQvIcon::MaxPages; ++i) {
                const std::uint64_t entry = GRPICONDIR_size + std::uint64_t(i) * GRPICONDIRENTRY_size;
                const std::uint32_t dwBytesInRes = dir.u32At(entry + 8);
                const std::uint32_t nID = dir.u16At(entry + 12) + std::uint32_t(NE_RESOURCE_ID_FLAG);
                auto it = firstImage.find(nID);
                if (it == firstImage.end()) continue;
                ByteReader page = file.sub(Shifted(it->second->rnOffset, rscAlignShift), dwBytesInRes);
                if (!page.ok() || page.size() == 0) continue; // this image is skipped, the rest are read
                budget.Take(page.size());
                icon->AddPage(page.data());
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

    const int start = list.Count() - count;
    if (residentNames != 0 && ne + residentNames <= view.size())
        ApplyNames(view.subspan(static_cast<std::size_t>(ne + residentNames)), list, start);
    ApplyDefaultNames(list, start);
    return true;
}

} // namespace vellorin
