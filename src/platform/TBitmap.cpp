// The platform bitmap: size, pixel format, palette and pixel access.
#include "platform/TBitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/BitmapStore.h"

namespace vellorin {

using namespace pixel;

TBitmap::TBitmap() = default;

// Indexed formats get their depth's fixed palette before SetSize runs, because SetSize fills new
// pixels with the stored form of white, and for an indexed format that is a palette index. A
// refused size leaves the bitmap 0 x 0 in the requested format.
TBitmap::TBitmap(int width, int height, TPixelFormat pf) : pf_(pf) {
    if (IsIndexed(pf_)) palette_ = FixedPalette(BitsOf(pf_));
    SetSize(width, height);
}

// The canvas is not copied. The copy gets its own canvas on its first Canvas() call, and that
// canvas draws on the copy.
TBitmap::TBitmap(const TBitmap& other)
    : Transparent(other.Transparent), TransparentColor(other.TransparentColor), width_(other.width_),
      height_(other.height_), pf_(other.pf_), palette_(other.palette_), pixels_(other.pixels_) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this == &other) return *this;
    Transparent = other.Transparent;
    TransparentColor = other.TransparentColor;
    width_ = other.width_;
    height_ = other.height_;
    pf_ = other.pf_;
    palette_ = other.palette_;
    pixels_ = other.pixels_;
    // The canvas stays: it draws on this object, whatever its pixels are now.
    return *this;
}

// The source keeps its pixel format but ends 0 x 0, so Empty() is true for it. The canvas stays
// behind, as in move assignment.
TBitmap::TBitmap(TBitmap&& other) noexcept
    : Transparent(other.Transparent), TransparentColor(other.TransparentColor), width_(other.width_),
      height_(other.height_), pf_(other.pf_), palette_(std::move(other.palette_)),
      pixels_(std::move(other.pixels_)) {
    other.width_ = other.height_ = 0;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this == &other) return *this;
    Transparent = other.Transparent;
    TransparentColor = other.TransparentColor;
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pf_ = other.pf_;
    palette_ = std::move(other.palette_);
    pixels_ = std::move(other.pixels_);
    return *this; // each keeps its own canvas, which draws on its own object
}

TBitmap::~TBitmap() = default;

// Checks run in this order: the side limits, then the byte count, and only then the "same size"
// shortcut. A refused size therefore returns false even if it equals the current size. New pixels
// are white, and the overlap is copied from the old rows. For example, growing 2 x 2 to 3 x 2
// keeps the top-left 2 x 2, and column 2 becomes white.
bool TBitmap::SetSize(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return false;
    const int bits = BitCount();
    const std::uint64_t bytes = CheckedStoreBytes(width, height, bits);
    // An empty size legitimately needs 0 bytes. A zero byte count for a non-empty size is taken as
    // refusal, before anything changes.
    if (bytes == 0 && width > 0 && height > 0) return false;
    if (width == width_ && height == height_) return true;
    if (IsIndexed(pf_) && palette_.empty()) palette_ = FixedPalette(bits);

    TPixelBuffer fresh = TPixelBuffer::Allocate(static_cast<std::size_t>(bytes));
    const int rowBytes = TDibDescription::RowBytes(width, bits);
    const std::uint32_t white = ArgbToStored(0xFFFFFFFFu, pf_, palette_);
    if (rowBytes > 0) {
        // Build one white row (its padding zero), then copy it.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
        for (int x = 0; x < width; ++x)
            RawSet(row.data(), x, bits, white);
        for (int y = 0; y < height; ++y)
            std::memcpy(fresh.data() + std::size_t(y) * rowBytes, row.data(), row.size());
    }
    // width_ is updated only after the copy, so RowBytes() here still gives the old row length
    // that the old pixels are laid out with.
    const int keepW = std::min(width, width_), keepH = std::min(height, height_);
    const int oldRow = RowBytes();
    for (int y = 0; y < keepH; ++y) {
        const std::uint8_t* src = pixels_.data() + std::size_t(y) * oldRow;
        std::uint8_t* dst = fresh.data() + std::size_t(y) * rowBytes;
        // Formats with whole-byte pixels copy each kept row at once. The packed 1- and 4-bit
        // formats go pixel by pixel, so a byte shared between kept and new pixels does not carry
        // old padding bits into the new, white pixels.
        if (bits % 8 == 0) {
            std::memcpy(dst, src, std::size_t(keepW) * (bits / 8));
        } else {
            for (int x = 0; x < keepW; ++x)
                RawSet(dst, x, bits, RawGet(src, x, bits));
        }
    }
    pixels_ = std::move(fresh);
    width_ = width;
    height_ = height;
    return true;
}

// The palette is cleared for direct formats, and Transparent and TransparentColor are untouched.
// ToDirect is the decoder's direct path. When it returns false, the row goes through 0xAARRGGBB
// colours instead.
void TBitmap::SetPixelFormat(TPixelFormat pf) {
    if (pf == pf_) return;
    if (IsIndexed(pf)) {
        ReduceToIndexed(pf);
        return;
    }
    // Direct colour: row by row, each row decoded to colours and stored again; a 32-bit result
    // is opaque unless the source had alpha of its own.
    const int newBits = BitsOf(pf);
    const std::size_t rowBytes = std::size_t(TDibDescription::RowBytes(width_, newBits));
    TPixelBuffer fresh = TPixelBuffer::Allocate(rowBytes * std::size_t(height_));
    const RowDecoder decode(pf_, palette_);
    // Only a 32-bit source keeps its alpha. For any other source, every converted pixel gets alpha
    // 255.
    const bool forceOpaque = pf == TPixelFormat::pf32bit && pf_ != TPixelFormat::pf32bit;
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(width_));
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = fresh.data() + std::size_t(y) * rowBytes;
        if (!decode.ToDirect(ScanLine(y), width_, pf, row)) {
            decode(ScanLine(y), width_, argb.data());
            if (forceOpaque)
                for (std::uint32_t& c : argb)
                    c |= 0xFF000000u;
            StoreDirectRow(argb.data(), width_, pf, row);
        }
        // Direct formats have 16, 24 or 32 bits, all whole bytes. For example, width 3 at 24 bits
        // uses 9 bytes of a 12-byte row, and the last 3 bytes are zeroed.
        const std::size_t used = std::size_t(width_) * std::size_t(newBits / 8);
        std::memset(row + used, 0, rowBytes - used);
    }
    pf_ = pf;
    palette_.clear();
    pixels_ = std::move(fresh);
}

// Alpha is dropped: colours are compared as 24-bit keys. With cap = 2^bits, a 1-bit target keeps
// two distinct colours exactly, and a third clears `exact`, so the fixed palette is used.
void TBitmap::ReduceToIndexed(TPixelFormat pf) {
    // The rows are decoded twice, once to find the colours and once to store them, rather than
    // holding four bytes a pixel of the whole picture.
    const int newBits = BitsOf(pf);
    const RowDecoder decode(pf_, palette_);
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(width_));

    // Keep the exact colours when they fit; else the fixed palette of that depth.
    const std::size_t cap = std::size_t(1) << newBits;
    std::vector<TRGBQuad> exact;
    std::unordered_map<std::uint32_t, int> seen;
    bool fits = true;
    for (int y = 0; y < height_ && fits; ++y) {
        decode(ScanLine(y), width_, argb.data());
        // Consecutive equal colours skip the hash lookup. The first pixel of a row is always
        // looked up.
        std::uint32_t last = 0xFFFFFFFFu; // no colour key: keys have 24 bits
        for (std::uint32_t c : argb) {
            const std::uint32_t key = c & 0xFFFFFFu;
            if (key == last) continue;
            last = key;
            if (seen.count(key)) continue;
            // The test runs before adding, so exactly `cap` colours still fit. The break ends this
            // row, and `fits` ends the outer loop.
            if (exact.size() >= cap) {
                exact.clear();
                fits = false;
                break;
            }
            seen.emplace(key, int(exact.size()));
            exact.push_back(TRGBQuad{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0});
        }
    }
    // When the exact colours fit, they come first in the table and the rest is taken from the
    // fixed palette.
    std::vector<TRGBQuad> palette =
        exact.empty() ? FixedPalette(newBits) : PaletteWithFixedFill(exact, newBits);

    const int rowBytes = TDibDescription::RowBytes(width_, newBits);
    TPixelBuffer fresh = TPixelBuffer::Allocate(std::size_t(rowBytes) * height_);
    // Zeroing makes the row padding, and the unused bits of a packed last byte, zero.
    if (!fresh.empty()) std::memset(fresh.data(), 0, fresh.size());
    // The cache is shared by all rows. haveLast forces a lookup at the start of each row, since
    // colour 0 (black) would otherwise match the initial lastColour and take index 0 unchecked.
    std::unordered_map<std::uint32_t, std::uint32_t> cache;
    for (int y = 0; y < height_; ++y) {
        decode(ScanLine(y), width_, argb.data());
        std::uint8_t* row = fresh.data() + std::size_t(y) * rowBytes;
        std::uint32_t lastColour = 0, lastIndex = 0;
        bool haveLast = false;
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t c = argb[std::size_t(x)] & 0xFFFFFFu;
            if (!haveLast || c != lastColour) {
                lastIndex = ArgbToStored(c, pf, palette, &cache);
                lastColour = c;
                haveLast = true;
            }
            RawSet(row, x, newBits, lastIndex);
        }
    }
    pf_ = pf;
    palette_ = std::move(palette);
    pixels_ = std::move(fresh);
}

// This does nothing for direct formats or an empty list. A longer list is cut to 2^bits entries.
// Indexes past a shorter table are clamped to its last entry: in an 8-bit bitmap given 10 colours,
// index 200 becomes 9.
void TBitmap::SetPalette(const std::vector<TRGBQuad>& colors) {
    if (!IsIndexed(pf_) || colors.empty()) return;
    palette_.assign(colors.begin(), colors.begin() + std::min(colors.size(), std::size_t(1) << BitCount()));
    CutIndexesToPalette();
}

void TBitmap::CutIndexesToPalette() {
    const int bits = BitCount();
    // There is nothing to clamp when the table is empty or as large as the format allows.
    if (palette_.empty() || palette_.size() >= (std::size_t(1) << bits)) return;
    const std::uint32_t last = std::uint32_t(palette_.size() - 1);
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = ScanLine(y);
        if (bits == 8) {
            for (int x = 0; x < width_; ++x)
                row[x] = std::uint8_t(std::min<std::uint32_t>(row[x], last));
            continue;
        }
        for (int x = 0; x < width_; ++x)
            if (RawGet(row, x, bits) > last) RawSet(row, x, bits, last);
    }
}

// Everything is checked before any member changes, and `pixels` may be longer than the rows need.
// Unlike SetSize, a zero width or height is refused here. Transparent and TransparentColor are
// left as they were.
bool TBitmap::AdoptPixels(int width, int height, TPixelFormat pf, const std::vector<TRGBQuad>& colors,
                          TPixelBuffer pixels) {
    const int bits = BitsOf(pf);
    const std::uint64_t bytes = CheckedStoreBytes(width, height, bits);
    if (width <= 0 || height <= 0 || bytes == 0 || pixels.size() < bytes) return false;
    pf_ = pf;
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    palette_.clear();
    if (IsIndexed(pf_)) {
        // As SetDIBits takes a colour table: the given colours first, the rest of the table from
        // the fixed palette, and indexes beyond the given colours drawn black.
        const std::size_t given = std::min(colors.size(), std::size_t(1) << bits);
        palette_ =
            given ? PaletteWithFixedFill(std::vector<TRGBQuad>(colors.begin(), colors.begin() + given), bits)
                  : FixedPalette(bits);
        // There are no indexes beyond the given colours when none were given or the table is full.
        if (given && given < (std::size_t(1) << bits)) {
            // Rows are checked a byte at a time; only a row holding an index beyond the given
            // colours (its padding aside) is gone through pixel by pixel.
            std::array<bool, 256> beyond{};
            for (std::uint32_t v = 0; v < 256; ++v)
                for (int k = 0; k < 8 / bits; ++k)
                    beyond[v] = beyond[v] || ((v >> (k * bits)) & ((1u << bits) - 1)) >= given;
            // The spare bits of a partial last byte can at most send a row to the pixel loop,
            // which reads real pixels only.
            const std::size_t used = (std::size_t(width_) * std::size_t(bits) + 7) / 8;
            // This is the palette index of the entry nearest colour 0, that is black.
            const std::uint32_t black = std::uint32_t(NearestIndex(palette_, 0));
            for (int y = 0; y < height_; ++y) {
                std::uint8_t* row = ScanLine(y);
                if (std::none_of(row, row + used, [&](std::uint8_t v) { return beyond[v]; })) continue;
                for (int x = 0; x < width_; ++x)
                    if (RawGet(row, x, bits) >= given) RawSet(row, x, bits, black);
            }
        }
    }
    return true;
}

// This returns null for a row outside the bitmap. The offset uses the current width's row length.
std::uint8_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= height_) return nullptr;
    return pixels_.data() + std::size_t(y) * RowBytes();
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    if (y < 0 || y >= height_) return nullptr;
    return pixels_.data() + std::size_t(y) * RowBytes();
}

// Outside the bitmap the answer is 0xFFFFFFFF, GDI's "invalid colour".
TColor TBitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
    return ColorFromArgb(GetPixelARGB(x, y));
}

// Painting a colour makes a 32-bit pixel opaque.
void TBitmap::SetPixel(int x, int y, TColor c) {
    SetPixelARGB(x, y, ArgbFromColor(c));
}

// Outside the bitmap this gives 0, unlike GetPixel.
std::uint32_t TBitmap::GetPixelARGB(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return StoredToArgb(RawGet(ScanLine(y), x, BitCount()), pf_, palette_);
}

void TBitmap::SetPixelARGB(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    RawSet(ScanLine(y), x, BitCount(), ArgbToStored(argb, pf_, palette_));
}

// The canvas is made on first use and bound to this object. Copy and move assignment keep it.
TCanvas& TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
    return *canvas_;
}

// The pixel format, palette, transparency settings and canvas are kept; only the pixels are
// released.
void TBitmap::Clear() {
    width_ = 0;
    height_ = 0;
    pixels_.clear();
}

} // namespace vellorin
