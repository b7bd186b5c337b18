// Helpers shared by the codecs written without an outside library (PCX, TGA, SGI, RAS, XBM,
// XPM, PNM, PSD, PIX, PIC, RLA, Utah RLE, PCD, PICT): setting up a record, packed pixels in the
// library's in-byte order, reading any record pixel as a colour. Their savers build the file in
// a vellorin::ByteWriter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "razaruv.h"
#include "rz_common.h"

namespace razaruv::c2 {

// Pixels narrower than a byte keep the leftmost pixel in the lowest bits of the byte.
inline void SetBit(std::uint8_t* row, std::uint32_t x, bool on) {
    if (on)
        row[x >> 3] |= std::uint8_t(1u << (x & 7));
    else
        row[x >> 3] &= std::uint8_t(~(1u << (x & 7)));
}
inline bool GetBit(const std::uint8_t* row, std::uint32_t x) {
    return (row[x >> 3] >> (x & 7)) & 1;
}
inline void SetNibble(std::uint8_t* row, std::uint32_t x, std::uint8_t v) {
    std::uint8_t& b = row[x >> 1];
    if (x & 1)
        b = std::uint8_t((b & 0x0F) | ((v & 0x0F) << 4));
    else
        b = std::uint8_t((b & 0xF0) | (v & 0x0F));
}
inline std::uint8_t GetNibble(const std::uint8_t* row, std::uint32_t x) {
    return (row[x >> 1] >> ((x & 1) * 4)) & 0x0F;
}
// Index `v` of a 1-, 4- or 8-bit row.
inline void SetIndex(std::uint8_t* row, std::uint32_t bits, std::uint32_t x, std::uint8_t v) {
    if (bits == 1)
        SetBit(row, x, v & 1);
    else if (bits == 4)
        SetNibble(row, x, v);
    else
        row[x] = v;
}
inline std::uint8_t GetIndex(const std::uint8_t* row, std::uint32_t bits, std::uint32_t x) {
    if (bits == 1) return GetBit(row, x);
    if (bits == 4) return GetNibble(row, x);
    return row[x];
}

// Allocates the image (top row first) and sets masks for the depth; palette left to the caller.
inline int StartImage(LPINFOSTR info, std::uint32_t width, std::uint32_t height, std::uint32_t bits) {
    int rc = AllocImage(info, width, height, bits, ORDER_TOPDOWN);
    if (rc != ER_SUCCESS) return rc;
    info->imgnumbers = 1;
    info->data_state = SDT_COMPLETE;
    SetStandardMasks(info);
    return ER_SUCCESS;
}

// Stores one colour pixel in a 24- or 32-bit row.
inline void PutRGB(std::uint8_t* row, std::uint32_t bits, std::uint32_t x, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b, std::uint8_t a = 255) {
    std::uint8_t* p = row + std::size_t(x) * (bits / 8);
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (bits == 32) p[3] = a;
}

// A record pixel as a colour, whatever the depth (1/4/8 through the palette, 16 as 5-5-5).
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};
inline Rgba PixelColour(const INFOSTR* info, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* row = Row(info, y);
    Rgba c;
    switch (info->bitcount) {
    case 1:
    case 4:
    case 8: {
        std::uint8_t i = GetIndex(row, info->bitcount, x);
        const PALITEM& p = info->palette[i];
        c.r = p.red, c.g = p.green, c.b = p.blue;
        break;
    }
    case 16: {
        std::uint16_t v = std::uint16_t(row[x * 2] | (row[x * 2 + 1] << 8));
        auto scale = [](unsigned v5) { return std::uint8_t((v5 << 3) | (v5 >> 2)); };
        c.r = scale((v >> 10) & 31), c.g = scale((v >> 5) & 31), c.b = scale(v & 31);
        break;
    }
    case 24:
    case 32: {
        const std::uint8_t* p = row + std::size_t(x) * (info->bitcount / 8);
        c.b = p[0], c.g = p[1], c.r = p[2];
        if (info->bitcount == 32) c.a = p[3];
        break;
    }
    default:
        break;
    }
    return c;
}

// True when a record can be written: a supported depth with its buffers present (the formats
// here write no 2-bit images).
inline bool SavableRecord(const INFOSTR* info) {
    return RecordSavable(info) && info->bitcount != 2;
}

// Is the colour nearer black than white (used where a format stores ink as 1).
inline bool IsDark(const Rgba& c) {
    return (c.r * 299 + c.g * 587 + c.b * 114) < 127500;
}

// Decodes one PackBits row into `out` (exactly out.size() bytes, units of `unit` bytes);
// false when the data ends early or a run passes the end of the row.
inline bool UnpackBits(vellorin::ByteReader& in, std::span<std::uint8_t> out, std::uint32_t unit = 1) {
    std::size_t pos = 0;
    while (pos < out.size()) {
        if (in.atEnd()) return false;
        auto n = static_cast<std::int8_t>(in.u8());
        if (n == -128) continue;
        if (n >= 0) {
            std::size_t len = std::size_t(n + 1) * unit;
            if (len > out.size() - pos) return false;
            auto b = in.bytes(len);
            if (b.size() != len) return false;
            std::copy(b.begin(), b.end(), out.begin() + pos);
            pos += len;
        } else {
            std::size_t count = std::size_t(1 - n);
            auto v = in.bytes(unit);
            if (v.size() != unit || count * unit > out.size() - pos) return false;
            for (std::size_t i = 0; i < count; ++i)
                for (std::uint32_t k = 0; k < unit; ++k)
                    out[pos++] = v[k];
        }
    }
    return true;
}

} // namespace razaruv::c2
