// Reading ICO and CUR files: the directory, then each image at its offset. A cursor's hot spot
// is not kept; a cursor becomes an ordinary icon.
#include "formats/uIcoFile.h"

#include <memory>
#include <new>

#include "formats/ReadError.h"
#include "icon/uIconList.h"
#include "platform/ByteReader.h"
#include "platform/Files.h"
#include "platform/PathNames.h"

namespace vellorin {

namespace {

const char* const kNotIconFile = "This file is not icon file.";
constexpr std::uint32_t kEntrySize = 16;

} // namespace

bool ReadIconFile(const std::string& fileName, TQvIconList& list, int& count, std::string& error) {
    count = 0;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(fileName, bytes, &error)) return false; // "Cannot open file %s" and the reason
    return ReadIconFileBytes(bytes, fileName, list, count, error);
}

bool ReadIconFileBytes(std::span<const std::uint8_t> bytes, const std::string& fileName, TQvIconList& list,
                       int& count, std::string& error) {
    count = 0;
    ByteReader in(bytes);
    const std::uint16_t idReserved = in.u16le();
    const std::uint16_t idType = in.u16le();
    const std::uint16_t idCount = in.u16le();
    if (!in.ok() || idReserved != 0 || (idType != 1 && idType != 2)) {
        error = kNotIconFile;
        return false;
    }
    try {
        auto icon = std::make_unique<TQvIcon>();
        for (std::uint32_t k = 0; k < idCount; ++k) {
            ByteReader entry = in.sub(6 + std::uint64_t(k) * kEntrySize, kEntrySize);
            if (!entry.ok()) {
                error = kNotIconFile;
                return false;
            }
            const std::uint32_t dwBytesInRes = entry.u32At(8);
            const std::uint32_t dwImageOffset = entry.u32At(12);
            // An entry may claim no more bytes than the file holds.
            ByteReader image = in.sub(dwImageOffset, dwBytesInRes);
            if (!image.ok()) {
                error = kNotIconFile;
                return false;
            }
            // Past the most pages an icon holds, further images are checked but not copied.
            if (icon->PageCount() < TQvIcon::MaxPages) icon->AddPage(image.data());
        }
        if (icon->PageCount() == 0) return true;
        icon->SetName(ExtractBaseName(fileName));
        list.Add(std::move(icon));
        count = 1;
        return true;
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
        return false;
    }
}

} // namespace vellorin
