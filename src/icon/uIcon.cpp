// TQvIcon: pages, names, the best-page choice, duplicate comparison and ICO writing.
#include "icon/uIcon.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "ZaRedir.h"
#include "icon/uNameText.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/IconImage.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {

// A page that begins with these eight bytes is read as PNG; any other page is read as a DIB
// header.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kMaxNameLength = 255;

// Round to the nearest integer, halves to the even neighbour, as heights like 12.5 need.
long RoundHalfEven(double v) {
    // Example: 12.5 gives floor 12 and diff 0.5, and 12 is even, so 12; 13.5 gives 14; -2.5 gives
    // floor -3, which is odd, so -2.
    double f = std::floor(v);
    double diff = v - f;
    long r = static_cast<long>(f);
    if (diff > 0.5) return r + 1;
    if (diff < 0.5) return r;
    return (r % 2 == 0) ? r : r + 1;
}

bool StartsWithPng(std::span<const std::uint8_t> page) {
    // The size test comes first, so memcmp never reads past a page shorter than the signature.
    return page.size() >= sizeof kPngSignature &&
           std::memcmp(page.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// The bit count a PNG image has per pixel: sample depth times channels.
int PngBitsPerPixel(int bitDepth, int colorType) {
    // An unknown colour type gives 0, which IsAcceptablePage refuses.
    switch (colorType) {
    case 0:
        return bitDepth; // grey
    case 2:
        return bitDepth * 3; // RGB
    case 3:
        return bitDepth; // palette
    case 4:
        return bitDepth * 2; // grey + alpha
    case 6:
        return bitDepth * 4; // RGBA
    default:
        return 0;
    }
}

} // namespace

int TPageInfo::HeightRounded() const {
    return static_cast<int>(RoundHalfEven(Height));
}

bool ReadPageInfo(std::span<const std::uint8_t> page, TPageInfo& info) {
    // Reset first, so a false return leaves zeros, and PageInfo then reports a 0x0 page of 0 bits
    // for an unreadable page.
    info = TPageInfo{};
    if (StartsWithPng(page)) {
        // The first chunk of a PNG stream is IHDR: length, type, width, height, depth, colour type.
        ByteReader r(page);
        // Skips the signature; r.ok() turns false when any of these reads runs past the end of the
        // page.
        r.seek(8);
        std::uint32_t length = r.u32be();
        std::uint32_t type = r.u32be();
        std::uint32_t width = r.u32be();
        std::uint32_t height = r.u32be();
        int depth = r.u8();
        int colorType = r.u8();
        if (!r.ok() || length < 13 || type != 0x49484452u /* IHDR */) return false;
        info.Png = true;
        // Values above the int range become -1, which IsAcceptablePage refuses.
        info.Width = width > 0x7FFFFFFFu ? -1 : static_cast<int>(width);
        info.Height = height > 0x7FFFFFFFu ? -1 : static_cast<double>(height);
        info.BitCount = PngBitsPerPixel(depth, colorType);
        info.Planes = 1;
        return true;
    }
    // width, height, planes and bit count are all the model needs; the rest may be cut off.
    if (page.size() < 16) return false;
    ByteReader r(page);
    r.skip(4);
    info.Width = r.i32le();
    // A DIB icon's height counts both the colour and the mask rows, so it is halved: biHeight 64
    // gives 32, and an odd 25 gives 12.5.
    info.Height = r.i32le() / 2.0;
    info.Planes = r.u16le();
    info.BitCount = r.u16le();
    r.skip(4);
    info.SizeImage = r.u32le();
    r.skip(8);
    info.ClrUsed = r.u32le();
    return true;
}

bool IsAcceptablePage(std::span<const std::uint8_t> page) {
    TPageInfo info;
    return ReadPageInfo(page, info) && info.Width > 0 && info.Height > 0 && info.BitCount != 0;
}

std::string ColorFormatName(int bitCount) {
    switch (bitCount) {
    case 1:
        return "Mono";
    case 4:
        return "16 Color";
    case 8:
        return "256 Color";
    case 15:
        return "15-Bit Color";
    case 16:
        return "16-Bit Color";
    case 24:
        return "True Color";
    case 32:
        return "Windows XP";
    default:
        return "Unknown";
    }
}

std::string PageCaption(const TPageInfo& info) {
    char buf[64];
    // The caption truncates, so a height of 12.5 shows as 12.
    std::snprintf(buf, sizeof buf, "%dx%d, ", info.Width, info.HeightTruncated());
    return buf + ColorFormatName(info.BitCount);
}

TPageInfo TQvIcon::PageInfo(std::uint16_t index) const {
    TPageInfo info;
    ReadPageInfo(Page(index), info);
    return info;
}

bool TQvIcon::AddPage(const void* data, std::size_t size) {
    // A null pointer becomes an empty span, which ReadPageInfo refuses.
    std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), data ? size : 0);
    // The page table has room for 51 pages; a 52nd is refused like an unacceptable header.
    if (PageCount() >= MaxPages || !IsAcceptablePage(bytes)) return false;
    try {
        // On bad_alloc the page list is left as it was.
        pages_.emplace_back(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        LastError = "Out of memory.";
        return false;
    }
    Modified = true;
    return true;
}

void TQvIcon::DeletePage(std::uint16_t index) {
    // An index out of range is ignored, but Modified is still set.
    if (index < pages_.size()) pages_.erase(pages_.begin() + index);
    Modified = true;
}

void TQvIcon::ClearPages() {
    pages_.clear();
    pages_.shrink_to_fit();
    Modified = true;
}

void TQvIcon::SetName(const std::string& name) {
    name_ = CutName(name, kMaxNameLength); // a UTF-8 name stays valid UTF-8
    Modified = true;
}

void TQvIcon::Assign(const TQvIcon& source) {
    // Without this guard, ClearPages would empty the source before it was copied.
    if (&source == this) return;
    ClearPages();
    name_ = source.name_;
    // Pages go through AddPage again, so any page it refuses is dropped from the copy.
    for (const auto& page : source.pages_)
        AddPage(page.data(), page.size());
}

bool TQvIcon::SameAs(const TQvIcon& other) const {
    // Names are not compared; pages must match in count, order and every byte.
    return pages_ == other.pages_;
}

std::uint64_t TQvIcon::ContentHash() const {
    // Word-at-a-time multiply-rotate mix; only needs to spread equal-looking icons apart.
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    // The page count seeds the hash and each page's size is mixed in, so the same bytes split
    // differently across pages hash differently.
    std::uint64_t h = 0x243F6A8885A308D3ull ^ pages_.size();
    auto mix = [&](std::uint64_t w) {
        h ^= w;
        h *= kMul;
        h ^= h >> 29;
    };
    for (const auto& page : pages_) {
        mix(page.size());
        std::size_t i = 0, n = page.size();
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, page.data() + i, 8);
            mix(w);
        }
        std::uint64_t tail = 0;
        // Copies the last 0 to 7 bytes, with their count in the top byte: a 13-byte page mixes one
        // word, then 5 bytes tagged 5<<56, so trailing zeros still count.
        std::memcpy(&tail, page.data() + i, n - i);
        mix(tail ^ (std::uint64_t(n - i) << 56));
    }
    return h;
}

int TQvIcon::FindPage(std::uint16_t width, std::uint16_t height, std::uint16_t bitCount) const {
    const double targetArea = double(width) * double(height);
    // An exact width and height wins, preferring a higher bit count than earlier exact pages and
    // stopping at the first one equal to bitCount. With no exact match, the page nearest in area
    // wins: for 32x32, 16x16 (diff 768) beats 48x48 (diff 1280). Ties keep the earlier page, and
    // page 0 is the fallback.
    int bestExact = -1, bestBits = 0;
    int closest = 0;
    long bestDiff = 99999;
    for (int i = 0; i < PageCount(); ++i) {
        TPageInfo info = PageInfo(static_cast<std::uint16_t>(i));
        if (info.Width == width && info.Height == double(height) && info.BitCount > bestBits) {
            bestExact = i;
            bestBits = info.BitCount;
            if (info.BitCount == bitCount) break;
        }
        // Height can be fractional, so the area difference is rounded before it is compared.
        long diff = RoundHalfEven(std::fabs(double(info.Width) * info.Height - targetArea));
        if (diff < bestDiff) {
            bestDiff = diff;
            closest = i;
        }
    }
    return bestExact >= 0 ? bestExact : closest;
}

void TQvIcon::DrawPage(TIconCanvas& canvas, const TRect& rect, int& width, int& height, int& bitCount,
                       bool stretch) const {
    // With no pages, or with a page that fails to decode, width, height and bitCount keep the
    // caller's values.
    if (pages_.empty()) return;
    int index = FindPage(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                         static_cast<std::uint16_t>(bitCount));
    TIconImage icon;
    if (!DecodeIconPage(pages_[index], icon)) return;
    TPageInfo info = PageInfo(static_cast<std::uint16_t>(index));
    // bitCount is always reported. Width and height take the icon's size only on an unstretched
    // draw; a stretched draw keeps the caller's requested size.
    bitCount = info.BitCount;
    if (stretch && !(info.Width == width && info.Height == double(height))) {
        canvas.StretchDrawIcon(rect, icon);
        return;
    }
    canvas.DrawIcon(rect.Left, rect.Top, icon);
    width = icon.Width;
    height = icon.Height;
}

bool TQvIcon::HasPageOfSize(std::uint16_t width, int height) const {
    for (int i = 0; i < PageCount(); ++i) {
        TPageInfo info = PageInfo(static_cast<std::uint16_t>(i));
        // Truncated height, so a page 12.5 high matches 12.
        if (info.Width == width && info.HeightTruncated() == height) return true;
    }
    return false;
}

bool TQvIcon::HasNonStandardPage() const {
    for (int i = 0; i < PageCount(); ++i) {
        TPageInfo info = PageInfo(static_cast<std::uint16_t>(i));
        // Non-square pages count as non-standard.
        if (info.Height != double(info.Width)) return true;
        // Only the low byte of the width is tested, as an ICO directory entry stores it: a width
        // of 256 gives 0 and counts as non-standard.
        switch (info.Width & 0xFF) {
        case 16:
        case 24:
        case 32:
        case 48:
        case 64:
        case 80:
        case 96:
        case 128:
            break;
        default:
            return true;
        }
    }
    return false;
}

bool TQvIcon::HasBitCount(int bitCount) const {
    for (int i = 0; i < PageCount(); ++i)
        if (PageInfo(static_cast<std::uint16_t>(i)).BitCount == bitCount) return true;
    return false;
}

} // namespace vellorin
