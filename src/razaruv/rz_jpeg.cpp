// JPEG through libjpeg-turbo: grey images load as 8 bits with a grey palette, colour and CMYK
// images as 24 bits; saving takes the quality from the save block's first value.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "rz_codec1.h"

using namespace razaruv;

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// A stream that ends early is damaged, not a grey-filled image; other warnings are tolerated.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnError(cinfo);
}

// The file's bytes handed to the decoder a few kilobytes at a time, as a file source would.
// Handing them over all at once is slower for small images: the decoder takes its fast Huffman
// path only while several kilobytes are left in its buffer, which near the end of a whole small
// file they never are. The end of the data gives the usual premature-end warning and an end
// marker.
struct ChunkSource {
    jpeg_source_mgr pub;
    const std::uint8_t* data;
    std::size_t size, pos;
};

constexpr std::size_t kSourceChunk = 4096;

void ChunkInit(j_decompress_ptr) {}
void ChunkTerm(j_decompress_ptr) {}

boolean ChunkFill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<ChunkSource*>(cinfo->src);
    if (src->pos >= src->size) {
        static const JOCTET endMarker[2] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = endMarker;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    const std::size_t n = std::min(kSourceChunk, src->size - src->pos);
    src->pub.next_input_byte = src->data + src->pos;
    src->pub.bytes_in_buffer = n;
    src->pos += n;
    return TRUE;
}

void ChunkSkip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<ChunkSource*>(cinfo->src);
    if (count <= 0) return;
    std::size_t n = static_cast<std::size_t>(count);
    while (n > src->pub.bytes_in_buffer) {
        n -= src->pub.bytes_in_buffer;
        ChunkFill(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

void UseChunkSource(j_decompress_ptr cinfo, ChunkSource& src, const std::uint8_t* data, std::size_t size) {
    src.pub.init_source = ChunkInit;
    src.pub.fill_input_buffer = ChunkFill;
    src.pub.skip_input_data = ChunkSkip;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = ChunkTerm;
    src.pub.next_input_byte = nullptr;
    src.pub.bytes_in_buffer = 0;
    src.data = data;
    src.size = size;
    src.pos = 0;
    cinfo->src = &src.pub;
}

struct JpegDecoded {
    std::uint32_t width, height, bits, stride;
    std::uint8_t* pixels; // malloc'd, top row first (one row when fitting)
    std::uint8_t* scratch;
    int error;
    bool fitted; // the rows went into a FitSink, not into `pixels`
};

// Each 8 x 8 block of a component coded at the greatest sampling takes at least one bit of
// Huffman code, and two components sampled at half in different directions still leave blocks
// of 8 x 16 pixels: a byte describes at most 1024 pixels. (Arithmetic coding can squeeze a blank
// picture further; such files are held to the same bound.)
constexpr std::uint64_t kJpegPixelsPerByte = 1024;
// The decoder's whole-picture buffers (progressive files keep every coefficient) are held to
// this; beyond it the decoder stops with an error instead of asking for more.
constexpr long kJpegWorkingMemory = 512L << 20;

// The smallest scale M/8 (M = 1..8) at which the decoder's own output still covers the fitted
// size, so that it does the first part of the scaling while it decodes.
int FittingScale(std::uint32_t width, std::uint32_t height, std::uint32_t fitWidth, std::uint32_t fitHeight) {
    for (int m = 1; m < 8; ++m)
        if ((std::uint64_t(width) * m + 7) / 8 >= fitWidth &&
            (std::uint64_t(height) * m + 7) / 8 >= fitHeight)
            return m;
    return 8;
}

// Only this function runs under setjmp; nothing here has a destructor (the FitSink, when a
// fitted picture is asked for, lives in the caller; `fitInto` is the record that receives it).
void DecodeJpegCore(const std::uint8_t* data, std::size_t size, LPINFOSTR fitInto, FitSink* fit,
                    JpegDecoded* out) {
    std::memset(out, 0, sizeof *out);
    out->error = ER_BADIMAGE;
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) {
        out->error = ER_NONIMAGE;
        return;
    }
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    if (setjmp(err.jump)) {
        // A picture whose buffers would pass the decoder's memory bound is out of resources,
        // not damaged.
        if (err.mgr.msg_code == JERR_NO_BACKING_STORE) out->error = ER_MEMORYERR;
        jpeg_destroy_decompress(&cinfo);
        std::free(out->pixels);
        std::free(out->scratch);
        out->pixels = out->scratch = nullptr;
        return;
    }
    jpeg_create_decompress(&cinfo);
    ChunkSource source;
    UseChunkSource(&cinfo, source, data, size);
    cinfo.mem->max_memory_to_use = kJpegWorkingMemory;
    jpeg_read_header(&cinfo, TRUE);
    if (!DimensionsAcceptable(cinfo.image_width, cinfo.image_height) ||
        !PixelsFitInput(size, cinfo.image_width, cinfo.image_height, kJpegPixelsPerByte))
        OnError(reinterpret_cast<j_common_ptr>(&cinfo));
    std::uint32_t fitWidth = 0, fitHeight = 0;
    const bool fitting =
        fit && FitRequested(fitInto, cinfo.image_width, cinfo.image_height, fitWidth, fitHeight);
    if (fitting) {
        cinfo.scale_num =
            static_cast<unsigned>(FittingScale(cinfo.image_width, cinfo.image_height, fitWidth, fitHeight));
        cinfo.scale_denom = 8;
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        out->bits = 8;
    } else if (cmyk) {
        cinfo.out_color_space = JCS_CMYK;
        out->bits = 24;
    } else {
        cinfo.out_color_space = JCS_EXT_BGR;
        out->bits = 24;
    }
    jpeg_start_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    out->stride = RowBytes(out->width, out->bits);
    if (fitting) {
        fitWidth = std::min(fitWidth, out->width);
        fitHeight = std::min(fitHeight, out->height);
        out->error = fit->Start(fitInto, out->width, out->height, fitWidth, fitHeight);
        if (out->error != ER_SUCCESS) OnError(reinterpret_cast<j_common_ptr>(&cinfo));
        out->error = ER_BADIMAGE;
    }
    // A fitted picture needs one row at a time.
    out->pixels =
        static_cast<std::uint8_t*>(std::calloc(std::size_t(out->stride) * (fitting ? 1 : out->height), 1));
    if (cmyk) out->scratch = static_cast<std::uint8_t*>(std::malloc(std::size_t(out->width) * 4));
    if (!out->pixels || (cmyk && !out->scratch)) {
        out->error = ER_MEMORYERR;
        OnError(reinterpret_cast<j_common_ptr>(&cinfo));
    }
    static const PALITEM* const grey = [] {
        static PALITEM table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = PALITEM{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        return table;
    }();
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* row = out->pixels + (fitting ? 0 : std::size_t(cinfo.output_scanline) * out->stride);
        JSAMPROW target = cmyk ? out->scratch : row;
        jpeg_read_scanlines(&cinfo, &target, 1);
        if (cmyk) {
            // Files with an Adobe marker store CMYK inverted (each value already 255 - ink).
            const bool inverted = cinfo.saw_Adobe_marker;
            for (std::uint32_t x = 0; x < out->width; ++x) {
                std::uint8_t s[4];
                for (int i = 0; i < 4; ++i)
                    s[i] = inverted ? out->scratch[4 * x + i] : 255 - out->scratch[4 * x + i];
                row[3 * x + 2] = static_cast<std::uint8_t>(s[0] * s[3] / 255);
                row[3 * x + 1] = static_cast<std::uint8_t>(s[1] * s[3] / 255);
                row[3 * x] = static_cast<std::uint8_t>(s[2] * s[3] / 255);
            }
        }
        if (fitting && !(out->bits == 8 ? fit->AddIndexed(row, 8, grey, 256) : fit->AddBgr(row, 3))) {
            out->error = ER_MEMORYERR;
            OnError(reinterpret_cast<j_common_ptr>(&cinfo));
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(out->scratch);
    out->scratch = nullptr;
    if (fitting) {
        std::free(out->pixels);
        out->pixels = nullptr;
        out->fitted = true;
    }
    out->error = ER_SUCCESS;
}

struct JpegEncode {
    std::uint32_t width, height;
    int components;           // bytes per pixel of the rows
    J_COLOR_SPACE colorSpace; // grey, B,G,R or B,G,R,X
    int quality;
    std::uint8_t* const* rows;
};

// Only this function runs under setjmp while writing; nothing here has a destructor.
int EncodeJpegCore(const char* filename, const JpegEncode* e) {
    FILE* fp = std::fopen(filename, "wb");
    if (!fp) return ER_FILERWERR;
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(fp);
        return ER_FILERWERR;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    cinfo.image_width = e->width;
    cinfo.image_height = e->height;
    cinfo.input_components = e->components;
    cinfo.in_color_space = e->colorSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, e->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = e->rows[cinfo.next_scanline];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(fp) == 0 ? ER_SUCCESS : ER_FILERWERR;
}

int SaveJpeg(const char* filename, const INFOSTR* info, const SAVESTR* save) {
    if (!RecordSavable(info)) return ER_NOTSUPPORT;
    JpegEncode e{};
    e.width = info->width;
    e.height = info->height;
    int q = save ? save->para_value[0] : 75;
    e.quality = q < 0 ? 0 : q > 100 ? 100 : q;
    const bool grey = info->bitcount == 8 && info->pal_count == 256 && IsGreyPalette(info);
    // Grey indexes and plain B,G,R or B,G,R,A rows go to the encoder as they are; the rest is
    // converted to B,G,R,X first.
    const bool standard = info->r_mask == 0xFF0000u && info->g_mask == 0x00FF00u && info->b_mask == 0x0000FFu;
    const bool plain = standard && (info->bitcount == 24 || info->bitcount == 32);
    e.components = grey ? 1 : plain && info->bitcount == 24 ? 3 : 4;
    e.colorSpace = grey ? JCS_GRAYSCALE : e.components == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    std::vector<std::uint8_t*> rows(info->height);
    std::vector<std::uint8_t> converted;
    if (grey || plain) {
        for (std::uint32_t y = 0; y < info->height; ++y)
            rows[y] = const_cast<std::uint8_t*>(Row(info, y));
    } else {
        converted.resize(std::size_t(info->width) * 4 * info->height);
        for (std::uint32_t y = 0; y < info->height; ++y) {
            rows[y] = converted.data() + std::size_t(y) * info->width * 4;
            RowToBgra(info, y, rows[y]);
        }
    }
    e.rows = rows.data();
    return EncodeJpegCore(filename, &e);
}

} // namespace

extern "C" {

int jpeg_load_image(const char* filename, LPINFOSTR info) {
    return LoadSingleImageFile(filename, info, [](LPINFOSTR img, std::span<const std::uint8_t> bytes) -> int {
        JpegDecoded d;
        FitSink fit;
        DecodeJpegCore(bytes.data(), bytes.size(), img, &fit, &d);
        if (d.error != ER_SUCCESS) return d.error;
        if (d.fitted) return ER_SUCCESS;
        const int rc = AttachPixels(img, d.pixels, d.width, d.height, d.bits, ORDER_TOPDOWN);
        if (rc != ER_SUCCESS) return rc;
        SetStandardMasks(img);
        if (d.bits == 8)
            SetGreyPalette(img, 256);
        else
            img->pal_count = 0;
        return ER_SUCCESS;
    });
}

int jpeg_save_image(const char* filename, LPINFOSTR info, LPSAVESTR save) {
    return SaveJpeg(filename, info, save);
}

} // extern "C"
