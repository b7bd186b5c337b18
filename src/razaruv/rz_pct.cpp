// Macintosh PICT, versions 1 and 2: after the 512-byte file header, the picture frame and the
// opcode stream; the pixel-map opcodes (BitsRect, BitsRgn, PackBitsRect, PackBitsRgn,
// DirectBitsRect, DirectBitsRgn) are drawn onto a white 24-bit canvas of the frame's size, and
// the drawing, text and comment opcodes are skipped by their lengths.
#include <algorithm>

#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

struct Rect {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
};

Rect ReadRectBE(ByteReader& in) {
    Rect r;
    r.top = std::int16_t(in.u16be());
    r.left = std::int16_t(in.u16be());
    r.bottom = std::int16_t(in.u16be());
    r.right = std::int16_t(in.u16be());
    return r;
}

// A pixel map decoded to colours, with the rectangles that place it.
struct PixMap {
    std::uint32_t width = 0, height = 0;
    std::vector<Rgba> pixels;
    Rect src, dst, bounds;
};

// Unpacks one PackBits row from exactly `count` coded bytes; a short row is padded with zeros,
// a run past the row's end is an error.
bool UnpackRow(std::span<const std::uint8_t> coded, std::vector<std::uint8_t>& out, std::uint32_t unit) {
    std::fill(out.begin(), out.end(), 0);
    ByteReader in(coded);
    std::size_t pos = 0;
    while (!in.atEnd()) {
        auto n = static_cast<std::int8_t>(in.u8());
        if (n == -128) continue;
        std::size_t count = n >= 0 ? std::size_t(n) + 1 : std::size_t(1 - n);
        std::size_t len = count * unit;
        if (len > out.size() - pos) return false;
        if (n >= 0) {
            if (!in.read(out.data() + pos, len)) return false;
            pos += len;
        } else {
            auto v = in.bytes(unit);
            if (!in.ok()) return false;
            for (std::size_t i = 0; i < count; ++i)
                for (std::uint32_t k = 0; k < unit; ++k)
                    out[pos++] = v[k];
        }
    }
    return true;
}

// Reads a bitmap or pixel map record and its rows. `direct` for DirectBits ops, `region` for
// the Rgn forms, `packed` for the PackBits and DirectBits ops; `withRects` is false inside a
// pixel pattern.
bool ReadPixMap(ByteReader& in, bool direct, bool packed, bool region, bool withRects, bool v2, PixMap& pm) {
    if (direct) in.skip(4); // base address
    const std::uint16_t rowBytesRaw = in.u16be();
    const bool isPixMap = direct || (v2 && (rowBytesRaw & 0x8000));
    const std::uint32_t rowBytes = rowBytesRaw & 0x3FFF;
    pm.bounds = ReadRectBE(in);
    std::uint16_t packType = 0, pixelSize = 1, cmpCount = 1;
    std::vector<Rgba> palette(256, Rgba{0, 0, 0, 255});
    palette[0] = Rgba{255, 255, 255, 255};
    if (isPixMap) {
        in.skip(2); // version
        packType = in.u16be();
        in.skip(4 + 8 + 2); // pack size, resolutions, pixel type
        pixelSize = in.u16be();
        cmpCount = in.u16be();
        in.skip(2 + 12); // component size, plane bytes, table, reserved
        if (!direct) {
            in.skip(4);
            const std::uint16_t flags = in.u16be(), size = in.u16be();
            if (size > 255 && size != 0xFFFF) return false;
            for (std::uint32_t i = 0; size != 0xFFFF && i <= size; ++i) {
                std::uint16_t value = in.u16be();
                Rgba c;
                c.r = std::uint8_t(in.u16be() >> 8), c.g = std::uint8_t(in.u16be() >> 8),
                c.b = std::uint8_t(in.u16be() >> 8);
                // Device colour tables number their entries in order.
                palette[(flags & 0x8000) ? i : (value & 0xFF)] = c;
            }
        }
    }
    if (withRects) {
        pm.src = ReadRectBE(in);
        pm.dst = ReadRectBE(in);
        in.skip(2); // transfer mode
    } else {
        pm.src = pm.dst = pm.bounds;
    }
    if (region) in.skip(std::max<std::uint16_t>(in.u16be(), 2) - 2);
    if (!in.ok()) return false;

    const std::int32_t w = pm.bounds.width(), h = pm.bounds.height();
    if (w <= 0 || h <= 0 || !DimensionsAcceptable(std::uint32_t(w), std::uint32_t(h))) return false;
    const bool indexed = pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8;
    if (!indexed && pixelSize != 16 && pixelSize != 32) return false;
    if (pixelSize == 32 && cmpCount != 3 && cmpCount != 4) return false;
    if (indexed || pixelSize == 16) {
        if (std::uint64_t(rowBytes) * 8 < std::uint64_t(w) * pixelSize) return false;
    } else if (packType != 2 && packType != 4 && rowBytes < std::uint32_t(w) * 4) {
        return false;
    }
    const bool usePacking = packed && rowBytes >= 8 && packType != 1 && packType != 2;
    // Direct pixels read as they stand take four bytes each, whatever the pack type claims.
    if (pixelSize == 32 && !usePacking && packType != 2 && rowBytes < std::uint32_t(w) * 4) return false;
    // Each row needs at least one byte of the file, and PackBits gives at most 128 per 2.
    const std::uint64_t rowOut = pixelSize == 32 && usePacking && packType == 4 ? std::uint64_t(w) * cmpCount
                                 : pixelSize == 32 && packType == 2             ? std::uint64_t(w) * 3
                                                                                : rowBytes;
    if (std::uint64_t(h) > in.remaining() || rowOut * h > (in.remaining() + 2) * 64) return false;

    pm.width = std::uint32_t(w), pm.height = std::uint32_t(h);
    pm.pixels.assign(std::size_t(w) * h, Rgba{});
    std::vector<std::uint8_t> row(rowOut);
    for (std::uint32_t y = 0; y < pm.height; ++y) {
        if (usePacking) {
            const std::uint32_t count = rowBytes > 250 ? in.u16be() : in.u8();
            auto coded = in.bytes(count);
            if (!in.ok() || !UnpackRow(coded, row, pixelSize == 16 ? 2 : 1)) return false;
        } else if (!in.read(row.data(), row.size())) {
            return false;
        }
        Rgba* out = pm.pixels.data() + std::size_t(y) * pm.width;
        for (std::uint32_t x = 0; x < pm.width; ++x) {
            if (indexed) {
                const std::uint32_t bit = x * pixelSize;
                const std::uint32_t v =
                    (row[bit >> 3] >> (8 - pixelSize - (bit & 7))) & ((1u << pixelSize) - 1);
                out[x] = palette[v];
            } else if (pixelSize == 16) {
                const std::uint16_t v = std::uint16_t(row[2 * x] << 8 | row[2 * x + 1]);
                auto s = [](unsigned v5) { return std::uint8_t((v5 << 3) | (v5 >> 2)); };
                out[x] = Rgba{s((v >> 10) & 31), s((v >> 5) & 31), s(v & 31), 255};
            } else if (usePacking) {
                // Components are stored as planes within the row: alpha first when there are four.
                const std::uint32_t first = cmpCount == 4 ? 1 : 0;
                out[x] = Rgba{row[(first + 0) * pm.width + x], row[(first + 1) * pm.width + x],
                              row[(first + 2) * pm.width + x], 255};
            } else if (packType == 2) {
                out[x] = Rgba{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
            } else {
                out[x] = Rgba{row[4 * x + 1], row[4 * x + 2], row[4 * x + 3], 255};
            }
        }
    }
    // Odd lengths are padded so the next opcode starts on a word in version 2.
    return in.ok();
}

// Skips the data of a non-pixel opcode; false on an unknown layout or a short file.
bool SkipOpcode(ByteReader& in, std::uint32_t op, bool v2) {
    auto skipText = [&](std::uint32_t before) {
        in.skip(before);
        in.skip(in.u8());
    };
    if (op <= 0xFF) {
        switch (op) {
        case 0x00:
        case 0x1C:
        case 0x1E:
            return true;
        case 0x01:
        case 0x70:
        case 0x71:
        case 0x72:
        case 0x73:
        case 0x74:
        case 0x75:
        case 0x76:
        case 0x77:
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x83:
        case 0x84:
        case 0x85:
        case 0x86:
        case 0x87: {
            const std::uint16_t size = in.u16be();
            if (size < 2) return false;
            return in.skip(size - 2);
        }
        case 0x02:
        case 0x09:
        case 0x0A:
        case 0x10:
        case 0x20:
            return in.skip(8);
        case 0x03:
        case 0x05:
        case 0x08:
        case 0x0D:
        case 0x15:
        case 0x16:
        case 0x23:
        case 0xA0:
            return in.skip(2);
        case 0x04:
        case 0x11:
            return in.skip(1);
        case 0x06:
        case 0x07:
        case 0x0B:
        case 0x0C:
        case 0x0E:
        case 0x0F:
        case 0x21:
            return in.skip(4);
        case 0x1A:
        case 0x1B:
        case 0x1D:
        case 0x1F:
        case 0x22:
            return in.skip(6);
        case 0x28:
            skipText(4);
            return in.ok();
        case 0x29:
        case 0x2A:
            skipText(1);
            return in.ok();
        case 0x2B:
            skipText(2);
            return in.ok();
        case 0xA1:
            in.skip(2);
            return in.skip(in.u16be());
        case 0x12:
        case 0x13:
        case 0x14: {
            // A pixel pattern: type 1 carries a whole pixel map, type 2 an RGB dither colour.
            const std::uint16_t type = in.u16be();
            in.skip(8);
            if (type == 2) return in.skip(6);
            if (type != 1) return in.ok();
            PixMap pm;
            return ReadPixMap(in, false, true, false, false, true, pm);
        }
        default:
            break;
        }
        if (op >= 0x30 && op <= 0x37) return in.skip(8);
        if (op >= 0x40 && op <= 0x47) return in.skip(8);
        if (op >= 0x50 && op <= 0x57) return in.skip(8);
        if (op >= 0x60 && op <= 0x67) return in.skip(12);
        if (op >= 0x68 && op <= 0x6F) return in.skip(4);
        if ((op >= 0x38 && op <= 0x3F) || (op >= 0x48 && op <= 0x4F) || (op >= 0x58 && op <= 0x5F) ||
            (op >= 0x78 && op <= 0x7F) || (op >= 0x88 && op <= 0x8F) || (op >= 0xB0 && op <= 0xCF) ||
            (op >= 0x17 && op <= 0x19))
            return true;
        if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) ||
            (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF))
            return in.skip(in.u16be());
        if (op >= 0xD0 && op <= 0xFE) return in.skip(in.u32be());
        return false;
    }
    if (!v2) return false;
    if (op == 0x0C00) return in.skip(24);
    if (op <= 0x7FFF) return in.skip((op >> 8) * 2);
    if (op <= 0x80FF) return true;
    return in.skip(in.u32be());
}

int LoadPct(LPINFOSTR info, std::span<const std::uint8_t> data) {
    // The picture follows a 512-byte header; some files come without it.
    auto versionAt = [&](std::size_t base) -> int {
        ByteReader p(data);
        if (!p.seek(base + 10)) return 0;
        const std::uint8_t a = p.u8(), b = p.u8(), c = p.u8(), d = p.u8();
        if (!p.ok() && !(a == 0x11 && b == 0x01)) return 0;
        if (a == 0x11 && b == 0x01) return 1;
        if (a == 0x00 && b == 0x11 && c == 0x02 && d == 0xFF) return 2;
        return 0;
    };
    std::size_t base = 512;
    int version = versionAt(base);
    if (!version) {
        base = 0;
        version = versionAt(base);
    }
    if (!version) return data.size() < 522 ? ER_BADIMAGE : ER_NONIMAGE;
    const bool v2 = version == 2;
    ByteReader in(data);
    in.seek(base + 2);
    Rect frame = ReadRectBE(in);
    in.skip(v2 ? 4 : 2);

    const Rect canvasRect = frame;
    bool started = false;
    auto start = [&]() -> int {
        if (started) return ER_SUCCESS;
        const std::int32_t w = canvasRect.width(), h = canvasRect.height();
        if (w <= 0 || h <= 0 || !DimensionsAcceptable(std::uint32_t(w), std::uint32_t(h))) return ER_BADIMAGE;
        // A small file cannot paint a vast frame: refuse before allocating.
        if (std::uint64_t(w) * std::uint64_t(h) > (std::uint64_t(data.size()) + 1) * 2048) return ER_BADIMAGE;
        int rc = StartImage(info, std::uint32_t(w), std::uint32_t(h), 24);
        if (rc != ER_SUCCESS) return rc;
        for (std::uint32_t y = 0; y < info->height; ++y)
            std::fill_n(Row(info, y), std::size_t(info->width) * 3, 0xFF);
        started = true;
        return ER_SUCCESS;
    };

    bool drew = false;
    for (;;) {
        if (v2 && ((in.pos() - base) & 1)) in.skip(1);
        const std::uint32_t op = v2 ? in.u16be() : in.u8();
        if (!in.ok()) return ER_BADIMAGE; // the end opcode is missing
        if (op == 0xFF) break;
        if ((op >= 0x90 && op <= 0x91) || (op >= 0x98 && op <= 0x9B)) {
            PixMap pm;
            const bool direct = op >= 0x9A, packed = op >= 0x98, region = op & 1;
            if (!ReadPixMap(in, direct, packed, region, true, v2, pm)) return ER_BADIMAGE;
            int rc = start();
            if (rc != ER_SUCCESS) return rc;
            drew = true;
            // Painted through the source and destination rectangles, scaled by nearest pixel and
            // clipped to the canvas.
            const Rect& s = pm.src;
            const Rect& d = pm.dst;
            if (s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0) continue;
            const std::int64_t x0 = std::max<std::int64_t>(d.left, canvasRect.left);
            const std::int64_t x1 = std::min<std::int64_t>(d.right, canvasRect.right);
            const std::int64_t y0 = std::max<std::int64_t>(d.top, canvasRect.top);
            const std::int64_t y1 = std::min<std::int64_t>(d.bottom, canvasRect.bottom);
            for (std::int64_t y = y0; y < y1; ++y) {
                const std::int64_t sy = s.top + (y - d.top) * s.height() / d.height() - pm.bounds.top;
                if (sy < 0 || sy >= pm.height) continue;
                std::uint8_t* row = Row(info, std::uint32_t(y - canvasRect.top));
                for (std::int64_t x = x0; x < x1; ++x) {
                    const std::int64_t sx = s.left + (x - d.left) * s.width() / d.width() - pm.bounds.left;
                    if (sx < 0 || sx >= pm.width) continue;
                    const Rgba& c = pm.pixels[std::size_t(sy) * pm.width + std::size_t(sx)];
                    PutRGB(row, 24, std::uint32_t(x - canvasRect.left), c.r, c.g, c.b);
                }
            }
            continue;
        }
        if (!SkipOpcode(in, op, v2)) return ER_BADIMAGE;
    }
    // A picture of drawing commands only has nothing we can show.
    return drew ? ER_SUCCESS : ER_NSIMGFOR;
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int pct_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadPct);
}

} // extern "C"
