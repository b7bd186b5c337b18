// Graphics Interchange Format through giflib: every frame at 8 bits with its own palette;
// the first frame is the main image, each further frame an extra image with its position,
// delay, disposal and transparent index; the play order runs 0, 1, 2, ...
//
// Values carried: main image info0 = delay (1/100 s), info1 = disposal method,
// info2 = logical screen width << 16 | height; extra image frame0 = delay, frame1 = disposal,
// frame2 = transparent index or 0xFFFFFFFF.
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "rz_codec1.h"

using namespace razaruv;

namespace {

// Cursor over the whole file in memory. ReadFromMemory clamps each read, so `pos` stays within
// `size`.
struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// giflib's read callback. A negative count reads nothing, and near the end it returns fewer bytes
// than asked.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    std::size_t want = n < 0 ? 0 : static_cast<std::size_t>(n);
    std::size_t left = src->size - src->pos;
    if (want > left) want = left;
    std::memcpy(out, src->data + src->pos, want);
    src->pos += want;
    return static_cast<int>(want);
}

// Closes the giflib handle on every return path out of LoadGif, including the early error returns.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int err = 0;
        if (gif) DGifCloseFile(gif, &err);
    }
};

// Holds the values of the latest graphics control extension. LoadGif resets it after each image,
// so a frame without its own extension gets delay 0, disposal 0 and no transparency.
struct FrameControl {
    std::uint32_t delay = 0, disposal = 0;
    int transparent = -1;
};

template <typename Image> int ReadFrame(GifFileType* gif, Image* img, const FrameControl& fc) {
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0) return ER_BADIMAGE;
    int rc = AllocImage(img, static_cast<std::uint32_t>(d.Width), static_cast<std::uint32_t>(d.Height), 8,
                        ORDER_TOPDOWN);
    if (rc != ER_SUCCESS) return rc;
    // A frame's local colour table takes precedence over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (map && map->Colors && map->ColorCount > 0) {
        img->pal_count = static_cast<std::uint32_t>(map->ColorCount > 256 ? 256 : map->ColorCount);
        for (std::uint32_t i = 0; i < img->pal_count; ++i)
            img->palette[i] = PALITEM{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
    } else {
        SetGreyPalette(img, 256); // no colour table at all: show the indices as greys
    }
    const auto h = static_cast<std::uint32_t>(d.Height);
    if (d.Interlace) {
        // The four interlace passes store rows 0,8,16…, then 4,12…, then 2,6,10…, then the odd
        // rows. For a height of 5 the lines arrive for rows 0, 4, 2, 1, 3.
        static const std::uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (std::uint32_t y = start[pass]; y < h; y += step[pass])
                if (DGifGetLine(gif, Row(img, y), d.Width) == GIF_ERROR) return ER_BADIMAGE;
    } else {
        for (std::uint32_t y = 0; y < h; ++y)
            if (DGifGetLine(gif, Row(img, y), d.Width) == GIF_ERROR) return ER_BADIMAGE;
    }
    img->colorkey = RAZARUV_NO_COLORKEY;
    // The transparent index becomes a colour key only when it lies inside the palette that was
    // actually loaded.
    if (fc.transparent >= 0 && static_cast<std::uint32_t>(fc.transparent) < img->pal_count)
        img->colorkey =
            UniqueKeyColour(img->palette, img->pal_count, static_cast<std::uint32_t>(fc.transparent));
    return ER_SUCCESS;
}

int LoadGif(LPINFOSTR info, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF8", 4) != 0) return ER_NONIMAGE;
    GifSource src{bytes.data(), bytes.size(), 0};
    int err = 0;
    GifCloser gif{DGifOpen(&src, ReadFromMemory, &err)};
    if (!gif.gif) return ER_BADIMAGE;
    std::uint32_t frames = 0;
    std::uint64_t totalPixels = 0;
    FrameControl fc;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.gif, &type) == GIF_ERROR) return ER_BADIMAGE;
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.gif, &code, &ext) == GIF_ERROR) return ER_BADIMAGE;
            // ext[0] is the block length. ext[1] packs the disposal (bits 2–4) and the
            // transparency flag (bit 0), ext[2..3] hold the little-endian delay and ext[4] the
            // index. For example, ext[1] = 0x09 gives disposal 2 with transparency on.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                fc.disposal = (ext[1] >> 2) & 7;
                fc.delay = ext[2] | (ext[3] << 8);
                fc.transparent = (ext[1] & 1) ? ext[4] : -1;
            }
            // The remaining sub-blocks are drained until giflib hands back null, so the next
            // record type is read from the right place.
            while (ext)
                if (DGifGetExtensionNext(gif.gif, &ext) == GIF_ERROR) return ER_BADIMAGE;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.gif) == GIF_ERROR) return ER_BADIMAGE;
            // All frames together stay within the pixel cap.
            totalPixels += std::uint64_t(gif.gif->Image.Width > 0 ? gif.gif->Image.Width : 0) *
                           std::uint64_t(gif.gif->Image.Height > 0 ? gif.gif->Image.Height : 0);
            if (totalPixels > kMaxPixels) return ER_BADIMAGE;
            // An LZW code of at most 12 bits gives at most 4096 pixels: 2731 pixels a byte.
            if (!PixelsFitInput(bytes.size(), totalPixels, 1, 2731)) return ER_BADIMAGE;
            int rc;
            if (frames == 0) {
                rc = ReadFrame(gif.gif, info, fc);
                info->info0 = fc.delay;
                info->info1 = fc.disposal;
                // Packs the logical screen size: 640x480 gives 0x028001E0.
                info->info2 = std::uint32_t(gif.gif->SWidth & 0xFFFF) << 16 | (gif.gif->SHeight & 0xFFFF);
            } else {
                LPSUBIMGBLOCK block = AppendSubImage(info);
                if (!block) return ER_MEMORYERR;
                rc = ReadFrame(gif.gif, block, fc);
                block->left = gif.gif->Image.Left;
                block->top = gif.gif->Image.Top;
                block->frame0 = fc.delay;
                block->frame1 = fc.disposal;
                block->frame2 =
                    fc.transparent >= 0 ? static_cast<std::uint32_t>(fc.transparent) : 0xFFFFFFFFu;
            }
            if (rc != ER_SUCCESS) return rc;
            ++frames;
            fc = FrameControl{};
        } else {
            // Any record type other than extension, image or terminator rejects the file.
            return ER_BADIMAGE;
        }
    }
    // A stream that ends before its first image descriptor holds no picture.
    if (frames == 0) return ER_BADIMAGE;
    info->imgnumbers = frames;
    // The play order is simply file order, 0 to frames-1.
    std::vector<std::uint32_t> order(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        order[i] = i;
    return SetPlayOrder(info, order);
}

} // namespace

extern "C" {

int gif_load_image(const char* filename, LPINFOSTR info) {
    return LoadMultiImageFile(filename, info, LoadGif);
}

} // extern "C"
