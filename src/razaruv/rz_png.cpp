// Portable Network Graphics through libpng: loading every colour type and depth (palette and
// grey images keep their depth, tRNS becomes a transparent colour or alpha), saving 1, 2, 4,
// 8, 16 (as 24), 24 and 32 bits. Also decodes the PNG pages of icon files.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

#include "rz_codec1.h"

using namespace razaruv;

namespace {

// Decoder output: plain C data, since it lives across the libpng error jump.
struct PngDecoded {
    // Size after the chosen libpng transforms, and bits per pixel: 32, 24, or the palette or grey
    // depth (1, 2, 4 or 8).
    std::uint32_t width, height, bits;
    // Bytes per row in pixels, from RowBytes; it is never smaller than the row libpng writes.
    std::uint32_t stride;
    std::uint8_t* pixels; // malloc'd, top row first
    std::uint8_t** rows;  // malloc'd row pointers while decoding
    std::uint32_t palCount;
    PALITEM palette[256];
    // Transparent colour packed as blue << 16 | green << 8 | red, or RAZARUV_NO_COLORKEY.
    std::uint32_t colorkey;
    int error;
    bool fitted; // the rows went into a FitSink, not into `pixels`
};

// Read cursor over the in-memory file that ReadFromMemory advances; pos never passes size.
struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // Written as n > size - pos so pos + n cannot overflow; png_error does not return, it reaches
    // OnError and jumps back to the setjmp in DecodePngCore.
    if (n > src->size - src->pos) png_error(png, "short file");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void OnError(png_structp png, png_const_charp) {
    // libpng requires its error handler not to return, so control goes back to the setjmp point,
    // where the structs are destroyed.
    std::longjmp(png_jmpbuf(png), 1);
}
// Warnings are dropped and decoding goes on.
void OnWarning(png_structp, png_const_charp) {}

// Only this function and its libpng callees run under setjmp; nothing here has a destructor
// (the FitSink, when a fitted picture is asked for, lives in the caller). `fitInto` is the
// record that receives a fitted picture, or null.
void DecodePngCore(const std::uint8_t* data, std::size_t size, bool forceRgba, LPINFOSTR fitInto,
                   FitSink* fit, PngDecoded* out) {
    // Zeroing leaves pixels and rows null, so the error path's free calls release nothing if the
    // jump comes before allocation.
    std::memset(out, 0, sizeof *out);
    out->colorkey = RAZARUV_NO_COLORKEY;
    // The code a jump through OnError leaves behind, unless a step sets another one just before
    // calling png_error.
    out->error = ER_BADIMAGE;
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        out->error = ER_NONIMAGE;
        return;
    }
    PngSource src{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) {
        out->error = ER_MEMORYERR;
        return;
    }
    png_infop pinfo = png_create_info_struct(png);
    // setjmp returns 0 on the first call and nonzero when OnError jumps here; that path, like a
    // failed info struct, releases whatever was made so far.
    if (!pinfo || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, pinfo ? &pinfo : nullptr, nullptr);
        std::free(out->pixels);
        std::free(out->rows);
        out->pixels = nullptr;
        out->rows = nullptr;
        return;
    }
    png_set_read_fn(png, &src, ReadFromMemory);
    // libpng rejects sides above kMaxSide inside png_read_info, before DimensionsAcceptable runs.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Caps any single chunk allocation at 64 MiB.
    png_set_chunk_malloc_max(png, 64u << 20);
#ifdef PNG_IGNORE_ADLER32
    // Every chunk's CRC is still checked, which covers the image data too; the zlib stream's
    // own Adler-32 over the same bytes costs a quarter of the decoding time and adds nothing.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, pinfo);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, pinfo, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    if (!DimensionsAcceptable(w, h)) png_error(png, "size");
    // The rows, each with its filter byte, come out of the file's zlib data, which expands at
    // most kDeflateExpansion times.
    const std::uint64_t storedRow =
        (std::uint64_t(w) * png_get_channels(png, pinfo) * std::uint64_t(depth) + 7) / 8 + 1;
    if (!DataFitsInput(size, storedRow * h, kDeflateExpansion))
        png_error(png, "more pixels than the data holds");
    std::uint32_t fitWidth = 0, fitHeight = 0;
    // Only non-interlaced images are fitted, since their rows arrive top to bottom, one per
    // png_read_row call; interlaced ones arrive over several passes.
    const bool fitting =
        fit && interlace == PNG_INTERLACE_NONE && FitRequested(fitInto, w, h, fitWidth, fitHeight);

    png_bytep trans = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    bool hasTrns = png_get_tRNS(png, pinfo, &trans, &transCount, &transColor) != 0;

    // A palette whose tRNS makes exactly one entry fully transparent keeps its indices.
    int keyIndex = -1;
    bool paletteAlpha = false;
    // The first entry with alpha 0 becomes the key; a second zero or any partial alpha sets
    // paletteAlpha. Example: alphas {255, 0, 0} give keyIndex 1, then entry 2 sets paletteAlpha,
    // so the image is decoded as RGBA.
    if (colorType == PNG_COLOR_TYPE_PALETTE && hasTrns) {
        for (int i = 0; i < transCount; ++i) {
            if (trans[i] == 0 && keyIndex < 0)
                keyIndex = i;
            else if (trans[i] != 255)
                paletteAlpha = true;
        }
    }
    // A fitted picture is made of averaged colours, where a transparent colour means nothing:
    // its transparency travels as alpha instead.
    bool rgba = forceRgba || (colorType & PNG_COLOR_MASK_ALPHA) || paletteAlpha || (fitting && hasTrns);
    // Every source type becomes 8-bit B, G, R, A: palettes and grey are expanded (tRNS into
    // alpha), 16-bit samples lose their low byte, and an opaque 0xFF is appended where the file
    // has no alpha.
    if (rgba) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        out->bits = 32;
    } else if (colorType == PNG_COLOR_TYPE_RGB) {
        png_set_strip_16(png);
        png_set_bgr(png);
        out->bits = 24;
        if (hasTrns && transColor) {
            // The packed key keeps the high byte of 16-bit samples, as png_set_strip_16 does for
            // the pixels.
            int s = depth == 16 ? 8 : 0;
            out->colorkey = ((transColor->blue >> s) & 0xFFu) << 16 |
                            ((transColor->green >> s) & 0xFFu) << 8 | ((transColor->red >> s) & 0xFFu);
        }
    } else if (colorType == PNG_COLOR_TYPE_GRAY) {
        png_set_strip_16(png);
        // 16-bit grey is stripped to 8; lower depths stay packed, with a grey ramp palette.
        // Example: depth 2 gives 4 entries, i*255/3 = 0, 85, 170, 255.
        out->bits = depth == 16 ? 8 : static_cast<std::uint32_t>(depth);
        out->palCount = 1u << out->bits;
        for (std::uint32_t i = 0; i < out->palCount; ++i) {
            auto g = static_cast<std::uint8_t>(i * 255 / (out->palCount - 1));
            out->palette[i] = PALITEM{g, g, g, 0};
        }
        if (hasTrns && transColor) {
            // For 16-bit files the key takes the high byte, matching the stripped pixels; a value
            // outside the ramp leaves no key.
            std::uint32_t g = depth == 16 ? transColor->gray >> 8 : transColor->gray;
            if (g < out->palCount) {
                std::uint8_t v = out->palette[g].red;
                out->colorkey = std::uint32_t(v) << 16 | std::uint32_t(v) << 8 | v;
            }
        }
    } else { // palette
        out->bits = static_cast<std::uint32_t>(depth);
        png_colorp plte = nullptr;
        int n = 0;
        if (!png_get_PLTE(png, pinfo, &plte, &n)) png_error(png, "no palette");
        // At most 256 entries fit the palette array.
        out->palCount = static_cast<std::uint32_t>(n > 256 ? 256 : n);
        for (std::uint32_t i = 0; i < out->palCount; ++i)
            out->palette[i] = PALITEM{plte[i].blue, plte[i].green, plte[i].red, 0};
        if (keyIndex >= 0 && static_cast<std::uint32_t>(keyIndex) < out->palCount)
            out->colorkey =
                UniqueKeyColour(out->palette, out->palCount, static_cast<std::uint32_t>(keyIndex));
    }
    // The library's in-byte order: leftmost pixel lowest (a fitted picture reads PNG's own order).
    if (out->bits < 8 && !fitting) png_set_packswap(png);
    // With interlacing, png_read_image then fills every row over all passes.
    png_set_interlace_handling(png);
    // Applies the transforms, so png_get_rowbytes below reports the transformed row size.
    png_read_update_info(png, pinfo);
    out->width = w;
    out->height = h;
    if (fitting) {
        // Row by row into the fitted picture: one row of memory besides it.
        out->error = fit->Start(fitInto, w, h, fitWidth, fitHeight, /*alpha=*/out->bits == 32);
        if (out->error != ER_SUCCESS) png_error(png, "memory");
        // Back to ER_BADIMAGE for any jump from the reading below.
        out->error = ER_BADIMAGE;
        // One row buffer, reused for every row.
        out->pixels = static_cast<std::uint8_t*>(std::malloc(png_get_rowbytes(png, pinfo) + 1));
        if (!out->pixels) {
            out->error = ER_MEMORYERR;
            png_error(png, "memory");
        }
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, out->pixels, nullptr);
            // 32- and 24-bit rows go in as 4 or 3 bytes per pixel; lower depths go in as packed
            // indices with the palette.
            const bool added = out->bits >= 24
                                   ? fit->AddBgr(out->pixels, int(out->bits / 8))
                                   : fit->AddIndexed(out->pixels, out->bits, out->palette, out->palCount);
            if (!added) {
                out->error = ER_MEMORYERR;
                png_error(png, "memory");
            }
        }
        // On success the buffer and the read struct are released here, since the setjmp cleanup
        // runs only after a jump.
        png_read_end(png, nullptr);
        std::free(out->pixels);
        out->pixels = nullptr;
        png_destroy_read_struct(&png, &pinfo, nullptr);
        out->fitted = true;
        out->error = ER_SUCCESS;
        return;
    }
    out->stride = RowBytes(w, out->bits);
    // Refuses rows the decoder would write past the stride.
    if (png_get_rowbytes(png, pinfo) > out->stride) png_error(png, "row size");
    // Every row is written whole by the decoder (interlaced ones too); only the padding after
    // each row's pixels is cleared here.
    const std::size_t used = png_get_rowbytes(png, pinfo);
    // Both buffers belong to out; after a jump the setjmp path frees them.
    out->pixels = static_cast<std::uint8_t*>(std::malloc(std::size_t(out->stride) * h));
    out->rows = static_cast<std::uint8_t**>(std::malloc(sizeof(std::uint8_t*) * h));
    if (!out->pixels || !out->rows) {
        out->error = ER_MEMORYERR;
        png_error(png, "memory");
    }
    for (png_uint_32 y = 0; y < h; ++y) {
        out->rows[y] = out->pixels + std::size_t(y) * out->stride;
        std::memset(out->rows[y] + used, 0, out->stride - used);
    }
    // Fills every row through the row pointers; afterwards only the pixels are kept, for
    // StoreDecoded.
    png_read_image(png, out->rows);
    png_read_end(png, nullptr);
    std::free(out->rows);
    out->rows = nullptr;
    png_destroy_read_struct(&png, &pinfo, nullptr);
    out->error = ER_SUCCESS;
}

// Decodes into a whole-picture buffer, never fitted.
void DecodePng(const std::uint8_t* data, std::size_t size, bool forceRgba, PngDecoded* out) {
    DecodePngCore(data, size, forceRgba, nullptr, nullptr, out);
}

// Hands decoded pixels to a record or extra image.
template <typename Image> int StoreDecoded(Image* img, PngDecoded& d) {
    // AttachPixels receives the buffer, and d stops pointing to it.
    const int rc = AttachPixels(img, d.pixels, d.width, d.height, d.bits, ORDER_TOPDOWN);
    d.pixels = nullptr;
    if (rc != ER_SUCCESS) return rc;
    SetStandardMasks(img);
    // Only 32-bit output carries alpha, in the top byte.
    if (d.bits == 32) img->a_mask = 0xFF000000u;
    img->pal_count = d.palCount;
    // All 256 entries are copied; pal_count tells how many are in use.
    std::memcpy(img->palette, d.palette, sizeof d.palette);
    img->colorkey = d.colorkey;
    return ER_SUCCESS;
}

// Everything EncodePngCore needs, filled by SavePng; the pointers refer to SavePng's vectors,
// which stay alive across the call.
struct PngEncode {
    std::uint32_t width, height;
    int depth, colorType;
    bool packswap, bgr, stripFiller;
    std::uint8_t* const* rows;
    const png_color* palette;
    int palCount;
    const png_byte* trans;
    int transCount;
    const png_color_16* transColor;
};

// Only this function runs under setjmp while writing; nothing here has a destructor.
int EncodePngCore(const char* filename, const PngEncode* e) {
    // The file is opened first, so every later exit, the jump path included, closes it.
    FILE* fp = std::fopen(filename, "wb");
    if (!fp) return ER_FILERWERR;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop pinfo = png ? png_create_info_struct(png) : nullptr;
    if (!png || !pinfo || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, pinfo ? &pinfo : nullptr);
        std::fclose(fp);
        return ER_FILERWERR;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, pinfo, e->width, e->height, e->depth, e->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (e->palette) png_set_PLTE(png, pinfo, e->palette, e->palCount);
    // Either palette alphas (trans) or one transparent colour (transColor); SavePng sets at most
    // one of them.
    if (e->trans || e->transColor)
        png_set_tRNS(png, pinfo, e->trans, e->transCount, const_cast<png_color_16p>(e->transColor));
    png_write_info(png, pinfo);
    // These transforms describe the supplied rows: leftmost pixel in the low bits, B, G, R order,
    // and a fourth byte to drop.
    if (e->packswap) png_set_packswap(png);
    if (e->bgr) png_set_bgr(png);
    if (e->stripFiller) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, const_cast<png_bytepp>(e->rows));
    png_write_end(png, pinfo);
    png_destroy_write_struct(&png, &pinfo);
    // fclose reports a failure to flush buffered data, which becomes ER_FILERWERR.
    return std::fclose(fp) == 0 ? ER_SUCCESS : ER_FILERWERR;
}

int SavePng(const char* filename, const INFOSTR* info) {
    if (!RecordSavable(info)) return ER_NOTSUPPORT;
    const std::uint32_t w = info->width, h = info->height, bits = info->bitcount;
    PngEncode e{};
    e.width = w;
    e.height = h;
    std::vector<std::uint8_t*> rows(h);
    std::vector<std::uint8_t> converted;
    std::vector<png_color> pal;
    std::vector<png_byte> trans;
    png_color_16 transColor{};
    std::uint32_t key = info->colorkey;

    // Indexed rows are written as stored, straight from the record.
    if (bits <= 8) {
        e.depth = static_cast<int>(bits);
        e.packswap = bits < 8;
        for (std::uint32_t y = 0; y < h; ++y)
            rows[y] = const_cast<std::uint8_t*>(Row(info, y));
        const std::uint32_t full = 1u << bits;
        // A full grey ramp is written as greyscale, where the index is the grey level; the key is
        // matched by its red byte. Example: at 4 bits, a key whose red byte equals palette[8].red
        // becomes gray 8.
        if (IsGreyPalette(info) && info->pal_count == full) {
            e.colorType = PNG_COLOR_TYPE_GRAY;
            if (key != RAZARUV_NO_COLORKEY) {
                for (std::uint32_t i = 0; i < full; ++i)
                    if (info->palette[i].red == (key & 0xFF)) {
                        transColor.gray = static_cast<png_uint_16>(i);
                        e.transColor = &transColor;
                        break;
                    }
            }
        } else {
            e.colorType = PNG_COLOR_TYPE_PALETTE;
            // Example at 4 bits: pal_count 0 gives 16 entries, 300 is clamped to 16, 5 stays 5.
            std::uint32_t n = info->pal_count ? (info->pal_count > full ? full : info->pal_count) : full;
            pal.resize(n);
            for (std::uint32_t i = 0; i < n; ++i)
                pal[i] = png_color{info->palette[i].red, info->palette[i].green, info->palette[i].blue};
            if (key != RAZARUV_NO_COLORKEY) {
                for (std::uint32_t i = 0; i < n; ++i) {
                    const PALITEM& p = info->palette[i];
                    if ((std::uint32_t(p.blue) << 16 | std::uint32_t(p.green) << 8 | p.red) == key) {
                        // Entries before the key stay opaque; a key at index 2 gives alphas {255,
                        // 255, 0}.
                        trans.assign(i + 1, 255);
                        trans[i] = 0;
                        break;
                    }
                }
            }
            e.palette = pal.data();
            e.palCount = static_cast<int>(n);
            if (!trans.empty()) {
                e.trans = trans.data();
                e.transCount = static_cast<int>(trans.size());
            }
        }
    } else if (bits == 24 || bits == 16 || (bits == 32 && info->a_mask == 0)) {
        e.depth = 8;
        e.colorType = PNG_COLOR_TYPE_RGB;
        e.bgr = true;
        // Only 24-bit rows with the standard red mask, or no masks, are already B, G, R; others
        // become 4-byte B, G, R, A rows whose fourth byte the writer drops.
        bool direct = bits == 24 && (info->r_mask == 0xFF0000 || !info->r_mask);
        if (direct) {
            for (std::uint32_t y = 0; y < h; ++y)
                rows[y] = const_cast<std::uint8_t*>(Row(info, y));
        } else {
            e.stripFiller = true;
            converted.resize(std::size_t(w) * 4 * h);
            for (std::uint32_t y = 0; y < h; ++y) {
                rows[y] = converted.data() + std::size_t(y) * w * 4;
                RowToBgra(info, y, rows[y]);
            }
        }
        if (key != RAZARUV_NO_COLORKEY) {
            // Unpacks the key, stored as blue << 16 | green << 8 | red.
            transColor.red = key & 0xFF;
            transColor.green = (key >> 8) & 0xFF;
            transColor.blue = (key >> 16) & 0xFF;
            e.transColor = &transColor;
        }
    } else { // 32 bits with alpha
        e.depth = 8;
        e.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        e.bgr = true;
        // RowToBgra rows carry alpha last, so with png_set_bgr they are written as RGBA.
        converted.resize(std::size_t(w) * 4 * h);
        for (std::uint32_t y = 0; y < h; ++y) {
            rows[y] = converted.data() + std::size_t(y) * w * 4;
            RowToBgra(info, y, rows[y]);
        }
    }
    e.rows = rows.data();
    return EncodePngCore(filename, &e);
}

} // namespace

namespace razaruv {

template <typename Image> int DecodePngRgba(Image* img, std::span<const std::uint8_t> bytes) {
    PngDecoded d;
    // forceRgba makes the output 32-bit whatever the file's colour type.
    DecodePng(bytes.data(), bytes.size(), true, &d);
    if (d.error != ER_SUCCESS) return d.error;
    return StoreDecoded(img, d);
}

// Explicit instantiations for the two image kinds, so the template can be defined in this file.
template int DecodePngRgba<INFOSTR>(INFOSTR*, std::span<const std::uint8_t>);
template int DecodePngRgba<SUBIMGBLOCK>(SUBIMGBLOCK*, std::span<const std::uint8_t>);

} // namespace razaruv

extern "C" {

int png_load_image(const char* filename, LPINFOSTR info) {
    return LoadSingleImageFile(filename, info, [](LPINFOSTR img, std::span<const std::uint8_t> bytes) -> int {
        PngDecoded d;
        FitSink fit;
        // The FitSink lives in this lambda, outside the setjmp region; when the picture is fitted,
        // img already holds the pixels and d holds none.
        DecodePngCore(bytes.data(), bytes.size(), false, img, &fit, &d);
        if (d.error != ER_SUCCESS) return d.error;
        if (d.fitted) {
            img->colorkey = RAZARUV_NO_COLORKEY; // a fitted picture is made of averaged colours
            return ER_SUCCESS;
        }
        return StoreDecoded(img, d);
    });
}

int png_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return SavePng(filename, info);
}

} // extern "C"
