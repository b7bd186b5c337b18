// Utah RLE: a little-endian header with optional background, colour map and comments, then a
// stream of opcodes (skip lines, set channel, skip pixels, byte data, run data, end) that paints
// scanlines from the bottom of the image up. Reads one or three 8-bit channels with optional
// alpha and colour map; writes 8-bit (one channel through a colour map) and 24-bit images.
#include <algorithm>
#include <cstring>

#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

constexpr std::uint16_t kMagic = 0xCC52;
enum : std::uint8_t { kClearFirst = 1, kNoBackground = 2, kAlpha = 4, kComment = 8 };
enum : std::uint8_t { kSkipLines = 1, kSetColor = 2, kSkipPixels = 3, kByteData = 5, kRunData = 6, kEof = 7 };
constexpr std::uint8_t kLong = 0x40;

int LoadRle(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader in(data);
    if (in.u16le() != kMagic) return data.size() < 2 ? ER_BADIMAGE : ER_NONIMAGE;
    const std::int16_t xpos = in.i16le(), ypos = in.i16le();
    const std::uint16_t width = in.u16le(), height = in.u16le();
    const std::uint8_t flags = in.u8(), ncolors = in.u8(), pixelBits = in.u8(), ncmap = in.u8(),
                       cmapLog = in.u8();
    if (!in.ok()) return ER_BADIMAGE;
    if (ncolors == 0 || ncolors > 254 || pixelBits != 8 || cmapLog > 8 || ncmap > 3) return ER_BADIMAGE;
    if (ncolors != 1 && ncolors != 3) return ER_NSIMGFOR;
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;
    std::uint8_t background[3] = {0, 0, 0};
    if (!(flags & kNoBackground)) {
        auto bg = in.bytes((ncolors / 2) * 2 + 1);
        if (!in.ok()) return ER_BADIMAGE;
        for (std::uint32_t c = 0; c < ncolors; ++c)
            background[c] = bg[c];
    } else {
        in.skip(1);
    }
    const std::uint32_t mapLength = ncmap ? 1u << cmapLog : 0;
    std::vector<std::uint8_t> map(std::size_t(ncmap) * mapLength);
    for (auto& m : map)
        m = std::uint8_t(in.u16le() >> 8);
    if (flags & kComment) {
        const std::uint16_t length = in.u16le();
        in.skip(length + (length & 1u));
    }
    if (!in.ok()) return ER_BADIMAGE;

    const bool alpha = flags & kAlpha;
    // A run opcode of at most six bytes paints at most 65536 values of one channel, so one byte
    // of the file paints at most 10923 values. Lines left to the background can be skipped for
    // less, but no writer leaves most of a large picture to it; such a picture is refused.
    constexpr std::uint64_t kValuesPerByte = 10923;
    if (!PixelsFitInput(data.size(), width, std::uint64_t(height) * (ncolors + (alpha ? 1 : 0)),
                        kValuesPerByte))
        return ER_BADIMAGE;
    // One channel with a three-channel map is a palette image.
    const bool palette = ncolors == 1 && ncmap == 3;
    const std::uint32_t bits = alpha ? 32 : ncolors == 1 ? 8 : 24;
    int rc = StartImage(info, width, height, bits);
    if (rc != ER_SUCCESS) return rc;
    if (bits == 8) {
        SetGreyPalette(info, 256);
        if (palette) {
            for (std::uint32_t i = 0; i < 256; ++i) {
                auto entry = [&](std::uint32_t c) {
                    return i < mapLength ? map[c * mapLength + i] : std::uint8_t(0);
                };
                info->palette[i] = PALITEM{entry(2), entry(1), entry(0), 0};
            }
        } else if (ncmap == 1) {
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint8_t g = i < mapLength ? map[i] : 0;
                info->palette[i] = PALITEM{g, g, g, 0};
            }
        }
    }
    // The background fills the picture first (unless the file says it has none). A few bytes
    // may describe a large picture of background, so one row is built and copied.
    const std::uint32_t pixelBytes = bits / 8;
    const bool blank = bits != 32 && !background[0] && !background[1] && !background[2];
    if (!blank) {
        std::uint8_t* first = Row(info, 0);
        for (std::uint32_t x = 0; x < width; ++x) {
            if (bits == 8)
                first[x] = background[0];
            else
                PutRGB(first, bits, x, background[0], ncolors == 3 ? background[1] : background[0],
                       ncolors == 3 ? background[2] : background[0], 255);
        }
        for (std::uint32_t y = 1; y < height; ++y)
            std::memcpy(Row(info, y), first, std::size_t(width) * pixelBytes);
    }

    // Stores `count` values of one channel on the current scanline, clipped to the picture.
    std::int64_t line = 0, x = 0;
    std::int32_t channel = 0;
    auto put = [&](std::int64_t at, std::uint8_t v) {
        if (line < 0 || line >= height || at < 0 || at >= width) return;
        std::uint8_t* p = Row(info, std::uint32_t(height - 1 - line)) + std::size_t(at) * pixelBytes;
        if (channel == 255) {
            if (alpha) p[3] = v;
        } else if (bits == 8) {
            if (channel == 0) p[0] = v;
        } else if (channel < ncolors) {
            if (ncmap == 3 || (ncmap == 1 && ncolors == 3)) {
                std::uint32_t mc = ncmap == 3 ? std::uint32_t(channel) : 0;
                v = v < mapLength ? map[mc * mapLength + v] : v;
            }
            if (ncolors == 1)
                p[0] = p[1] = p[2] = v;
            else
                p[2 - channel] = v;
        }
    };
    for (;;) {
        const std::uint8_t op = in.u8(), datum = in.u8();
        if (!in.ok()) return ER_BADIMAGE; // the end opcode is missing: the file was cut short
        const bool isLong = op & kLong;
        std::uint32_t operand = datum;
        if (isLong) operand = in.u16le();
        switch (op & ~kLong) {
        case kSkipLines:
            line += operand;
            x = 0;
            break;
        case kSetColor:
            channel = datum;
            x = 0;
            break;
        case kSkipPixels:
            x += operand;
            break;
        case kByteData: {
            const std::uint32_t count = operand + 1;
            auto b = in.bytes(count + (count & 1u));
            if (!in.ok()) return ER_BADIMAGE;
            for (std::uint32_t i = 0; i < count; ++i)
                put(x + i, b[i]);
            x += count;
            break;
        }
        case kRunData: {
            const std::uint32_t count = operand + 1;
            const std::uint8_t v = std::uint8_t(in.u16le());
            if (!in.ok()) return ER_BADIMAGE;
            // Only the part inside the picture is painted, so a long run costs nothing.
            const std::int64_t from = std::max<std::int64_t>(x, 0),
                               to = std::min<std::int64_t>(x + count, width);
            for (std::int64_t i = from; i < to; ++i)
                put(i, v);
            x += count;
            break;
        }
        case kEof:
            return ER_SUCCESS;
        default:
            return ER_BADIMAGE;
        }
        if (!in.ok()) return ER_BADIMAGE;
        (void)xpos, (void)ypos; // positions are relative to the picture's own corner
    }
}

void Op(vellorin::ByteWriter& out, std::uint8_t op, std::uint32_t operand) {
    if (operand > 255) {
        out.u8(op | kLong), out.u8(0), out.u16le(operand);
    } else {
        out.u8(op), out.u8(operand);
    }
}

int SaveRle(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    if (w > 0xFFFF || h > 0xFFFF) return ER_BADIMAGE;
    const bool mapped = info->bitcount == 8;
    vellorin::ByteWriter out;
    out.u16le(kMagic), out.u16le(0), out.u16le(0), out.u16le(w), out.u16le(h);
    out.u8(kNoBackground), out.u8(mapped ? 1 : 3), out.u8(8), out.u8(mapped ? 3 : 0), out.u8(mapped ? 8 : 0);
    out.u8(0); // filler in place of the background
    if (mapped)
        for (std::uint32_t c = 0; c < 3; ++c)
            for (const PALITEM& p : info->palette) {
                out.u16le(std::uint32_t(c == 0 ? p.red : c == 1 ? p.green : p.blue) << 8);
            }
    std::vector<std::uint8_t> values(w);
    for (std::uint32_t line = 0; line < h; ++line) {
        const std::uint32_t y = h - 1 - line;
        if (line) Op(out, kSkipLines, 1);
        for (std::uint32_t c = 0; c < (mapped ? 1u : 3u); ++c) {
            for (std::uint32_t x = 0; x < w; ++x) {
                if (mapped) {
                    values[x] = Row(info, y)[x];
                } else {
                    Rgba p = PixelColour(info, x, y);
                    values[x] = c == 0 ? p.r : c == 1 ? p.g : p.b;
                }
            }
            out.u8(kSetColor), out.u8(c);
            Op(out, kByteData, w - 1);
            out.bytes(values);
            if (w & 1) out.u8(0);
        }
    }
    out.u8(kEof), out.u8(0);
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int rle_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadRle);
}

int rle_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SaveRle(filename, info);
}

} // extern "C"
