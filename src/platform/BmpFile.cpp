// BMP file images in memory: writing a bitmap in its own format, and reading the common
// variants (core and info headers, 1/2/4/8/16/24/32 bits, RLE4, RLE8, bit fields, top-down).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/ByteReader.h"
#include "platform/Files.h"
#include "platform/PixelCodec.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {
constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiAlphaBitFields = 6;

struct BmpError {
    std::string text;
};

// Expands RLE8 or RLE4 data into 8-bit DIB rows of indexes, top row first.
bool DecodeRle(ByteReader& r, bool rle4, int width, int height, std::vector<std::uint8_t>& out,
               std::string& error) {
    const std::size_t stride = std::size_t(TDibDescription::RowBytes(width, 8));
    out.assign(stride * std::size_t(height), 0);
    std::int64_t x = 0, y = 0; // y counts from the bottom row
    auto put = [&](std::uint8_t v) {
        if (x < width && y < height) out[std::size_t(height - 1 - y) * stride + std::size_t(x)] = v;
        ++x;
    };
    while (true) {
        const std::uint8_t count = r.u8(), value = r.u8();
        if (!r.ok()) break;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(rle4 ? std::uint8_t((i & 1) ? value & 0xF : value >> 4) : value);
            x = std::min<std::int64_t>(x, width);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            y = std::min<std::int64_t>(y + 1, height);
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            const std::uint8_t dx = r.u8(), dy = r.u8();
            if (!r.ok()) break;
            x = std::min<std::int64_t>(x + dx, width);
            y = std::min<std::int64_t>(y + dy, height);
        } else { // absolute run of `value` pixels, padded to a word
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            auto run = r.bytes(bytes + (bytes & 1));
            if (!r.ok()) break;
            for (int i = 0; i < value; ++i)
                put(rle4 ? std::uint8_t((i & 1) ? run[i / 2] & 0xF : run[i / 2] >> 4) : run[i]);
            x = std::min<std::int64_t>(x, width);
        }
    }
    error = "The compressed pixel data of the BMP file is damaged.";
    return false;
}

bool ParseBmp(std::span<const std::uint8_t> bytes, TBitmap& result, std::string& error) {
    ByteReader r(bytes);
    if (r.u16le() != 0x4D42) {
        error = "Not a BMP file.";
        return false;
    }
    r.skip(8);
    const std::uint32_t bfOffBits = r.u32le();
    const std::uint32_t hdrSize = r.u32le();
    if (!r.ok()) {
        error = "The BMP file is truncated.";
        return false;
    }
    std::int64_t width = 0, height = 0;
    int bits = 0;
    std::uint32_t compression = kBiRgb, clrUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    int quadSize = 4;
    if (hdrSize == 12) { // the old core header: 16-bit sizes, three-byte colour entries
        width = r.u16le();
        height = r.i16le();
        r.u16le();
        bits = r.u16le();
        quadSize = 3;
    } else if (hdrSize >= 40) {
        ByteReader h = r.sub(14, hdrSize);
        if (!h.ok()) {
            error = "The BMP file is truncated.";
            return false;
        }
        h.skip(4); // the size itself
        width = h.i32le();
        height = h.i32le();
        h.u16le();
        bits = h.u16le();
        compression = h.u32le();
        h.skip(12);
        clrUsed = h.u32le();
        h.u32le();
        if (hdrSize >= 52)
            for (int i = 0; i < 3; ++i)
                masks[i] = h.u32le();
        if (hdrSize >= 56) masks[3] = h.u32le();
        r.seek(14 + std::uint64_t(hdrSize));
        const bool fields = compression == kBiBitFields || compression == kBiAlphaBitFields;
        if (fields && hdrSize < 52) {
            const int n = compression == kBiAlphaBitFields ? 4 : 3;
            for (int i = 0; i < n; ++i)
                masks[i] = r.u32le();
        }
    } else {
        error = "Unsupported BMP header size " + std::to_string(hdrSize) + ".";
        return false;
    }
    if (!r.ok()) {
        error = "The BMP file is truncated.";
        return false;
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error = "Unsupported BMP bit count " + std::to_string(bits) + ".";
        return false;
    }
    const bool fields = compression == kBiBitFields || compression == kBiAlphaBitFields;
    const bool okCompression = compression == kBiRgb || (compression == kBiRle8 && bits == 8) ||
                               (compression == kBiRle4 && bits == 4) ||
                               (fields && (bits == 16 || bits == 32));
    if (!okCompression) {
        error = "Unsupported BMP compression " + std::to_string(compression) + ".";
        return false;
    }
    const bool topDown = height < 0;
    const std::int64_t absH = std::llabs(height);
    if (width <= 0 || absH == 0) {
        error = "The BMP image is empty.";
        return false;
    }
    // RLE data can describe a vast, mostly skipped image in a few bytes: such images are held to
    // 64 M pixels so that a tiny file cannot claim gigabytes.
    const bool rle = compression == kBiRle8 || compression == kBiRle4;
    if (pixel::CheckedStoreBytes(width, absH, bits) == 0 || (rle && width * absH > (std::int64_t(1) << 26))) {
        error = "The BMP image is too large.";
        return false;
    }

    TDibDescription desc;
    desc.Width = int(width);
    desc.Height = topDown ? -int(absH) : int(absH);
    desc.BitCount = bits;
    if (bits <= 8) {
        std::uint64_t n = clrUsed ? clrUsed : (std::uint64_t(1) << bits);
        if (n > 256) n = 256; // larger counts only pad the table
        for (std::uint64_t i = 0; i < n; ++i) {
            auto q = r.bytes(std::uint64_t(quadSize));
            if (!r.ok()) {
                error = "The BMP file is truncated.";
                return false;
            }
            if (i < (std::uint64_t(1) << bits)) desc.Colors.push_back(TRGBQuad{q[0], q[1], q[2], 0});
        }
    }
    if (fields) {
        desc.BitFields = true;
        desc.RedMask = masks[0], desc.GreenMask = masks[1], desc.BlueMask = masks[2];
    }
    // Some writers leave the pixel offset at zero; the pixels then follow the colour table.
    const std::uint64_t dataStart = bfOffBits ? bfOffBits : r.pos();
    if (!r.seek(dataStart)) {
        error = "The BMP file is truncated.";
        return false;
    }

    TPixelFormat pf = PixelFormatForBits(bits);
    if (bits == 2) pf = TPixelFormat::pf4bit;
    if (bits == 16) {
        if (!fields || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F))
            pf = TPixelFormat::pf15bit;
        else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
            pf = TPixelFormat::pf16bit;
        else
            pf = TPixelFormat::pf24bit;
    }

    std::vector<std::uint8_t> rleBits;
    std::span<const std::uint8_t> pixels;
    if (rle) {
        if (!DecodeRle(r, compression == kBiRle4, desc.Width, int(absH), rleBits, error)) return false;
        desc.BitCount = 8;
        desc.Height = -int(absH);
        pixels = rleBits;
        // Indexes come out one per byte; keep the file's own depth in the bitmap.
    } else {
        const std::uint64_t need =
            std::uint64_t(TDibDescription::RowBytes(desc.Width, bits)) * std::uint64_t(absH);
        pixels = r.bytes(need);
        if (!r.ok()) {
            error = "The BMP file is truncated.";
            return false;
        }
    }
    TBitmap bmp(0, 0, pf);
    if (!bmp.SetSize(desc.Width, int(absH)) || !bmp.SetDIBits(desc, pixels)) {
        error = "The BMP image is too large.";
        return false;
    }
    if (bits == 32) {
        // Most writers leave the fourth byte unused, at zero: such an image is opaque, not invisible.
        bool anyAlpha = false;
        for (int y = 0; y < bmp.Height() && !anyAlpha; ++y)
            for (int x = 0; x < bmp.Width() && !anyAlpha; ++x)
                anyAlpha = bmp.ScanLine(y)[4 * x + 3] != 0;
        if (!anyAlpha)
            for (int y = 0; y < bmp.Height(); ++y)
                for (int x = 0; x < bmp.Width(); ++x)
                    bmp.ScanLine(y)[4 * x + 3] = 0xFF;
    }
    result = bmp;
    return true;
}
} // namespace

std::vector<std::uint8_t> TBitmap::SaveToBmpBytes() const {
    TDibDescription desc;
    const std::vector<std::uint8_t> bits = GetDIBits(desc, false);
    const bool fields = pf_ == TPixelFormat::pf16bit;
    const std::uint32_t tableBytes = std::uint32_t(desc.Colors.size() * 4 + (fields ? 12 : 0));
    const std::uint32_t offBits = 14 + 40 + tableBytes;
    ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.u32le(std::uint32_t(offBits + bits.size()));
    w.u16le(0);
    w.u16le(0);
    w.u32le(offBits);
    w.u32le(40);
    w.i32le(width_);
    w.i32le(height_);
    w.u16le(1);
    w.u16le(std::uint16_t(desc.BitCount));
    w.u32le(fields ? kBiBitFields : kBiRgb);
    w.u32le(std::uint32_t(bits.size()));
    w.i32le(2835); // 72 dpi
    w.i32le(2835);
    w.u32le(std::uint32_t(desc.Colors.size()));
    w.u32le(0);
    if (fields) {
        w.u32le(desc.RedMask);
        w.u32le(desc.GreenMask);
        w.u32le(desc.BlueMask);
    }
    for (const TRGBQuad& q : desc.Colors) {
        w.u8(q.rgbBlue);
        w.u8(q.rgbGreen);
        w.u8(q.rgbRed);
        w.u8(0);
    }
    w.bytes(bits);
    return std::move(w.buffer());
}

bool TBitmap::LoadFromBmpBytes(std::span<const std::uint8_t> bytes, std::string* error) {
    TBitmap loaded;
    std::string message;
    if (!ParseBmp(bytes, loaded, message)) {
        if (error) *error = message;
        return false;
    }
    width_ = loaded.width_;
    height_ = loaded.height_;
    pf_ = loaded.pf_;
    palette_ = std::move(loaded.palette_);
    pixels_ = std::move(loaded.pixels_);
    return true;
}

} // namespace vellorin
