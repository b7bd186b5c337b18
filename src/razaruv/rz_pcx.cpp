// PCX (ZSoft Paintbrush): reading 1-bit planes (1 to 4 of them), 2/4-bit packed, 8-bit with the
// 256-colour palette at the end, 24- and 32-bit planes, all run-length coded; writing 1, 4
// (four bit planes), 8 and 24 bits.
#include <algorithm>

#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

constexpr std::size_t kHeader = 128;
constexpr std::size_t kPaletteTail = 769; // marker 0x0C and 256 RGB triples

// The 16-colour palette PCX files of version 3 imply.
const std::uint8_t kEga[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                  {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                  {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                  {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// Reads the header fields in their fixed order, picks an index depth or a true-colour layout,
// checks that the data can hold the claimed size before allocating, sets the palette, then decodes
// each line of planes × bytesPerLine bytes and unpacks it into the row.
int LoadPcx(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader h(data);
    // A file shorter than the header that still starts with the 0x0A marker, or an empty one,
    // counts as a damaged PCX rather than another format.
    if (data.size() < kHeader) return data.empty() || data[0] == 0x0A ? ER_BADIMAGE : ER_NONIMAGE;
    const std::uint8_t manufacturer = h.u8(), version = h.u8(), encoding = h.u8(), bpp = h.u8();
    // Encoding 0 is raw bytes and 1 is run-length; any other value is not taken as PCX.
    if (manufacturer != 0x0A || encoding > 1) return ER_NONIMAGE;
    const std::uint16_t xmin = h.u16le(), ymin = h.u16le(), xmax = h.u16le(), ymax = h.u16le();
    h.skip(4); // resolution
    auto headerPalette = h.bytes(48);
    h.skip(1);
    const std::uint8_t planes = h.u8();
    const std::uint16_t bytesPerLine = h.u16le();
    const std::uint16_t paletteInfo = h.u16le();
    if (xmax < xmin || ymax < ymin) return ER_BADIMAGE;
    // The bounds are inclusive, so xmin 0 and xmax 639 give a width of 640; widening before the
    // subtraction keeps 0xFFFF from overflowing.
    const std::uint32_t width = std::uint32_t(xmax) - xmin + 1, height = std::uint32_t(ymax) - ymin + 1;

    // Index bits per pixel, or 0 for the true-colour forms.
    std::uint32_t indexBits = 0;
    // For example, bpp 1 with 4 planes gives 16 colours from bit planes, and bpp 8 with 3 or 4
    // planes is RGB or RGBA.
    if (bpp == 1 && planes >= 1 && planes <= 4)
        indexBits = planes;
    else if ((bpp == 2 || bpp == 4 || bpp == 8) && planes == 1)
        indexBits = bpp;
    else if (!(bpp == 8 && (planes == 3 || planes == 4)))
        return ER_BADIMAGE;
    // Each plane line must hold width × bpp bits; width 640 at bpp 1 needs at least 80 bytes.
    if (std::uint64_t(bytesPerLine) * 8 < std::uint64_t(width) * bpp) return ER_BADIMAGE;
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;

    // The 8-bit palette sits in the last 769 bytes; the coded rows end before it.
    std::size_t dataEnd = data.size();
    bool tailPalette = false;
    if (indexBits == 8) {
        if (data.size() >= kHeader + kPaletteTail && data[data.size() - kPaletteTail] == 0x0C) {
            tailPalette = true;
            dataEnd = data.size() - kPaletteTail;
        } else if (paletteInfo != 2) {
            // Without the tail palette, only a header that marks the image as greyscale (palette
            // info 2) is accepted, and it gets a grey ramp below.
            return ER_BADIMAGE; // a colour image whose palette is missing
        }
    }
    // Index depths of 2 and 3 are stored as 4-bit pixels; for example, 3 one-bit planes give
    // indexBits 3 and outBits 4.
    const std::uint32_t outBits = indexBits == 0   ? (planes == 4 ? 32 : 24)
                                  : indexBits == 1 ? 1
                                  : indexBits <= 4 ? 4
                                                   : 8;
    // A coded line holds every plane's line in turn, each bytesPerLine long.
    const std::size_t lineBytes = std::size_t(bytesPerLine) * planes;
    // Each coded byte yields at most 63 bytes: refuse sizes the data cannot hold before allocating.
    if (encoding == 1 ? std::uint64_t(lineBytes) * height > std::uint64_t(dataEnd - kHeader) * 63
                      : std::uint64_t(lineBytes) * height > dataEnd - kHeader)
        return ER_BADIMAGE;
    int rc = StartImage(info, width, height, outBits);
    if (rc != ER_SUCCESS) return rc;

    if (indexBits == 8) {
        if (tailPalette) {
            // The last 768 bytes, after the 0x0C marker, are the 256 RGB triples.
            ByteReader p(data.subspan(data.size() - 768));
            info->pal_count = 256;
            for (auto& e : info->palette) {
                e.red = p.u8(), e.green = p.u8(), e.blue = p.u8(), e.reserved = 0;
            }
        } else {
            SetGreyPalette(info, 256);
        }
    } else if (indexBits == 1 && !(headerPalette[0] | headerPalette[1] | headerPalette[2] | headerPalette[3] |
                                   headerPalette[4] | headerPalette[5])) {
        // Mono files often leave the header palette empty: 0 is black, 1 white.
        info->pal_count = 2;
        info->palette[0] = PALITEM{0, 0, 0, 0};
        info->palette[1] = PALITEM{255, 255, 255, 0};
    } else if (indexBits) {
        // The 48-byte header palette holds only 16 triples, so deeper indices are capped there.
        info->pal_count = 1u << indexBits;
        if (info->pal_count > 16) info->pal_count = 16;
        for (std::uint32_t i = 0; i < info->pal_count; ++i) {
            // Version 3 files ignore the header palette and use the fixed 16-colour table.
            const std::uint8_t* c = version == 3 ? kEga[i] : &headerPalette[i * 3];
            info->palette[i] = PALITEM{c[2], c[1], c[0], 0};
        }
    }

    // The reader stops at dataEnd, so the tail palette is never decoded as pixel data.
    ByteReader in(data.subspan(kHeader, dataEnd - kHeader));
    std::vector<std::uint8_t> line(lineBytes);
    std::uint32_t pending = 0; // a run may carry over into the next line
    std::uint8_t runValue = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < lineBytes; ++i) {
            if (encoding == 0) {
                line[i] = in.u8();
            } else {
                if (pending == 0) {
                    std::uint8_t b = in.u8();
                    // A byte with both top bits set holds a count in its low six bits, and the
                    // next byte is the value; for example, C3 7F gives three bytes of 7F.
                    if ((b & 0xC0) == 0xC0) {
                        pending = b & 0x3F;
                        runValue = in.u8();
                    } else {
                        pending = 1;
                        runValue = b;
                    }
                }
                if (pending == 0) {
                    // When i is 0 this wraps the unsigned index, and the loop's ++i brings it back
                    // to 0. A stream made only of zero-length runs ends when the reader runs dry.
                    --i; // a run of zero length codes nothing
                    if (!in.ok()) return ER_BADIMAGE;
                    continue;
                }
                line[i] = runValue;
                --pending;
            }
            if (!in.ok()) return ER_BADIMAGE;
        }
        std::uint8_t* row = Row(info, y);
        for (std::uint32_t x = 0; x < width; ++x) {
            // The true-colour planes are red, green, blue and, when there are four, alpha, each
            // bytesPerLine apart; with three planes alpha is 255.
            if (indexBits == 0) {
                const std::uint8_t* p = line.data() + x;
                PutRGB(row, outBits, x, p[0], p[bytesPerLine], p[2 * bytesPerLine],
                       planes == 4 ? p[3 * bytesPerLine] : 255);
            } else if (bpp == 1) {
                // Plane p gives bit p of the index, most significant bit first in each byte; x =
                // 10 reads byte 1, bit 5 of each plane.
                std::uint8_t v = 0;
                for (std::uint32_t p = 0; p < planes; ++p)
                    v |= std::uint8_t(((line[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p);
                SetIndex(row, outBits, x, v);
            } else {
                // Packed pixels are read from the high bits down; with bpp 4 and x = 3, bit is 12,
                // so byte 1 shifted by 0 gives its low nibble.
                std::uint32_t bit = x * bpp;
                std::uint8_t v = std::uint8_t((line[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1));
                SetIndex(row, outBits, x, v);
            }
        }
    }
    return ER_SUCCESS;
}

// Run-length codes one plane line; runs never cross lines.
void EncodeLine(vellorin::ByteWriter& out, const std::uint8_t* p, std::size_t n) {
    // Runs are capped at 63 by the six-bit count. A single byte whose top two bits are set must go
    // out as a run of one (C1 xx), or it would read back as a count.
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i])
            ++run;
        if (run > 1 || (p[i] & 0xC0) == 0xC0) out.u8(0xC0 | run);
        out.u8(p[i]);
        i += run;
    }
}

// Depths 1 and 4 become one or four 1-bit planes, 8 becomes one 8-bit plane with the tail palette,
// and 16, 24 and 32 become three 8-bit planes.
int SavePcx(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    std::uint32_t bits = info->bitcount;
    // Depths PCX does not hold go out as 24 bits.
    if (bits == 16 || bits == 32) bits = 24;
    const std::uint8_t bpp = bits == 1 || bits == 4 ? 1 : 8;
    const std::uint8_t planes = bits == 4 ? 4 : bits == 24 ? 3 : 1;
    // Lines are padded to an even length; width 13 gives 2 bytes at 1 bit and 14 bytes at 8 bits.
    std::uint32_t bytesPerLine = (w * bpp + 7) / 8;
    bytesPerLine += bytesPerLine & 1; // lines are even

    vellorin::ByteWriter out;
    // The header fields are the 0x0A marker, version 5, run-length encoding and the bits per
    // plane.
    out.u8(0x0A), out.u8(5), out.u8(1), out.u8(bpp);
    // The origin is 0,0, so the inclusive maxima are the size minus one.
    out.u16le(0), out.u16le(0), out.u16le(w - 1), out.u16le(h - 1);
    out.u16le(72), out.u16le(72);
    for (std::uint32_t i = 0; i < 16; ++i) {
        // The header palette is filled only for 1- and 4-bit images; the other depths get zeros.
        PALITEM c = (bits <= 4 && i < info->pal_count) ? info->palette[i] : PALITEM{0, 0, 0, 0};
        out.u8(c.red), out.u8(c.green), out.u8(c.blue);
    }
    // After the planes and the line length, the palette info field is set to 1.
    out.u8(0), out.u8(planes), out.u16le(bytesPerLine), out.u16le(1);
    // The rest of the 128-byte header is zero-filled.
    out.zeros(kHeader - out.size());

    std::vector<std::uint8_t> line(std::size_t(bytesPerLine) * planes);
    for (std::uint32_t y = 0; y < h; ++y) {
        // The line is cleared so that padding bytes and unset plane bits are zero.
        std::fill(line.begin(), line.end(), 0);
        const std::uint8_t* row = Row(info, y);
        for (std::uint32_t x = 0; x < w; ++x) {
            if (bits == 24) {
                // The colour is taken through PixelColour, so 16- and 32-bit sources are converted
                // here too.
                Rgba c = PixelColour(info, x, y);
                line[x] = c.r, line[bytesPerLine + x] = c.g, line[2 * bytesPerLine + x] = c.b;
            } else if (bits == 8) {
                line[x] = row[x];
            } else {
                std::uint8_t v = GetIndex(row, bits, x);
                // Index bit p goes to plane p, the same mapping the loader reads back.
                for (std::uint32_t p = 0; p < planes; ++p)
                    if ((v >> p) & 1) line[p * bytesPerLine + (x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
            }
        }
        // Each plane is coded separately, so no run crosses planes or lines.
        for (std::uint32_t p = 0; p < planes; ++p)
            EncodeLine(out, line.data() + p * bytesPerLine, bytesPerLine);
    }
    // The 0x0C marker and 256 triples end the file, which is exactly where the loader looks for
    // them; entries past pal_count are black.
    if (bits == 8) {
        out.u8(0x0C);
        for (std::uint32_t i = 0; i < 256; ++i) {
            PALITEM c = i < info->pal_count ? info->palette[i] : PALITEM{0, 0, 0, 0};
            out.u8(c.red), out.u8(c.green), out.u8(c.blue);
        }
    }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int pcx_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadPcx);
}

// Saving ignores the LPSAVESTR options.
int pcx_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SavePcx(filename, info);
}

} // extern "C"
