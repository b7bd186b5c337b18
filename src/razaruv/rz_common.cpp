// Record allocation and freeing, image buffers and file access for libRaZaruv.
#include "rz_common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace razaruv {

bool DimensionsAcceptable(std::uint32_t width, std::uint32_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           std::uint64_t(width) * height <= kMaxPixels;
}

int WriteFile(const char* filename, std::span<const std::uint8_t> bytes) {
    if (!filename || !*filename) return ER_FILERWERR;
    // The file is created or truncated before anything is written, so a write that stops part way
    // can leave a short file behind.
    FILE* f = std::fopen(filename, "wb");
    if (!f) return ER_FILERWERR;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs whatever fwrite returned, so the handle is always released, and an error
    // reported at close (such as buffered data that could not be flushed) also makes the call
    // fail.
    ok = (std::fclose(f) == 0) && ok;
    return ok ? ER_SUCCESS : ER_FILERWERR;
}

namespace {

// Shared by the record and extra-image overloads; it takes ownership of `data` in every case and
// frees it when the address array cannot be made.
template <typename Image>
int AttachPixelsImpl(Image* img, std::uint8_t* data, std::uint32_t width, std::uint32_t height,
                     std::uint32_t bits, std::uint32_t order) {
    // One address per row, so `height` entries; the dimensions are not checked here but by the
    // callers.
    auto** lines = static_cast<void**>(std::calloc(height, sizeof(void*)));
    // A null `data` from a failed allocation in AllocImageImpl also ends here, so either
    // allocation failing is reported as ER_MEMORYERR.
    if (!data || !lines) {
        std::free(data);
        std::free(lines);
        return ER_MEMORYERR;
    }
    const std::size_t row = RowBytes(width, bits);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Entry y always names the y-th row from the top; for bottom-up data the rows lie in
        // reverse, e.g. with height 3 entry 0 points at memory row 2 and entry 2 at memory row 0.
        std::uint32_t memRow = order == ORDER_BOTTOMUP ? height - 1 - y : y;
        lines[y] = data + std::size_t(memRow) * row;
    }
    // The old buffers are freed only once the new ones exist, so on failure the image keeps its
    // previous pixels.
    std::free(img->p_bit_data);
    std::free(img->pp_line_addr);
    img->p_bit_data = data;
    img->pp_line_addr = lines;
    img->width = width;
    img->height = height;
    img->bitcount = bits;
    img->order = order;
    return ER_SUCCESS;
}

template <typename Image>
int AllocImageImpl(Image* img, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                   std::uint32_t order, bool zeroed) {
    // Any depth from 1 to 32 bits is allocated here, though the savers and converters each take
    // only some of them.
    if (!DimensionsAcceptable(width, height) || bits == 0 || bits > 32) return ER_BADIMAGE;
    std::uint32_t row = RowBytes(width, bits);
    // The pixel data itself is held to 1 GiB as well, so deep images cannot claim four times that.
    if (std::uint64_t(row) * height > kMaxPixels) return ER_BADIMAGE;
    // calloc is used when the caller may leave bytes unwritten, so row padding and untouched
    // pixels read as zero.
    auto* data =
        static_cast<std::uint8_t*>(zeroed ? std::calloc(std::size_t(row) * height, 1)
                                          : std::malloc(std::max<std::size_t>(std::size_t(row) * height, 1)));
    return AttachPixelsImpl(img, data, width, height, bits, order);
}

} // namespace

int AllocImage(LPINFOSTR info, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
               std::uint32_t order, bool zeroed) {
    return AllocImageImpl(info, width, height, bits, order, zeroed);
}

int AllocImage(LPSUBIMGBLOCK block, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
               std::uint32_t order, bool zeroed) {
    return AllocImageImpl(block, width, height, bits, order, zeroed);
}

int AttachPixels(LPINFOSTR info, std::uint8_t* data, std::uint32_t width, std::uint32_t height,
                 std::uint32_t bits, std::uint32_t order) {
    return AttachPixelsImpl(info, data, width, height, bits, order);
}

int AttachPixels(LPSUBIMGBLOCK block, std::uint8_t* data, std::uint32_t width, std::uint32_t height,
                 std::uint32_t bits, std::uint32_t order) {
    return AttachPixelsImpl(block, data, width, height, bits, order);
}

void FreeSubImages(LPINFOSTR info) {
    LPSUBIMGBLOCK block = info->psubimg;
    while (block) {
        // The next link is read before the block is freed, since the block's memory is gone
        // afterwards.
        LPSUBIMGBLOCK next = block->next;
        std::free(block->p_bit_data);
        std::free(block->pp_line_addr);
        std::free(block);
        block = next;
    }
    info->psubimg = nullptr;
}

// Walks to the tail on each call; the first block gets number 1 and each later one the tail's
// number plus one, e.g. 1, 2, 3 after three appends.
LPSUBIMGBLOCK AppendSubImage(LPINFOSTR info) {
    LPSUBIMGBLOCK block = isirw_alloc_SUBIMGBLOCK();
    if (!block) return nullptr;
    block->parents = info;
    block->colorkey = RAZARUV_NO_COLORKEY;
    if (!info->psubimg) {
        info->psubimg = block;
        block->number = 1;
        return block;
    }
    LPSUBIMGBLOCK last = info->psubimg;
    while (last->next)
        last = last->next;
    last->next = block;
    block->prev = last;
    block->number = last->number + 1;
    return block;
}

void FreeImageBuffers(LPINFOSTR info) {
    std::free(info->p_bit_data);
    std::free(info->pp_line_addr);
    info->p_bit_data = nullptr;
    info->pp_line_addr = nullptr;
}

// Only pal_count is reset, not the palette entries; the chain and play order are left alone, and
// imgnumbers goes back to 1 as for a single image.
void ClearImage(LPINFOSTR info) {
    FreeImageBuffers(info);
    info->pal_count = 0;
    info->r_mask = info->g_mask = info->b_mask = info->a_mask = 0;
    info->imgnumbers = 1;
    info->colorkey = RAZARUV_NO_COLORKEY;
}

// imgnumbers 0 marks the record as holding no image at all, unlike ClearImage which leaves 1.
void ClearImageAndExtras(LPINFOSTR info) {
    FreeSubImages(info);
    FreeImageBuffers(info);
    SetPlayOrder(info, {});
    info->imgnumbers = 0;
}

// Keys are packed as 0x00BBGGRR; only the first 256 entries (fewer when count is smaller) are
// compared, and the entry at `index` is never compared with itself.
std::uint32_t UniqueKeyColour(PALITEM* palette, std::uint32_t count, std::uint32_t index) {
    auto keyOf = [](const PALITEM& p) {
        return std::uint32_t(p.blue) << 16 | std::uint32_t(p.green) << 8 | p.red;
    };
    auto taken = [&](std::uint32_t key) {
        for (std::uint32_t i = 0; i < count && i < 256; ++i)
            if (i != index && keyOf(palette[i]) == key) return true;
        return false;
    };
    // Each step adds one to all three channels with the sum kept to 24 bits, so carries pass
    // between channels: 0x00FFFFFF becomes 0x00010100.
    std::uint32_t key = keyOf(palette[index]);
    // At most 255 other entries: one of the first 256 steps is free.
    for (int step = 0; taken(key) && step < 256; ++step)
        key = (key + 0x010101u) & 0xFFFFFFu;
    // The chosen key is stored back into the entry, fourth field zero, before it is returned.
    palette[index] = PALITEM{std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key), 0};
    return key;
}

// The old order is freed first, so an empty vector or a failed allocation both leave play_order
// null and play_number 0.
int SetPlayOrder(LPINFOSTR info, const std::vector<std::uint32_t>& order) {
    std::free(info->play_order);
    info->play_order = nullptr;
    info->play_number = 0;
    if (order.empty()) return ER_SUCCESS;
    info->play_order = static_cast<std::uint32_t*>(std::malloc(order.size() * sizeof(std::uint32_t)));
    if (!info->play_order) return ER_MEMORYERR;
    std::memcpy(info->play_order, order.data(), order.size() * sizeof(std::uint32_t));
    info->play_number = static_cast<std::uint32_t>(order.size());
    return ER_SUCCESS;
}

} // namespace razaruv

extern "C" {

// calloc leaves every pointer null and every count zero; only the colour key is set explicitly, to
// the no-key value.
LPINFOSTR isirw_alloc_INFOSTR(void) {
    auto* info = static_cast<LPINFOSTR>(std::calloc(1, sizeof(INFOSTR)));
    if (info) info->colorkey = RAZARUV_NO_COLORKEY;
    return info;
}

LPSUBIMGBLOCK isirw_alloc_SUBIMGBLOCK(void) {
    auto* block = static_cast<LPSUBIMGBLOCK>(std::calloc(1, sizeof(SUBIMGBLOCK)));
    if (block) block->colorkey = RAZARUV_NO_COLORKEY;
    return block;
}

// Frees the chain, pixel buffers, row addresses and play order before the record itself; a null
// argument does nothing, and the null return lets a caller clear its pointer in the same
// statement.
LPINFOSTR isirw_free_INFOSTR(LPINFOSTR info) {
    if (!info) return nullptr;
    razaruv::FreeSubImages(info);
    std::free(info->p_bit_data);
    std::free(info->pp_line_addr);
    std::free(info->play_order);
    std::free(info);
    return nullptr;
}

} // extern "C"
