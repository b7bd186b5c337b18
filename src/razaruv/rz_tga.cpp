// Truevision TGA: reading colour-mapped, true-colour (15/16/24/32 bits) and grey images, plain
// or run-length coded, in any of the four origins; writing 8 (colour-mapped), 16, 24 and 32 bits.
#include <algorithm>

#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

// A 15/16-bit TGA value (x1r5g5b5) as a colour.
Rgba From555(std::uint16_t v) {
    // Widens a 5-bit channel to 8 bits by repeating its top bits in the low ones: 0 stays 0, 31
    // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    auto s = [](unsigned v5) { return std::uint8_t((v5 << 3) | (v5 >> 2)); };
    // The top (x) bit is ignored, and every such colour is opaque.
    return Rgba{s((v >> 10) & 31), s((v >> 5) & 31), s(v & 31), 255};
}

int LoadTga(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader h(data);
    const std::uint8_t idLength = h.u8(), mapType = h.u8(), imageType = h.u8();
    const std::uint16_t mapFirst = h.u16le(), mapLength = h.u16le();
    const std::uint8_t mapEntryBits = h.u8();
    h.skip(4); // origin
    const std::uint16_t width = h.u16le(), height = h.u16le();
    const std::uint8_t depth = h.u8(), descriptor = h.u8();
    // One check covers all the header reads above: a header cut short leaves the reader failed.
    if (!h.ok()) return ER_BADIMAGE;
    const std::uint8_t baseType = imageType & 7;
    // Only bits 0, 1 and 3 may be set. That admits types 1, 2 and 3 and their coded forms 9, 10
    // and 11, while type 0 (no image) is refused through its base type.
    if (mapType > 1 || (baseType != 1 && baseType != 2 && baseType != 3) || (imageType & ~0x0B) != 0)
        return ER_NONIMAGE;
    const bool rle = imageType & 8;
    // Colour-mapped pictures are read only with one byte per index and a map present.
    if (baseType == 1 && (mapType != 1 || depth != 8)) return ER_BADIMAGE;
    if (baseType == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return ER_BADIMAGE;
    if (baseType == 3 && depth != 8 && depth != 16) return ER_BADIMAGE;
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;
    // The image ID sits between the header and the colour map and is not kept.
    h.skip(idLength);

    // The colour map, kept as colours by their file index.
    std::vector<Rgba> map;
    if (mapType == 1) {
        if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
            return ER_BADIMAGE;
        // All mapLength entries are read, even those that will fall outside the 256 the palette
        // keeps.
        map.resize(mapLength);
        for (auto& c : map) {
            if (mapEntryBits <= 16) {
                c = From555(h.u16le());
            } else {
                c.b = h.u8(), c.g = h.u8(), c.r = h.u8();
                if (mapEntryBits == 32) c.a = h.u8();
            }
        }
        if (!h.ok()) return ER_BADIMAGE;
    }

    const std::uint32_t pixelBytes = (depth + 7) / 8;
    const std::uint64_t pixels = std::uint64_t(width) * height;
    // A coded packet of 1 + pixelBytes bytes yields at most 128 pixels.
    const std::uint64_t room = h.remaining();
    // Refuses pixel counts that the remaining bytes cannot hold, before anything is allocated.
    // With 10 bytes left and 3 bytes a pixel, a coded picture may claim 10 / 4 = 2 full packets
    // (256 pixels) plus 128 for a last one. A plain picture needs width × height × 3 bytes.
    if (rle ? pixels > (room / (1 + pixelBytes)) * 128 + 128 : pixels * pixelBytes > room) return ER_BADIMAGE;

    std::uint32_t outBits;
    // 8-bit grey keeps its values as indices into a grey palette. 16-bit grey holds a grey byte
    // and an alpha byte, so it goes out as 32-bit colour.
    if (baseType == 1 || (baseType == 3 && depth == 8))
        outBits = 8;
    else if (baseType == 3)
        outBits = 32; // grey with alpha
    else if (depth <= 16)
        outBits = 16;
    else
        outBits = depth;
    int rc = StartImage(info, width, height, outBits);
    if (rc != ER_SUCCESS) return rc;
    // The descriptor counts the attribute (alpha) bits of a pixel: a 32-bit picture that has none
    // leaves its fourth byte undefined, often zero, and is opaque.
    if (baseType == 2 && depth == 32 && (descriptor & 0x0F) == 0) info->a_mask = 0;
    if (baseType == 1) {
        info->pal_count = 256;
        for (std::uint32_t i = 0; i < map.size(); ++i) {
            // mapFirst shifts the file's map: with mapFirst 16, the first entry lands at palette
            // index 16, and entries that would pass index 255 are dropped.
            std::uint32_t index = mapFirst + i;
            if (index > 255) break;
            info->palette[index] = PALITEM{map[i].b, map[i].g, map[i].r, 0};
        }
    } else if (outBits == 8) {
        SetGreyPalette(info, 256);
    }

    const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    std::uint32_t runLeft = 0;
    bool runRepeat = false;
    // Holds one file pixel. After a repeat packet it keeps the repeated value until the packet is
    // spent.
    std::uint8_t pixel[4] = {};
    for (std::uint64_t n = 0; n < pixels; ++n) {
        // Packets may run on from one row into the next.
        if (rle && runLeft == 0) {
            // In a packet header, the low seven bits give a count of 1 to 128 pixels, and the top
            // bit marks one value repeated rather than that many raw values.
            std::uint8_t p = h.u8();
            runLeft = (p & 0x7F) + 1u;
            runRepeat = p & 0x80;
            // A repeated value is read once here, and the next line then skips reading for it.
            if (runRepeat) h.read(pixel, pixelBytes);
        }
        if (!rle || !runRepeat) h.read(pixel, pixelBytes);
        if (rle) --runLeft;
        if (!h.ok()) return ER_BADIMAGE;
        // Maps file order to the picture's place. With width 4, pixel n = 5 is file column 1 of
        // file row 1. In a 3-row bottom-up picture that row is 3 - 1 - 1 = 1, and right-to-left
        // turns column 1 into column 2.
        std::uint32_t fx = std::uint32_t(n % width), fy = std::uint32_t(n / width);
        std::uint32_t x = rightToLeft ? width - 1 - fx : fx;
        std::uint32_t y = topDown ? fy : height - 1 - fy;
        std::uint8_t* row = Row(info, y);
        if (outBits == 8) {
            row[x] = pixel[0];
        } else if (outBits == 16) {
            // Clearing the attribute bit leaves x1r5g5b5 in little-endian order.
            std::uint16_t v = std::uint16_t((pixel[0] | (pixel[1] << 8)) & 0x7FFF);
            row[2 * x] = std::uint8_t(v), row[2 * x + 1] = std::uint8_t(v >> 8);
        } else if (baseType == 3) {
            PutRGB(row, 32, x, pixel[0], pixel[0], pixel[0], pixel[1]);
        } else {
            // File pixels are stored blue, green, red, alpha, so bytes 2, 1 and 0 are handed on as
            // red, green and blue.
            PutRGB(row, outBits, x, pixel[2], pixel[1], pixel[0], pixel[3]);
        }
    }
    return ER_SUCCESS;
}

int SaveTga(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    // The header keeps width and height in 16-bit fields.
    if (w > 0xFFFF || h > 0xFFFF) return ER_BADIMAGE;
    std::uint32_t bits = info->bitcount;
    if (bits < 8) bits = 8; // 1- and 4-bit images go out colour-mapped
    const bool mapped = bits == 8;
    vellorin::ByteWriter out;
    // 8-bit output has no image ID, a map of 256 24-bit entries starting at index 0, and image
    // type 1. Other depths get no map and type 2 (plain true colour). The origin fields are zero.
    out.u8(0), out.u8(mapped ? 1 : 0), out.u8(mapped ? 1 : 2);
    out.u16le(0), out.u16le(mapped ? 256 : 0), out.u8(mapped ? 24 : 0);
    out.u16le(0), out.u16le(0), out.u16le(w), out.u16le(h);
    out.u8(bits), out.u8(bits == 32 ? 8 : 0); // bottom row first, the most widely read origin
    if (mapped) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Slots past pal_count are written black, so the map always holds the 256 entries the
            // header declares.
            PALITEM c = i < info->pal_count ? info->palette[i] : PALITEM{0, 0, 0, 0};
            out.u8(c.blue), out.u8(c.green), out.u8(c.red);
        }
    }
    for (std::uint32_t fy = 0; fy < h; ++fy) {
        std::uint32_t y = h - 1 - fy;
        const std::uint8_t* row = Row(info, y);
        for (std::uint32_t x = 0; x < w; ++x) {
            if (mapped) {
                out.u8(GetIndex(row, info->bitcount, x));
            } else if (bits == 16) {
                // The high byte's top bit is cleared, since the header declares no attribute bits
                // for 16-bit pictures.
                out.u8(row[2 * x]), out.u8(row[2 * x + 1] & 0x7F);
            } else {
                const std::uint8_t* p = row + x * (bits / 8);
                for (std::uint32_t k = 0; k < bits / 8; ++k)
                    out.u8(p[k]);
            }
        }
    }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int tga_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadTga);
}

int tga_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SaveTga(filename, info);
}

} // extern "C"
