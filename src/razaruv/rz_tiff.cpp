// Tagged Image File Format through libtiff: bilevel, grey and palette images by scanlines at
// their own depth, everything else through libtiff's RGBA reader; saving 1, 4, 8, 24 and 32
// bits, uncompressed or (for grey and colour images) JPEG-compressed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "rz_codec1.h"

using namespace razaruv;

namespace {

struct TiffErrors {
    bool failed = false;
};

int OnError(TIFF*, void* user, const char*, const char*, va_list) {
    if (user) static_cast<TiffErrors*>(user)->failed = true;
    return 1;
}
// Most warnings are harmless, but libtiff reports data cut off by the file's end as a warning
// and drops the tag (a palette image would quietly turn grey): that is a damaged file.
int OnWarning(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (user && std::strstr(text, "IO error")) static_cast<TiffErrors*>(user)->failed = true;
    return 1;
}

// The most bytes of pixel data one byte of the file can give, by compression: stored data as
// it is; PackBits repeats a byte at most 128 times for two; an LZW code of 12 bits gives at
// most 4096 bytes; deflate 1032 times; JPEG as its own decoder states; a fax row takes at least
// one bit, so eight rows a byte. Compressions without a bound of ours get that of zstd's run
// blocks, the largest of them.
std::uint64_t TiffExpansion(std::uint16_t compression, std::uint32_t width) {
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_LZW:
        return 2731;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return kDeflateExpansion;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 1024 * 4; // 1024 pixels a byte, at most four bytes a pixel
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return 8 * ((std::uint64_t(width) + 7) / 8);
    default:
        return 32768;
    }
}

struct TiffCloser {
    TIFF* tif;
    ~TiffCloser() {
        if (tif) TIFFClose(tif);
    }
};

// Opens a file by name, or through a descriptor already open on it (`fd` not -1; libtiff then
// closes it with the TIFF, or leaves it to the caller when the open fails).
TIFF* OpenTiff(const char* filename, const char* mode, TiffErrors* errors, int fd = -1) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, errors);
    // No single buffer above the pixel cap at four bytes per pixel.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxPixels));
    TIFF* tif = fd >= 0 ? TIFFFdOpenExt(fd, filename, mode, opts) : TIFFOpenExt(filename, mode, opts);
    TIFFOpenOptionsFree(opts);
    return tif;
}

// Reads the scanlines one at a time into a picture fitted to what the caller asked for (a
// picture that becomes an icon page); `add` hands each row of `rowBytes` on to the FitSink.
template <typename Add>
int LoadFitted(TIFF* tif, LPINFOSTR info, std::uint32_t w, std::uint32_t h, std::uint32_t fitWidth,
               std::uint32_t fitHeight, std::size_t rowBytes, bool alpha, TiffErrors& errors, Add add) {
    FitSink fit;
    int rc = fit.Start(info, w, h, fitWidth, fitHeight, alpha);
    if (rc != ER_SUCCESS) return rc;
    std::vector<std::uint8_t> row(rowBytes);
    for (std::uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0 || errors.failed) return ER_BADIMAGE;
        if (!add(fit, row.data())) return ER_MEMORYERR;
    }
    return ER_SUCCESS;
}

// Bilevel, grey and palette images stored in strips with one sample per pixel.
int LoadIndexed(TIFF* tif, LPINFOSTR info, std::uint32_t w, std::uint32_t h, std::uint16_t bps,
                std::uint16_t photometric, TiffErrors& errors) {
    const std::uint32_t n = 1u << bps;
    PALITEM palette[256] = {};
    if (photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) return ER_BADIMAGE;
        for (std::uint32_t i = 0; i < n; ++i)
            palette[i] =
                PALITEM{std::uint8_t(b[i] >> 8), std::uint8_t(g[i] >> 8), std::uint8_t(r[i] >> 8), 0};
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto v = static_cast<std::uint8_t>(i * 255 / (n - 1));
            palette[photometric == PHOTOMETRIC_MINISWHITE ? n - 1 - i : i] = PALITEM{v, v, v, 0};
        }
    }
    tmsize_t scan = TIFFScanlineSize(tif);
    if (scan <= 0 || static_cast<std::uint64_t>(scan) > RowBytes(w, bps)) return ER_BADIMAGE;

    std::uint32_t fitWidth = 0, fitHeight = 0;
    if (FitRequested(info, w, h, fitWidth, fitHeight)) // rows in the file's order: leftmost pixel highest
        return LoadFitted(
            tif, info, w, h, fitWidth, fitHeight, RowBytes(w, bps), /*alpha=*/false, errors,
            [&](FitSink& fit, std::uint8_t* row) { return fit.AddIndexed(row, bps, palette, n); });
    int rc = AllocImage(info, w, h, bps, ORDER_TOPDOWN);
    if (rc != ER_SUCCESS) return rc;
    info->pal_count = n;
    std::memcpy(info->palette, palette, sizeof(PALITEM) * n);
    for (std::uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, Row(info, y), y, 0) < 0 || errors.failed) return ER_BADIMAGE;
    }
    if (bps < 8)
        CrossBytes(static_cast<std::uint8_t*>(info->p_bit_data), std::size_t(RowBytes(w, bps)) * h, bps);
    return ER_SUCCESS;
}

// R,G,B(,A) pixels become B,G,R(,A) in place: byte shuffles of 16 bytes at a time where the
// processor has them, one pixel at a time otherwise and for the end of the row.
template <std::size_t Step> void SwapRedBlueScalar(std::uint8_t* p, std::size_t pixels) {
    for (std::size_t x = 0; x < pixels; ++x, p += Step) {
        const std::uint8_t r = p[0];
        p[0] = p[2];
        p[2] = r;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Five 3-byte pixels (or four 4-byte ones) per shuffle. Each step stores 16 bytes, the last of
// which a 3-byte step leaves as it was, so steps of 15 bytes overlap by one byte: the next block
// is loaded before the current one is stored, so no load waits on the store before it.
template <std::size_t Step>
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(std::uint8_t* p, std::size_t pixels) {
    const __m128i order = Step == 3 ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15)
                                    : _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    constexpr std::size_t perStep = 16 / Step, bytesPerStep = perStep * Step;
    // Steps while a whole 16-byte block lies within the row's pixels: 16 bytes from the start
    // of step k end at byte k * bytesPerStep + 16.
    const std::size_t steps = pixels * Step >= 16 ? (pixels * Step - 16) / bytesPerStep + 1 : 0;
    if (steps > 0) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        for (std::size_t k = 1; k < steps; ++k) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + bytesPerStep));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(v, order));
            v = next;
            p += bytesPerStep;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(v, order));
        p += bytesPerStep;
    }
    SwapRedBlueScalar<Step>(p, pixels - steps * perStep);
}

// Where each byte of a 64-byte block comes from when red and blue trade places.
template <std::size_t Step> struct SwapTable {
    alignas(64) std::uint8_t bytes[64] = {};
    constexpr SwapTable() {
        constexpr std::size_t used = (64 / Step) * Step;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::size_t channel = i % Step;
            const bool stays = i >= used || channel == 1 || channel == 3;
            bytes[i] = static_cast<std::uint8_t>(stays ? i : i - channel + (2 - channel));
        }
    }
};

// The same with one 64-byte byte permutation: 21 three-byte pixels (or 16 four-byte ones) per
// step, the steps overlapping as above.
template <std::size_t Step>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void SwapRedBlueVbmi(std::uint8_t* p,
                                                                            std::size_t pixels) {
    constexpr std::size_t perStep = 64 / Step, bytesPerStep = perStep * Step;
    static constexpr SwapTable<Step> table;
    const __m512i order = _mm512_load_si512(table.bytes);
    const std::size_t steps = pixels * Step >= 64 ? (pixels * Step - 64) / bytesPerStep + 1 : 0;
    if (steps > 0) {
        __m512i v = _mm512_loadu_si512(p);
        for (std::size_t k = 1; k < steps; ++k) {
            const __m512i next = _mm512_loadu_si512(p + bytesPerStep);
            _mm512_storeu_si512(p, _mm512_permutexvar_epi8(order, v));
            v = next;
            p += bytesPerStep;
        }
        _mm512_storeu_si512(p, _mm512_permutexvar_epi8(order, v));
        p += bytesPerStep;
    }
    SwapRedBlueSsse3<Step>(p, pixels - steps * perStep);
}
#endif

template <std::size_t Step> void SwapRedBlue(std::uint8_t* row, std::uint32_t width) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (vbmi) return SwapRedBlueVbmi<Step>(row, width);
    if (ssse3) return SwapRedBlueSsse3<Step>(row, width);
#endif
    SwapRedBlueScalar<Step>(row, width);
}

// 8-bit RGB or RGBA stored contiguously in strips: read as stored, so unassociated alpha
// keeps its colours (libtiff's RGBA reader would premultiply them).
int LoadRgbScanlines(TIFF* tif, LPINFOSTR info, std::uint32_t w, std::uint32_t h, std::uint16_t spp,
                     TiffErrors& errors) {
    const std::uint32_t bits = spp == 4 ? 32 : 24;
    tmsize_t scan = TIFFScanlineSize(tif);
    if (scan <= 0 || static_cast<std::uint64_t>(scan) != std::uint64_t(w) * spp) return ER_BADIMAGE;
    std::uint32_t fitWidth = 0, fitHeight = 0;
    if (FitRequested(info, w, h, fitWidth, fitHeight))
        return LoadFitted(tif, info, w, h, fitWidth, fitHeight, static_cast<std::size_t>(scan),
                          /*alpha=*/spp == 4, errors, [&](FitSink& fit, std::uint8_t* row) {
                              if (spp == 3)
                                  SwapRedBlue<3>(row, w);
                              else
                                  SwapRedBlue<4>(row, w);
                              return fit.AddBgr(row, spp);
                          });
    // Each row is read in place and its red and blue swapped there; only the padding after the
    // pixels is not written by the reader.
    int rc = AllocImage(info, w, h, bits, ORDER_TOPDOWN, /*zeroed=*/false);
    if (rc != ER_SUCCESS) return rc;
    SetStandardMasks(info);
    const std::size_t used = std::size_t(scan), rowBytes = RowBytes(w, bits);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = Row(info, y);
        std::memset(row + used, 0, rowBytes - used);
        if (TIFFReadScanline(tif, row, y, 0) < 0 || errors.failed) return ER_BADIMAGE;
        if (spp == 3)
            SwapRedBlue<3>(row, w);
        else
            SwapRedBlue<4>(row, w);
    }
    return ER_SUCCESS;
}

int LoadRgba(TIFF* tif, LPINFOSTR info, std::uint32_t w, std::uint32_t h, bool alpha, TiffErrors& errors) {
    char emsg[1024];
    if (!TIFFRGBAImageOK(tif, emsg)) return ER_NSIMGFOR;
    std::vector<std::uint32_t> raster;
    try {
        raster.resize(std::size_t(w) * h);
    } catch (const std::bad_alloc&) {
        return ER_MEMORYERR;
    }
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) || errors.failed)
        return ER_BADIMAGE;
    const std::uint32_t bits = alpha ? 32 : 24;
    int rc = AllocImage(info, w, h, bits, ORDER_TOPDOWN);
    if (rc != ER_SUCCESS) return rc;
    SetStandardMasks(info);
    const std::uint32_t step = bits / 8;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = Row(info, y);
        const std::uint32_t* src = raster.data() + std::size_t(y) * w;
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t p = src[x];
            row[x * step] = static_cast<std::uint8_t>(TIFFGetB(p));
            row[x * step + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
            row[x * step + 2] = static_cast<std::uint8_t>(TIFFGetR(p));
            if (alpha) {
                // The RGBA reader hands back premultiplied colours: undo that.
                std::uint32_t a = TIFFGetA(p);
                row[x * step + 3] = static_cast<std::uint8_t>(a);
                for (std::uint32_t i = 0; i < 3 && a > 0 && a < 255; ++i) {
                    std::uint32_t v = (row[x * step + i] * 255u + a / 2) / a;
                    row[x * step + i] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
                }
            }
        }
    }
    return ER_SUCCESS;
}

int LoadTiff(const char* filename, LPINFOSTR info) {
    TiffErrors errors;
    // Only the byte-order mark is looked at here; libtiff reads the rest itself, through the
    // same descriptor.
    if (!filename || !*filename) return ER_FILERWERR;
    const int fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ER_FILERWERR;
    unsigned char probe[8];
    const ssize_t n = ::pread(fd, probe, sizeof probe, 0);
    const bool magic =
        n >= 2 && ((probe[0] == 'I' && probe[1] == 'I') || (probe[0] == 'M' && probe[1] == 'M'));
    if (!magic || n < 8) {
        ::close(fd);
        return magic ? ER_BADIMAGE : ER_NONIMAGE;
    }
    TiffCloser tif{OpenTiff(filename, "r", &errors, fd)};
    if (!tif.tif) {
        ::close(fd);
        return ER_BADIMAGE;
    }
    std::uint32_t w = 0, h = 0;
    std::uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetField(tif.tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif.tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (!TIFFGetField(tif.tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
    if (!DimensionsAcceptable(w, h) || errors.failed) return ER_BADIMAGE;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.tif, TIFFTAG_COMPRESSION, &compression);
    struct stat st {};
    const std::uint64_t fileBytes = ::fstat(TIFFFileno(tif.tif), &st) == 0 ? std::uint64_t(st.st_size) : 0;
    const std::uint64_t decoded = (std::uint64_t(w) * bps * spp + 7) / 8 * h;
    if (!DataFitsInput(fileBytes, decoded, TiffExpansion(compression, w))) return ER_BADIMAGE;

    bool indexed = spp == 1 && !TIFFIsTiled(tif.tif) && (bps == 1 || bps == 2 || bps == 4 || bps == 8) &&
                   (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                    photometric == PHOTOMETRIC_PALETTE);
    if (indexed) return LoadIndexed(tif.tif, info, w, h, bps, photometric, errors);
    bool unassociated = extraCount == 1 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
    bool plainRgb = photometric == PHOTOMETRIC_RGB && bps == 8 && !TIFFIsTiled(tif.tif) &&
                    (spp == 3 || (spp == 4 && unassociated)) && (planar == PLANARCONFIG_CONTIG);
    if (plainRgb) return LoadRgbScanlines(tif.tif, info, w, h, spp, errors);
    bool alpha =
        extraCount > 0 && extra && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    return LoadRgba(tif.tif, info, w, h, alpha, errors);
}

int SaveTiff(const char* filename, const INFOSTR* info, const SAVESTR* save) {
    if (!RecordSavable(info)) return ER_NOTSUPPORT;
    const std::uint32_t w = info->width, h = info->height, bits = info->bitcount;
    const bool jpeg = save && save->para_value[0] == 1;
    TiffErrors errors;
    TiffCloser tif{OpenTiff(filename, "w", &errors)};
    if (!tif.tif) return ER_FILERWERR;
    TIFFSetField(tif.tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif.tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);

    // What each row becomes: indices as stored (DIB bit order), or converted colour.
    enum class Kind { Indexed, Rgb, Rgba } kind;
    std::vector<std::uint16_t> mapR, mapG, mapB;
    bool compress = false;
    if (bits <= 8) {
        kind = Kind::Indexed;
        const std::uint32_t full = 1u << bits;
        TIFFSetField(tif.tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tif.tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        if (info->pal_count == full && IsGreyPalette(info)) {
            TIFFSetField(tif.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            compress = jpeg && bits == 8; // JPEG holds 8-bit grey, never palette indices
        } else {
            TIFFSetField(tif.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            mapR.assign(full, 0);
            mapG.assign(full, 0);
            mapB.assign(full, 0);
            for (std::uint32_t i = 0; i < full && i < info->pal_count; ++i) {
                mapR[i] = static_cast<std::uint16_t>(info->palette[i].red * 257);
                mapG[i] = static_cast<std::uint16_t>(info->palette[i].green * 257);
                mapB[i] = static_cast<std::uint16_t>(info->palette[i].blue * 257);
            }
            TIFFSetField(tif.tif, TIFFTAG_COLORMAP, mapR.data(), mapG.data(), mapB.data());
        }
    } else {
        kind = bits == 32 && info->a_mask ? Kind::Rgba : Kind::Rgb;
        TIFFSetField(tif.tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif.tif, TIFFTAG_SAMPLESPERPIXEL, kind == Kind::Rgba ? 4 : 3);
        TIFFSetField(tif.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        if (kind == Kind::Rgba) {
            std::uint16_t es = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tif.tif, TIFFTAG_EXTRASAMPLES, 1, &es);
        }
        compress = jpeg;
    }
    TIFFSetField(tif.tif, TIFFTAG_COMPRESSION, compress ? COMPRESSION_JPEG : COMPRESSION_NONE);
    if (compress) TIFFSetField(tif.tif, TIFFTAG_JPEGQUALITY, 75);
    // Uncompressed strips of up to 1 MiB: libtiff writes each strip with a call of its own, and
    // its default of 8 KiB makes hundreds of them for a large image. JPEG strips keep libtiff's
    // size, which also follows the codec's row groups.
    const tmsize_t scanBytes = TIFFScanlineSize(tif.tif);
    const std::uint32_t rowsPerStrip =
        compress || scanBytes <= 0
            ? TIFFDefaultStripSize(tif.tif, 0)
            : std::max<std::uint32_t>(1, static_cast<std::uint32_t>((1 << 20) / scanBytes));
    TIFFSetField(tif.tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

    // Rows of plain B,G,R or B,G,R,A pixels only need red and blue swapped.
    const bool standard = info->r_mask == 0xFF0000u && info->g_mask == 0x00FF00u && info->b_mask == 0x0000FFu;
    const bool plainRgb = kind == Kind::Rgb && bits == 24 && standard;
    const bool plainRgba = kind == Kind::Rgba && standard;
    std::vector<std::uint8_t> bgra(std::size_t(w) * 4), row(std::size_t(w) * 4 + 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        if (kind == Kind::Indexed) {
            RowToDibOrder(info, y, row.data());
        } else if (plainRgb || plainRgba) {
            std::memcpy(row.data(), Row(info, y), std::size_t(w) * (plainRgb ? 3 : 4));
            if (plainRgb)
                SwapRedBlue<3>(row.data(), w);
            else
                SwapRedBlue<4>(row.data(), w);
        } else {
            RowToBgra(info, y, bgra.data());
            const std::uint32_t step = kind == Kind::Rgba ? 4 : 3;
            for (std::uint32_t x = 0; x < w; ++x) {
                row[x * step] = bgra[4 * x + 2];
                row[x * step + 1] = bgra[4 * x + 1];
                row[x * step + 2] = bgra[4 * x];
                if (step == 4) row[x * step + 3] = bgra[4 * x + 3];
            }
        }
        if (TIFFWriteScanline(tif.tif, row.data(), y, 0) < 0) return ER_FILERWERR;
    }
    if (!TIFFWriteDirectory(tif.tif) || errors.failed) return ER_FILERWERR;
    TIFF* t = tif.tif;
    tif.tif = nullptr;
    TIFFClose(t);
    return errors.failed ? ER_FILERWERR : ER_SUCCESS;
}

} // namespace

extern "C" {

int tiff_load_image(const char* filename, LPINFOSTR info) {
    if (!info) return ER_SYSERR;
    int rc = LoadTiff(filename, info);
    if (rc != ER_SUCCESS) {
        FreeImageBuffers(info);
        return rc;
    }
    info->imgnumbers = 1;
    info->data_state = SDT_COMPLETE;
    return ER_SUCCESS;
}

int tiff_save_image(const char* filename, LPINFOSTR info, LPSAVESTR save) {
    return SaveTiff(filename, info, save);
}

} // extern "C"
