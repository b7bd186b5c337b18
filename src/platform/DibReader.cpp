// Reading DIB headers, colour tables and RLE bits, with the caps every DIB reader shares.
#include "platform/DibReader.h"

#include <algorithm>

#include "platform/ByteReader.h"

namespace vellorin::dib {

namespace {

TDibResult Fail(TDibFault fault, std::string message) {
    return TDibResult{fault, std::move(message)};
}
TDibResult Truncated() {
    return Fail(TDibFault::Damaged, "The bitmap is truncated.");
}

bool ValidBitCount(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

TDibResult ReadDibLayout(std::span<const std::uint8_t> dib, std::uint64_t pixelOffset, bool iconPage,
                         TDibLayout& out) {
    out = TDibLayout{};
    ByteReader r(dib);
    const std::uint32_t biSize = r.u32le();
    if (!r.ok()) return Truncated();
    std::int64_t width = 0, height = 0;
    std::uint64_t tableOffset = biSize;
    std::uint64_t entrySize = 4;
    std::uint32_t clrUsed = 0;
    if (biSize == 12) { // the old core header: 16-bit sizes, three-byte colour entries
        width = r.u16le();
        height = r.i16le();
        r.u16le();
        out.BitCount = r.u16le();
        entrySize = 3;
    } else if (biSize >= 40 && biSize <= 1024) {
        width = r.i32le();
        height = r.i32le();
        r.u16le();
        out.BitCount = r.u16le();
        out.Compression = r.u32le();
        r.skip(12); // biSizeImage, biXPelsPerMeter, biYPelsPerMeter
        clrUsed = r.u32le();
        if (out.Compression == kBiBitFields || out.Compression == kBiAlphaBitFields) {
            // A plain 40-byte header keeps its masks right after it; the longer headers hold them.
            const bool fourMasks = out.Compression == kBiAlphaBitFields || biSize >= 56;
            ByteReader m = biSize >= 52 ? r.sub(40, 16) : r.sub(40, fourMasks ? 16 : 12);
            out.RedMask = m.u32le();
            out.GreenMask = m.u32le();
            out.BlueMask = m.u32le();
            if (fourMasks) out.AlphaMask = m.u32le();
            if (!m.ok()) return Truncated();
            if (biSize == 40) tableOffset += fourMasks ? 16 : 12;
            out.BitFields = true;
        }
    } else {
        return Fail(TDibFault::NotDib, "Unsupported bitmap header size " + std::to_string(biSize) + ".");
    }
    if (!r.ok()) return Truncated();
    out.HeaderSize = biSize;
    if (iconPage) height /= 2; // the stored height covers the colour rows and the mask
    out.TopDown = height < 0;
    if (out.TopDown) height = -height;
    if (width <= 0 || height <= 0) return Fail(TDibFault::Damaged, "The bitmap is empty.");
    if (width > kMaxSide || height > kMaxSide) return Fail(TDibFault::TooLarge, "The bitmap is too large.");
    out.Width = int(width);
    out.Height = int(height);

    // Some writers give 5-5-5 pixels as 15 bits; they are laid out as 16-bit words.
    if (out.BitCount == 15) out.BitCount = 16;
    const int bits = out.BitCount;
    if (!ValidBitCount(bits))
        return Fail(TDibFault::Damaged, "Unsupported bitmap bit count " + std::to_string(bits) + ".");
    const bool rle = out.Rle();
    const bool knownCompression = out.Compression == kBiRgb || rle || out.BitFields;
    if (!knownCompression)
        return Fail(TDibFault::Unsupported,
                    "Unsupported bitmap compression " + std::to_string(out.Compression) + ".");
    if ((rle && (out.TopDown || iconPage || bits != (out.Compression == kBiRle8 ? 8 : 4))) ||
        (out.BitFields && bits != 16 && bits != 32))
        return Fail(TDibFault::Damaged, "The bitmap's compression does not fit its bit count.");

    // Caps, before anything is allocated: the bits at their stored depth (RLE ones expanded to
    // one byte a pixel), and what the RLE bytes can paint.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    out.RowBytes = RowBytesOf(std::uint64_t(width), std::uint64_t(bits));
    const std::uint64_t storeRow = rle ? RowBytesOf(std::uint64_t(width), 8) : out.RowBytes;
    if (storeRow * std::uint64_t(height) > kMaxPixelBytes)
        return Fail(TDibFault::TooLarge, "The bitmap is too large.");
    if (rle && pixels > kRlePixelsPerByte * dib.size())
        return Fail(TDibFault::TooLarge, "The bitmap claims more pixels than its compressed bits can hold.");

    // Colour table: entries beyond what an index can reach (or beyond 256) only move the pixels.
    std::uint64_t entries = bits <= 8 ? (clrUsed ? clrUsed : (std::uint64_t(1) << bits)) : clrUsed;
    if (entries > 65536) return Fail(TDibFault::Damaged, "The bitmap's colour table is too large.");
    if (bits <= 8) {
        const std::uint64_t used = std::min<std::uint64_t>(entries, std::uint64_t(1) << bits);
        ByteReader t = r.sub(tableOffset, used * entrySize);
        if (!t.ok()) return Truncated();
        out.ColorCount = std::size_t(used);
        for (TRGBQuad& q : std::span<TRGBQuad>(out.Colors.data(), out.ColorCount)) {
            q.rgbBlue = t.u8();
            q.rgbGreen = t.u8();
            q.rgbRed = t.u8();
            if (entrySize == 4) t.u8();
        }
    }
    out.PixelOffset = pixelOffset ? pixelOffset : tableOffset + entries * entrySize;
    if (rle) {
        if (out.PixelOffset > dib.size()) return Truncated();
        return {};
    }
    const std::uint64_t pixelBytes = out.RowBytes * std::uint64_t(height);
    if (!RangeFits(out.PixelOffset, pixelBytes, dib.size())) return Truncated();
    if (iconPage) {
        out.MaskOffset = out.PixelOffset + pixelBytes;
        if (!RangeFits(out.MaskOffset, RowBytesOf(std::uint64_t(width), 1) * std::uint64_t(height),
                       dib.size()))
            return Truncated();
    }
    return {};
}

TDibResult ReadBmpFile(std::span<const std::uint8_t> file, TDibLayout& out,
                       std::span<const std::uint8_t>& dib) {
    ByteReader r(file);
    if (r.u16le() != 0x4D42) return Fail(TDibFault::NotDib, "Not a BMP file.");
    r.skip(8);
    const std::uint32_t bfOffBits = r.u32le();
    const std::uint32_t biSize = r.u32le();
    if (!r.ok()) return Truncated();
    dib = file.subspan(14);
    // Some writers leave the pixel offset at zero (or point it into the headers): the pixels
    // then follow the colour table.
    const std::uint64_t pixelOffset =
        bfOffBits >= 14 + std::uint64_t(biSize) ? std::uint64_t(bfOffBits) - 14 : 0;
    return ReadDibLayout(dib, pixelOffset, false, out);
}

TDibResult ExpandRle(std::span<const std::uint8_t> dib, const TDibLayout& layout, std::uint8_t* out,
                     std::size_t stride) {
    const bool rle4 = layout.Compression == kBiRle4;
    const std::int64_t width = layout.Width, height = layout.Height;
    ByteReader r(dib.subspan(std::size_t(std::min<std::uint64_t>(layout.PixelOffset, dib.size()))));
    std::int64_t x = 0, y = 0; // y counts from the bottom row, as the bits are stored
    auto put = [&](std::uint8_t v) {
        if (x < width && y < height) out[std::size_t(height - 1 - y) * stride + std::size_t(x)] = v;
        ++x;
    };
    // The bits end with the end-of-bitmap mark, or may simply stop once every row is done.
    while (y < height) {
        const std::uint8_t count = r.u8(), value = r.u8();
        if (!r.ok()) break;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(rle4 ? std::uint8_t((i & 1) ? value & 0xF : value >> 4) : value);
            x = std::min(x, width);
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return {};
        } else if (value == 2) { // delta
            const std::uint8_t dx = r.u8(), dy = r.u8();
            if (!r.ok()) break;
            x = std::min<std::int64_t>(x + dx, width);
            y = std::min<std::int64_t>(y + dy, height);
        } else { // absolute run of `value` pixels, padded to a word (the pad may be missing at the end)
            const std::size_t bytes = rle4 ? (value + 1u) / 2 : value;
            auto run = r.bytes(bytes);
            if (!r.ok()) break;
            for (int i = 0; i < value; ++i)
                put(rle4
                        ? std::uint8_t((i & 1) ? run[std::size_t(i) / 2] & 0xF : run[std::size_t(i) / 2] >> 4)
                        : run[std::size_t(i)]);
            x = std::min(x, width);
            if (bytes & 1) r.skip(1);
        }
    }
    if (y >= height) return {};
    return Fail(TDibFault::Damaged, "The compressed pixel data of the bitmap is damaged.");
}

} // namespace vellorin::dib
