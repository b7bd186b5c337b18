// libZaRedir: bitmap to icon image page. A4 unpacks a BMP file image into a packed 24-bit DIB, or
// a 32-bit one whose fourth byte is alpha; A1 scales a packed DIB by area averaging and lays it out
// as a page (doubled height; the mask opaque, or set where alpha is below one half).
// Both read their input with the platform's DIB reader. The first of the two calls only answers
// the size, from the header, and the second converts row by row straight into the caller's
// buffer: nothing the size of the picture is built besides the output itself.
#include "ZaRedir.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "platform/DibReader.h"
#include "platform/RowReducer.h"

namespace {

namespace dib = vellorin::dib;

constexpr std::uint32_t kInfoHeaderSize = 40;

bool Fail(char* message, const char* text) {
    if (message) std::snprintf(message, 256, "%s", text);
    return false;
}
bool Fail(char* message, const std::string& text) {
    return Fail(message, text.c_str());
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// A 40-byte info header of a 24-bit (or 32-bit) DIB, bottom row first.
void PutInfoHeader(std::uint8_t* p, std::uint32_t width, std::uint32_t height, std::uint32_t imageBytes,
                   std::uint16_t bits = 24, std::uint32_t compression = dib::kBiRgb) {
    std::memset(p, 0, kInfoHeaderSize);
    Put32(p, kInfoHeaderSize);
    Put32(p + 4, width);
    Put32(p + 8, height);
    Put16(p + 12, 1);
    Put16(p + 14, bits);
    Put32(p + 16, compression);
    Put32(p + 20, imageBytes);
}

// The four masks (red, green, blue, alpha) after the header of a packed DIB with alpha, whose
// pixels are B, G, R, A bytes.
constexpr std::uint32_t kAlphaMasks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
constexpr std::uint32_t kAlphaMaskBytes = 16;

bool StandardColourMasks(const dib::TDibLayout& layout) {
    return layout.RedMask == kAlphaMasks[0] && layout.GreenMask == kAlphaMasks[1] &&
           layout.BlueMask == kAlphaMasks[2];
}

// Lays out one finished row of B,G,R,A pixels in a page: the colour row (B,G,R,A for a 32-bit
// page; B,G,R for a 24-bit one, black where the mask hides the pixel, as icons keep it) and the
// mask row, a bit set where alpha is below one half.
void PutAlphaRow(const std::uint8_t* bgra, std::uint16_t width, bool page32, std::uint8_t* colour,
                 std::uint8_t* mask) {
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = bgra + 4 * std::size_t(x);
        const bool hidden = p[3] < 128;
        if (hidden) mask[x / 8] |= std::uint8_t(0x80u >> (x % 8));
        if (page32) {
            std::memcpy(colour + 4 * std::size_t(x), p, 4);
        } else {
            std::uint8_t* c = colour + 3 * std::size_t(x);
            c[0] = hidden ? 0 : p[0], c[1] = hidden ? 0 : p[1], c[2] = hidden ? 0 : p[2];
        }
    }
}

// The extent of a packed DIB is not passed in: it is what its own header says it holds.
std::uint64_t PackedDibExtent(const std::uint8_t* dib) {
    const std::uint32_t headerSize = Get32(dib);
    if (headerSize < kInfoHeaderSize || headerSize > 1024) return kInfoHeaderSize;
    const std::int32_t width = static_cast<std::int32_t>(Get32(dib + 4));
    const std::int32_t height = static_cast<std::int32_t>(Get32(dib + 8));
    const std::uint16_t bits = std::uint16_t(dib[14] | (dib[15] << 8));
    const std::uint32_t compression = Get32(dib + 16), clrUsed = Get32(dib + 32);
    if (width <= 0 || width > dib::kMaxSide || height == 0 || height < -dib::kMaxSide ||
        height > dib::kMaxSide || clrUsed > 65536)
        return headerSize;
    std::uint64_t masks = 0;
    if (headerSize == kInfoHeaderSize && compression == dib::kBiBitFields) masks = 12;
    if (headerSize == kInfoHeaderSize && compression == dib::kBiAlphaBitFields) masks = 16;
    const std::uint64_t rows = std::uint64_t(height < 0 ? -std::int64_t(height) : height);
    return headerSize + masks + std::uint64_t(clrUsed) * 4 +
           dib::RowBytesOf(std::uint64_t(width), bits) * rows;
}

} // namespace

extern "C" bool A4(const std::uint8_t* bmp, std::uint32_t* size, std::uint8_t* output, char* message) {
    if (!bmp || !size) return Fail(message, "No bitmap was given.");
    if (bmp[0] != 'B' || bmp[1] != 'M') return Fail(message, "The data is not a bitmap file.");
    const std::span<const std::uint8_t> file(bmp, Get32(bmp + 2)); // the file header's own size
    dib::TDibLayout layout;
    std::span<const std::uint8_t> packed;
    if (file.size() < 14 + kInfoHeaderSize) return Fail(message, "The bitmap file is damaged.");
    if (dib::TDibResult read = dib::ReadBmpFile(file, layout, packed); !read)
        return Fail(message, read.Message);
    // 32 bits: B, G, R and alpha, as a 32-bit bitmap holds them.
    if ((layout.BitCount != 24 && layout.BitCount != 32) || layout.Compression != dib::kBiRgb)
        return Fail(message, "Only 24-bit and 32-bit bitmaps can be converted.");
    const bool alpha = layout.BitCount == 32;

    const std::uint64_t pixelBytes = layout.RowBytes * std::uint64_t(layout.Height);
    const std::uint32_t masks = alpha ? kAlphaMaskBytes : 0;
    if (kInfoHeaderSize + masks + pixelBytes > std::numeric_limits<std::uint32_t>::max())
        return Fail(message, "The bitmap size is not supported.");
    *size = static_cast<std::uint32_t>(kInfoHeaderSize + masks + pixelBytes);
    if (!output) return true;
    // The rows keep the file's order, which the height's sign tells.
    const std::int32_t height = layout.TopDown ? -layout.Height : layout.Height;
    PutInfoHeader(output, std::uint32_t(layout.Width), std::uint32_t(height), std::uint32_t(pixelBytes),
                  std::uint16_t(layout.BitCount), alpha ? dib::kBiAlphaBitFields : dib::kBiRgb);
    for (std::uint32_t i = 0; i < masks / 4; ++i)
        Put32(output + kInfoHeaderSize + 4 * i, kAlphaMasks[i]);
    std::memcpy(output + kInfoHeaderSize + masks, packed.data() + layout.PixelOffset, pixelBytes);
    return true;
}

extern "C" bool A1(const std::uint8_t* packedDib, std::uint16_t width, std::uint16_t height,
                   std::uint16_t bitCount, bool resize, std::uint32_t* size, std::uint8_t* output,
                   char* message) {
    if (!packedDib || !size) return Fail(message, "No bitmap was given.");
    if (width == 0 || height == 0) return Fail(message, "The icon size is empty.");
    const std::span<const std::uint8_t> packed(packedDib, PackedDibExtent(packedDib));
    dib::TDibLayout layout;
    if (dib::TDibResult read = dib::ReadDibLayout(packed, 0, false, layout); !read)
        return Fail(message, read.Message);
    // 24-bit pixels, or 32-bit ones: B, G, R are read as they lie, and the fourth byte is alpha
    // when the masks say so (as A4 writes them), else it is not used.
    if (layout.Rle() || (layout.BitCount != 24 && layout.BitCount != 32) ||
        (layout.BitFields && (layout.BitCount == 24 || !StandardColourMasks(layout))))
        return Fail(message, "Only 24-bit and 32-bit bitmaps can be converted.");
    const bool alpha = layout.BitCount == 32 && layout.BitFields && layout.AlphaMask == kAlphaMasks[3];
    // A 32-bit page is asked for with a bit count of 32; it keeps the alpha of a DIB that has one.
    const bool page32 = alpha && bitCount == 32;
    (void)resize; // without resize the caller passes the DIB's own size, which copies it unchanged

    const std::uint32_t pageBits = page32 ? 32 : 24;
    const std::uint32_t colorRow = std::uint32_t(dib::RowBytesOf(width, pageBits));
    const std::uint32_t maskRow = std::uint32_t(dib::RowBytesOf(width, 1));
    const std::uint32_t colorBytes = colorRow * height, maskBytes = maskRow * height;
    *size = kInfoHeaderSize + colorBytes + maskBytes;
    if (!output) return true;

    PutInfoHeader(output, width, std::uint32_t(height) * 2, colorBytes + maskBytes, std::uint16_t(pageBits));
    std::uint8_t* colour = output + kInfoHeaderSize;
    std::uint8_t* mask = colour + colorBytes;
    std::memset(mask, 0, maskBytes); // opaque until alpha says otherwise
    const int step = layout.BitCount / 8;
    // Pages run bottom up: destination row y lies at height - 1 - y.
    auto colourRow = [&](int y) { return colour + std::size_t(height - 1 - y) * colorRow; };
    if (!alpha) {
        vellorin::pixel::TRowReducer reducer(layout.Width, layout.Height, width, height, [&](int y) {
            std::uint8_t* row = colourRow(y);
            std::memset(row + std::size_t(width) * 3, 0, colorRow - std::size_t(width) * 3);
            return row;
        });
        for (int y = 0; y < layout.Height; ++y)
            reducer.AddRow(dib::Row(packed, layout, y), step);
        return true;
    }
    // The reducer finishes its rows in order, each just after asking where it goes: a finished
    // row waits in one row of B,G,R,A until the next is asked for (or the end) and is then laid out.
    std::vector<std::uint8_t> finished(std::size_t(width) * 4);
    int waiting = -1;
    auto layOut = [&] {
        if (waiting < 0) return;
        std::uint8_t* row = colourRow(waiting);
        std::memset(row, 0, colorRow);
        PutAlphaRow(finished.data(), width, page32, row, mask + std::size_t(height - 1 - waiting) * maskRow);
        waiting = -1;
    };
    vellorin::pixel::TRowReducer reducer(
        layout.Width, layout.Height, width, height,
        [&](int y) {
            layOut();
            waiting = y;
            return finished.data();
        },
        vellorin::pixel::TReduceChannels::Bgra);
    for (int y = 0; y < layout.Height; ++y)
        reducer.AddRow(dib::Row(packed, layout, y), step);
    layOut();
    return true;
}
