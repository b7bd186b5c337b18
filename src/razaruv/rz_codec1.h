// Helpers shared by the library-backed codecs, the DIB family (BMP, ICO, CUR, ANI) and the
// converters: pixel order within a byte, palettes, and decoding into a record or an extra image.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/ByteReader.h"
#include "razaruv.h"
#include "rz_common.h"

namespace razaruv {

// Packed pixels of fewer than 8 bits are kept with the leftmost pixel in the lowest bits of a
// byte (the reverse of a DIB), so the cross converters are true involutions.
// Reverses the order of `bits`-wide pixels inside each byte of the buffer (1, 2 or 4 bits).
void CrossBytes(std::uint8_t* data, std::size_t size, std::uint32_t bits);

// Reads pixel `x` of a row packed in the library order (any width 1..32, little-endian bits).
inline std::uint32_t GetPackedPixel(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
    std::uint64_t bit = std::uint64_t(x) * bits;
    std::uint64_t byte = bit / 8;
    std::uint32_t shift = static_cast<std::uint32_t>(bit % 8);
    std::uint64_t v = 0;
    std::uint32_t need = (shift + bits + 7) / 8;
    for (std::uint32_t i = 0; i < need; ++i)
        v |= std::uint64_t(row[byte + i]) << (8 * i);
    return static_cast<std::uint32_t>((v >> shift) & ((std::uint64_t(1) << bits) - 1));
}
// Writes pixel `x` of a row packed in the library order.
inline void SetPackedPixel(std::uint8_t* row, std::uint32_t x, std::uint32_t bits, std::uint32_t value) {
    std::uint64_t bit = std::uint64_t(x) * bits;
    std::uint64_t byte = bit / 8;
    std::uint32_t shift = static_cast<std::uint32_t>(bit % 8);
    std::uint32_t need = (shift + bits + 7) / 8;
    std::uint64_t mask = ((std::uint64_t(1) << bits) - 1) << shift;
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < need; ++i)
        v |= std::uint64_t(row[byte + i]) << (8 * i);
    v = (v & ~mask) | ((std::uint64_t(value) << shift) & mask);
    for (std::uint32_t i = 0; i < need; ++i)
        row[byte + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// True when the palette of a record is n greys from black to white in order.
bool IsGreyPalette(const INFOSTR* info);

// Decodes a DIB (header, colour table, pixels) into an image. `bits` is the whole DIB as
// stored in an ICO page or after a BMP file header; `pixelOffset` is where the pixels start
// (0: right after the colour table). With `iconPage` the height is doubled and the AND mask
// follows; the page is then stored as 32-bit B,G,R,A with the mask as alpha.
template <typename Image>
int DecodeDib(Image* img, std::span<const std::uint8_t> bits, std::uint64_t pixelOffset, bool iconPage);

// Decodes a PNG held in memory (an icon page) into a 32-bit B,G,R,A image.
template <typename Image> int DecodePngRgba(Image* img, std::span<const std::uint8_t> bytes);

// Decodes an ICO/CUR file image in memory: the first page into the record, further pages as
// extra images. `expectedType` is 1 for icons, 2 for cursors.
int DecodeIconFile(LPINFOSTR info, std::span<const std::uint8_t> bytes, std::uint16_t expectedType,
                   bool pagesAsExtraImages);

// Reads a packed row of the record into B,G,R,A bytes through its palette or masks
// (used by savers that need true colour, e.g. JPEG). `out` holds width * 4 bytes.
void RowToBgra(const INFOSTR* info, std::uint32_t y, std::uint8_t* out);

// Copies row `y` of a record into `out` with pixels below 8 bits in DIB order
// (leftmost pixel in the high bits), as most file formats store them.
void RowToDibOrder(const INFOSTR* info, std::uint32_t y, std::uint8_t* out);

// Moves the pixels of a decoded record (buffers, size, depth, order, masks, palette) into another
// record or an extra-image block, leaving the source without buffers.
template <typename Image> void MovePixels(Image* img, LPINFOSTR src) {
    std::free(img->p_bit_data);
    std::free(img->pp_line_addr);
    img->width = src->width;
    img->height = src->height;
    img->bitcount = src->bitcount;
    img->order = src->order;
    img->r_mask = src->r_mask;
    img->g_mask = src->g_mask;
    img->b_mask = src->b_mask;
    img->a_mask = src->a_mask;
    img->pp_line_addr = src->pp_line_addr;
    img->p_bit_data = src->p_bit_data;
    img->pal_count = src->pal_count;
    std::memcpy(img->palette, src->palette, sizeof img->palette);
    src->pp_line_addr = nullptr;
    src->p_bit_data = nullptr;
}

// The load entry of a multi-image format: reads the whole file, lets `decode` fill the record and
// its chain; a failed decode leaves the record empty.
template <typename Decode> int LoadMultiImageFile(const char* filename, LPINFOSTR info, Decode decode) {
    if (!info) return ER_SYSERR;
    FileBytes bytes;
    int rc = bytes.Read(filename);
    if (rc != ER_SUCCESS) return rc;
    rc = decode(info, bytes);
    if (rc != ER_SUCCESS) {
        ClearImageAndExtras(info);
        return rc;
    }
    info->data_state = SDT_COMPLETE;
    return ER_SUCCESS;
}

} // namespace razaruv
