// TQvIcon and files: the ICO layout it writes, and the icon records of .ilb libraries it reads.
#include <string>

#include "icon/uIcon.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {

constexpr std::uint32_t kIconDirSize = 6;
constexpr std::uint32_t kIconDirEntrySize = 16;
constexpr int kMaxIlbPages = 30;
constexpr std::uint32_t kMaxIlbPageSize = 100000;

void WriteIconDirHeader(std::vector<std::uint8_t>& out, std::uint16_t count) {
    ByteWriter w;
    w.u16le(0); // reserved
    w.u16le(1); // type: icon (cursors are written as icons; hot spots are not kept)
    w.u16le(count);
    out.insert(out.end(), w.buffer().begin(), w.buffer().end());
}

std::vector<std::uint8_t> SinglePageIconFile(std::span<const std::uint8_t> page) {
    std::vector<std::uint8_t> out;
    WriteIconDirHeader(out, 1);
    WriteIconDirEntry(out, page, kIconDirSize + kIconDirEntrySize);
    out.insert(out.end(), page.begin(), page.end());
    return out;
}

} // namespace

void WriteIconDirEntry(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> page,
                       std::uint32_t offset) {
    TPageInfo info;
    ReadPageInfo(page, info);
    ByteWriter w;
    w.u8(static_cast<std::uint8_t>(info.Width)); // 256 becomes 0, as readers expect
    w.u8(static_cast<std::uint8_t>(info.HeightRounded()));
    w.u8(0); // colour count
    w.u8(0); // reserved
    w.u16le(static_cast<std::uint16_t>(info.Planes));
    w.u16le(static_cast<std::uint16_t>(info.BitCount));
    w.u32le(static_cast<std::uint32_t>(page.size()));
    w.u32le(offset);
    out.insert(out.end(), w.buffer().begin(), w.buffer().end());
}

std::vector<std::uint8_t> TQvIcon::IconFileImage() const {
    std::vector<std::uint8_t> out;
    WriteIconDirHeader(out, static_cast<std::uint16_t>(pages_.size()));
    std::uint32_t offset = kIconDirSize + kIconDirEntrySize * static_cast<std::uint32_t>(pages_.size());
    for (const auto& page : pages_) {
        WriteIconDirEntry(out, page, offset);
        offset += static_cast<std::uint32_t>(page.size());
    }
    for (const auto& page : pages_)
        out.insert(out.end(), page.begin(), page.end());
    return out;
}

bool TQvIcon::WriteIconFile(const std::string& fileName, std::span<const std::uint8_t> image) {
    // Written beside the target and renamed over it, so a failed write leaves an earlier file intact.
    TAtomicFile file(fileName);
    if (!file.Open()) {
        LastError = "Cannot create file " + fileName;
        return false;
    }
    if (!file.Write(image) || !file.Commit()) {
        LastError = "Write file failed.";
        return false;
    }
    return true;
}

bool TQvIcon::SaveToIconFile(const std::string& fileName, bool singleSize, int width, int height) {
    if (singleSize) return SaveToIconFileAtSize(fileName, width, height);
    return WriteIconFile(fileName, IconFileImage());
}

bool TQvIcon::SaveToIconFileAtSize(const std::string& fileName, int width, int height) {
    if (pages_.empty()) {
        LastError = "No image page";
        return false;
    }
    int index = FindPage(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 32);
    TPageInfo info = PageInfo(static_cast<std::uint16_t>(index));
    if (info.Width == width && info.Height == double(height))
        return WriteIconFile(fileName, SinglePageIconFile(pages_[index]));

    // No page of that size: draw the icon stretched into a bitmap and make a page from it.
    TBitmap bitmap(width, height, TPixelFormat::pf24bit);
    int w = width, h = height, bits = 32;
    DrawPage(bitmap.Canvas(), Rect(0, 0, width, height), w, h, bits, true);
    TQvIcon scaled;
    if (!scaled.AddPageFromBitmap(bitmap, true, static_cast<std::uint16_t>(width),
                                  static_cast<std::uint16_t>(height))) {
        LastError = scaled.LastError;
        return false;
    }
    if (scaled.PageCount() == 0) {
        LastError = "No image page";
        return false;
    }
    return WriteIconFile(fileName, SinglePageIconFile(scaled.Page(0)));
}

bool TQvIcon::LoadFromStream(ByteReader& stream) {
    ClearPages();
    auto fail = [&](const char* message) {
        pages_.clear(); // a record that failed makes no pages, not even the ones before the fault
        LastError = message;
        return false;
    };
    constexpr const char* kCountFailed = "The icon's image count is failed.";
    constexpr const char* kCutShort = "The icon record ends before its data.";
    std::uint16_t count = stream.u16le();
    if (!stream.ok()) return fail(kCutShort);
    if (count < 1 || count > kMaxIlbPages) return fail(kCountFailed);
    for (int i = 0; i < count; ++i) {
        std::uint32_t size = stream.u32le();
        if (!stream.ok()) return fail(kCutShort);
        if (size > kMaxIlbPageSize) return fail(kCountFailed);
        auto data = stream.bytes(size);
        if (!stream.ok()) return fail(kCutShort);
        AddPage(data); // a refused page is skipped; its bytes are consumed all the same
    }
    name_.clear();
    std::uint16_t nameLength = stream.u16le();
    if (!stream.ok()) return fail(kCutShort);
    if (nameLength > 0) {
        std::string name = stream.cstring(nameLength);
        if (!stream.ok()) return fail(kCutShort);
        name_ = name.size() > 255 ? name.substr(0, 255) : name;
    }
    return true;
}

} // namespace vellorin
