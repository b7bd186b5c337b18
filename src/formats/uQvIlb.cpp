// Reading .ilb libraries: the 42-byte header, the texts, and one icon record per icon.
#include "formats/uQvIlb.h"

#include <memory>
#include <new>

#include "icon/uIconList.h"
#include "platform/ByteReader.h"
#include "platform/Files.h"

namespace vellorin {

namespace {

constexpr std::size_t kHeaderSize = 42;
constexpr std::uint16_t kMaxTextLength = 100;
const char* const kNotLibrary = "The file is not icon library";

} // namespace

bool TQvIlb::LoadFromFile(const std::string& fileName, TQvIconList& list, int& count) {
    count = 0;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(fileName, bytes, &LastError)) return false; // "Cannot open file %s" and the reason
    return LoadFromBytes(bytes, list, count);
}

bool TQvIlb::LoadFromBytes(std::span<const std::uint8_t> bytes, TQvIconList& list, int& count) {
    count = 0;
    ByteReader in(bytes);
    if (in.size() < kHeaderSize) {
        LastError = kNotLibrary;
        return false;
    }
    TQvIlbHeader header;
    const std::string signature = in.cstring(25);
    in.skip(1);
    header.Version = in.u16le();
    const std::uint16_t reserved = in.u16le();
    std::uint16_t lengths[5];
    for (auto& len : lengths)
        len = in.u16le();
    header.IconCount = in.u16le();
    if (signature != Signature || header.Version > 2 || reserved != 0) {
        LastError = kNotLibrary;
        return false;
    }
    for (auto len : lengths) {
        if (len >= kMaxTextLength) {
            LastError = kNotLibrary;
            return false;
        }
    }
    for (int i = 0; i < 5; ++i)
        header.Texts[i] = in.cstring(lengths[i]);
    ExtraFlag = false;
    ExtraText.clear();
    if (header.Version == 2) {
        ExtraFlag = in.u8() == 1;
        ExtraText = in.cstring(in.u8());
    }
    if (!in.ok()) {
        LastError = kNotLibrary;
        return false;
    }
    HeaderTexts = header.Texts;
    try {
        for (std::uint32_t i = 0; i < header.IconCount; ++i) {
            // Once too few bytes remain for a page count, every later record fails the same way;
            // stopping here spares a damaged header's 65535 empty records.
            if (in.remaining() < 2) break;
            auto icon = std::make_unique<TQvIcon>();
            if (!icon->LoadFromStream(in)) continue; // a damaged record reduces the count only
            icon->Modified = false;
            list.Add(std::move(icon));
            ++count;
        }
    } catch (const std::bad_alloc&) {
        // Icons appended so far stay; the file was a library, so the load still succeeds.
    }
    return true;
}

} // namespace vellorin
