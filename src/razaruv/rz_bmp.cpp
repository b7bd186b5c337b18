// Windows bitmap files (BMP, DIB): loading every common depth and compression, saving
// 1, 4, 8, 16, 24 and 32 bits uncompressed.
#include <cstdio>
#include <vector>

#include "platform/Files.h"
#include "rz_codec1.h"

using namespace razaruv;
using vellorin::ByteReader;
using vellorin::ByteWriter;

namespace {

bool IsInfoHeaderSize(std::uint32_t n) {
    return n == 12 || n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124;
}

int LoadBmp(LPINFOSTR info, std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        r.seek(10);
        std::uint32_t bfOffBits = r.u32le();
        if (!r.ok() || bytes.size() < 18) return ER_BADIMAGE;
        std::span<const std::uint8_t> dib = bytes.subspan(14);
        // Some writers leave the pixel offset at zero: the pixels then follow the colour table.
        std::uint64_t pixelOffset = bfOffBits >= 14 + 12 ? bfOffBits - 14 : 0;
        return DecodeDib(info, dib, pixelOffset, false);
    }
    // A packed DIB without the file header.
    if (IsInfoHeaderSize(r.u32le()) && r.ok()) return DecodeDib(info, bytes, 0, false);
    return ER_NONIMAGE;
}

bool StandardMasks(const INFOSTR* info) {
    if (!info->r_mask && !info->g_mask && !info->b_mask) return true;
    if (info->bitcount == 16)
        return info->r_mask == 0x7C00 && info->g_mask == 0x03E0 && info->b_mask == 0x001F;
    return info->r_mask == 0xFF0000 && info->g_mask == 0x00FF00 && info->b_mask == 0x0000FF;
}

int SaveBmp(const char* filename, const INFOSTR* info) {
    if (!RecordSavable(info)) return ER_NOTSUPPORT;
    const std::uint32_t bits = info->bitcount, w = info->width, h = info->height;
    const bool bitfields = (bits == 16 || bits == 32) && !StandardMasks(info);
    std::uint32_t palCount = 0;
    if (bits <= 8) {
        const std::uint32_t full = 1u << bits;
        palCount = info->pal_count && info->pal_count < full ? info->pal_count : full;
    }
    const std::uint32_t rowBytes = RowBytes(w, bits);
    const std::uint32_t headerBytes = 14 + 40 + (bitfields ? 12 : 0) + palCount * 4;
    const std::uint64_t fileSize = headerBytes + std::uint64_t(rowBytes) * h;
    if (fileSize > 0xFFFFFFFFu) return ER_NOTSUPPORT;

    ByteWriter out;
    out.u8('B');
    out.u8('M');
    out.u32le(static_cast<std::uint32_t>(fileSize));
    out.u32le(0);
    out.u32le(headerBytes);
    out.u32le(40);
    out.i32le(static_cast<std::int32_t>(w));
    out.i32le(static_cast<std::int32_t>(h));
    out.u16le(1);
    out.u16le(static_cast<std::uint16_t>(bits));
    out.u32le(bitfields ? 3 : 0);
    out.u32le(rowBytes * h);
    out.u32le(2835); // 72 dpi
    out.u32le(2835);
    out.u32le(bits <= 8 && palCount != (1u << bits) ? palCount : 0);
    out.u32le(0);
    if (bitfields) {
        out.u32le(info->r_mask);
        out.u32le(info->g_mask);
        out.u32le(info->b_mask);
    }
    for (std::uint32_t i = 0; i < palCount; ++i) {
        const PALITEM& p = info->palette[i];
        out.u8(p.blue);
        out.u8(p.green);
        out.u8(p.red);
        out.u8(0);
    }
    // The rows go to the file straight from the record, bottom row first, through a large
    // stream buffer: no copy of the whole file is built in memory. Rows below 8 bits are put
    // into DIB order on the way.
    if (!filename || !*filename) return ER_FILERWERR;
    FILE* f = std::fopen(filename, "wb");
    if (!f) return ER_FILERWERR;
    std::vector<char> streamBuffer(std::size_t(1) << 18);
    std::setvbuf(f, streamBuffer.data(), _IOFBF, streamBuffer.size());
    bool ok = std::fwrite(out.buffer().data(), 1, out.size(), f) == out.size();
    std::vector<std::uint8_t> row(bits < 8 ? rowBytes : 0);
    for (std::uint32_t i = 0; i < h && ok; ++i) {
        const std::uint8_t* bytes = Row(info, h - 1 - i);
        if (bits < 8) {
            RowToDibOrder(info, h - 1 - i, row.data());
            bytes = row.data();
        }
        ok = std::fwrite(bytes, 1, rowBytes, f) == rowBytes;
    }
    ok = (std::fclose(f) == 0) && ok;
    return ok ? ER_SUCCESS : ER_FILERWERR;
}

} // namespace

extern "C" {

int bmp_load_image(const char* filename, LPINFOSTR info) {
    return LoadSingleImageFile(filename, info, LoadBmp);
}

int bmp_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return SaveBmp(filename, info);
}

} // extern "C"
