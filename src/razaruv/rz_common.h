// Helpers shared by the codecs of libRaZaruv: file access, image buffers with the dimension cap,
// and record bookkeeping. Internal to the library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "razaruv.h"

namespace razaruv {

// Largest side and largest pixel count accepted, checked before anything is allocated.
constexpr std::uint32_t kMaxSide = 32768;
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 30;

// No file is read beyond this many bytes: the largest picture the caps allow, uncompressed, plus
// room for headers, tables and comments. Anything longer is refused before it is all read (a
// pipe or a device that never ends stops here too).
constexpr std::uint64_t kMaxInputBytes = kMaxPixels + (std::uint64_t(64) << 20);

// Whether a picture can come out of the bytes a file holds, checked before anything is allocated.
// Each format states how far its data can expand at most; a picture that claims more is refused
// as damaged, so a file of a few bytes cannot claim gigabytes.
// `pixelsPerByte`: the most pixels one byte of the file can describe.
inline bool PixelsFitInput(std::uint64_t inputBytes, std::uint64_t width, std::uint64_t height,
                           std::uint64_t pixelsPerByte) {
    return width * height <= inputBytes * pixelsPerByte;
}
// `bytesPerByte`: the most bytes of decoded data one byte of the file can give.
inline bool DataFitsInput(std::uint64_t inputBytes, std::uint64_t decodedBytes, std::uint64_t bytesPerByte) {
    return decodedBytes <= inputBytes * bytesPerByte;
}
// A zlib (deflate) stream expands at most 1032 times: a 258-byte match costs at least two bits.
constexpr std::uint64_t kDeflateExpansion = 1032;

// Bytes of one row at `bits` per pixel, padded to 4 bytes.
inline std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bits) {
    return static_cast<std::uint32_t>(((std::uint64_t(width) * bits + 31) / 32) * 4);
}
// True when the dimensions are within the cap (and non-zero).
bool DimensionsAcceptable(std::uint32_t width, std::uint32_t height);

// The fitted size a caller asked for with isirw_request_fit, when it is smaller than the
// picture on some side (each side is fitted on its own): true with fitWidth x fitHeight.
bool FitRequested(const INFOSTR* info, std::uint32_t width, std::uint32_t height, std::uint32_t& fitWidth,
                  std::uint32_t& fitHeight);

// Scales a main image down while a decoder hands over its rows, top row first, into a 24-bit
// picture of the fitted size in the record (32 bits with alpha for a picture with transparency):
// memory for the fitted picture and one row.
// Nothing here throws or jumps, so the decoders may call it from their setjmp functions.
class FitSink {
  public:
    FitSink();
    ~FitSink();
    FitSink(const FitSink&) = delete;
    FitSink& operator=(const FitSink&) = delete;
    // Allocates the record's fitted picture (width, height, 24 bits, or 32 with `alpha`, masks).
    // With alpha the colours are averaged weighted by it, so hidden colours do not bleed into
    // the edges. ER_* code.
    int Start(LPINFOSTR info, std::uint32_t width, std::uint32_t height, std::uint32_t fitWidth,
              std::uint32_t fitHeight, bool alpha = false);
    // One row of B,G,R pixels `step` bytes apart (3 or 4); a sink with alpha takes B,G,R,A rows
    // (step 4) and reads the fourth byte as alpha.
    bool AddBgr(const std::uint8_t* row, int step);
    // One row of indexes of 1, 2, 4 or 8 bits, leftmost pixel in the high bits, with its
    // palette (indexes past `count` are black; a sink with alpha takes every entry as opaque).
    bool AddIndexed(const std::uint8_t* row, std::uint32_t bits, const PALITEM* palette, std::uint32_t count);
    // True once every row has arrived.
    bool Done() const;

  private:
    struct State;
    State* state_ = nullptr;
};

// The bytes of a file being decoded, held in a block each thread keeps between loads: a run of
// loads then reuses memory it already has instead of asking the system for fresh pages each
// time. A load within a load gets a block of its own; a block above 16 MiB is given back when
// its load ends.
class FileBytes {
  public:
    FileBytes();
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    // Reads the whole file: ER_SUCCESS, ER_FILERWERR when it cannot be read, ER_MEMORYERR.
    int Read(const char* filename);
    const std::uint8_t* data() const { return block_->data(); }
    std::size_t size() const { return size_; }
    // The bytes, writable: a decoder may patch its copy of the file before decoding it.
    std::span<std::uint8_t> span() { return {block_->data(), size_}; }
    operator std::span<const std::uint8_t>() const { return {block_->data(), size_}; }

  private:
    std::vector<std::uint8_t>* block_;
    std::vector<std::uint8_t> own_;
    std::size_t size_ = 0;
    bool borrowed_ = false;
};

// Writes a whole file; ER_SUCCESS or ER_FILERWERR.
int WriteFile(const char* filename, std::span<const std::uint8_t> bytes);

// Allocates pixel data (zeroed unless the caller fills every byte itself) and the row-address array of a
// record for width x height at `bits` per pixel in the given row order (entry 0 of the address array is
// always the top row). Sets width, height, bitcount and order. ER_BADIMAGE when the size is refused,
// ER_MEMORYERR when memory runs out.
int AllocImage(LPINFOSTR info, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
               std::uint32_t order = ORDER_TOPDOWN, bool zeroed = true);
int AllocImage(LPSUBIMGBLOCK block, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
               std::uint32_t order = ORDER_TOPDOWN, bool zeroed = true);

// Gives a record or extra image a finished pixel block from malloc (`order` says how its rows
// lie) and its row-address array, freeing the old buffers; the record owns the block from then
// on. ER_MEMORYERR, with the block freed, when the address array cannot be made.
int AttachPixels(LPINFOSTR info, std::uint8_t* data, std::uint32_t width, std::uint32_t height,
                 std::uint32_t bits, std::uint32_t order);
int AttachPixels(LPSUBIMGBLOCK block, std::uint8_t* data, std::uint32_t width, std::uint32_t height,
                 std::uint32_t bits, std::uint32_t order);

// The row `y` counted from the top, through the row-address array.
inline std::uint8_t* Row(LPINFOSTR info, std::uint32_t y) {
    return static_cast<std::uint8_t*>(info->pp_line_addr[y]);
}
inline std::uint8_t* Row(LPSUBIMGBLOCK block, std::uint32_t y) {
    return static_cast<std::uint8_t*>(block->pp_line_addr[y]);
}
inline const std::uint8_t* Row(const INFOSTR* info, std::uint32_t y) {
    return static_cast<const std::uint8_t*>(info->pp_line_addr[y]);
}

// Appends a new extra-image block to the record's chain, numbered after the last one.
LPSUBIMGBLOCK AppendSubImage(LPINFOSTR info);

// Frees the pixel buffers of a record (not the chain) so a failed load leaves it clean.
void FreeImageBuffers(LPINFOSTR info);
// Frees the chain of extra images with their buffers.
void FreeSubImages(LPINFOSTR info);

// Empties the one image of a record (pixels, palette, colour masks, transparent colour), so a
// loader starts from nothing and a failed load leaves nothing behind.
void ClearImage(LPINFOSTR info);
// Empties a record with its extra images and play order, as a multi-image load that failed.
void ClearImageAndExtras(LPINFOSTR info);

// The load entry of a one-image format: reads the whole file, lets `decode` fill the emptied
// record from its bytes, and marks the record complete; a failed decode leaves the record empty.
template <typename Decode> int LoadSingleImageFile(const char* filename, LPINFOSTR info, Decode decode) {
    if (!info) return ER_SYSERR;
    FileBytes bytes;
    int rc = bytes.Read(filename);
    if (rc != ER_SUCCESS) return rc;
    ClearImage(info);
    rc = decode(info, bytes.span());
    if (rc != ER_SUCCESS) {
        ClearImage(info);
        return rc;
    }
    info->imgnumbers = 1;
    info->data_state = SDT_COMPLETE;
    return ER_SUCCESS;
}

// Fills a palette with `n` evenly spaced greys from black to white.
template <typename Image> void SetGreyPalette(Image* img, std::uint32_t n) {
    img->pal_count = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto g = static_cast<std::uint8_t>(n > 1 ? i * 255 / (n - 1) : 0);
        img->palette[i] = PALITEM{g, g, g, 0};
    }
}

// Sets the standard colour masks for 16 (5-5-5), 24 and 32 bits; none for palette depths.
template <typename Image> void SetStandardMasks(Image* img) {
    img->a_mask = 0;
    if (img->bitcount == 16) {
        img->r_mask = 0x7C00;
        img->g_mask = 0x03E0;
        img->b_mask = 0x001F;
    } else if (img->bitcount >= 24) {
        img->r_mask = 0xFF0000;
        img->g_mask = 0x00FF00;
        img->b_mask = 0x0000FF;
        if (img->bitcount == 32) img->a_mask = 0xFF000000u;
    } else {
        img->r_mask = img->g_mask = img->b_mask = 0;
    }
}

// Validates a record handed to a saver: pixel data present, dimensions accepted, a depth of
// 1, 2, 4, 8, 16, 24 or 32 bits.
bool RecordSavable(const INFOSTR* info);

// The transparent colour (0x00BBGGRR) of a palette image whose entry `index` is the transparent
// one: that entry's colour, first moved to a colour no other entry has when one shares it, so
// that a transparent colour marks the pixels of that index alone. The entry's own colour is never
// shown, so changing it loses nothing.
std::uint32_t UniqueKeyColour(PALITEM* palette, std::uint32_t count, std::uint32_t index);

// Sets the play order to `count` values.
int SetPlayOrder(LPINFOSTR info, const std::vector<std::uint32_t>& order);

} // namespace razaruv
