// Loading and saving PNG, JPEG, TIFF, GIF and BMP files of 64 x 64 and 1024 x 1024 through the
// codec bridge, next to
// - the underlying library called directly on the same file (libpng, libjpeg, libtiff, giflib;
//   for BMP, which has no library of its own, a plain read or write of the file's bytes),
// - the codec library's own load entry without the bridge (libRaZaruv's <format>_load_image),
// - ImageMagick's `convert` doing the same conversion in a process of its own, against the
//   bridge in this process and against `vellorin-cli convert` as a process too.
//
// libjpeg, libtiff and giflib are reached through the process's global symbol table: the codec
// library has already loaded them, and the benchmark links only the core.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include "io/ISee.h"
#include "platform/Files.h"
#include "razaruv.h"

namespace fs = std::filesystem;
using namespace vellorin;

namespace {

// Writes each sample image once per run into a folder named after the process, then times loading,
// saving and converting them, with every case's first argument indexing `kExt` and the tables kept
// in its order. `Sym` finds a function already loaded into the process and aborts when it is
// missing, so a run never times a missing library. `TheSamples` builds the samples on first use;
// each benchmark calls it before its timed loop, so writing them is never timed. The sample folder
// is removed when the program's statics are destroyed.
template <typename F> F Sym(const char* name) {
    void* p = ::dlsym(RTLD_DEFAULT, name);
    if (!p) {
        std::fprintf(stderr, "bench_codecs: %s not loaded\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(p);
}
// Declares a static function pointer `name_` typed from the header's own declaration, so calls are
// checked against the header; being static, the lookup runs once, on the first pass through the
// enclosing function.
#define LIBFN(name) static const auto name##_ = Sym<decltype(&::name)>(#name)

// Format order shared by every table below and by the benchmark arguments: 0 PNG, 1 JPEG, 2 TIFF,
// 3 GIF, 4 BMP.
const char* const kExt[] = {"png", "jpg", "tif", "gif", "bmp"};
// ImageMagick output prefixes, in `kExt` order, forcing 24-bit PNG and version 3 BMP.
const char* const kImageMagickPrefix[] = {"PNG24:", "", "", "", "BMP3:"};
// Per-format options for `convert`: JPEG at quality 90, TIFF uncompressed.
const char* const kImageMagickOptions[] = {"", "-quality 90", "-compress none", "", ""};
// Must equal the length of the three tables above.
constexpr int kFormats = 5;

// The sample files, written once per run by ImageMagick from a picture of ours.
struct Samples {
    fs::path dir;
    Samples() {
        // The process id keeps concurrent runs from sharing a folder.
        dir = fs::temp_directory_path() / ("bench_codecs_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (int size : {64, 1024}) {
            fs::path ppm = dir / ("src" + std::to_string(size) + ".ppm");
            std::ofstream out(ppm, std::ios::binary);
            // Binary PPM header: RGB, one byte per channel, maximum 255.
            out << "P6\n" << size << " " << size << "\n255\n";
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    int n = (x * 7 + y * 13) % 17; // a little texture over smooth gradients
                    // Red rises with x, green with y, blue with x + y; for size 64, x = 32, y = 0:
                    // n = 224 % 17 = 20, so red 127 + 20 = 147, green 20, blue 63.
                    out.put(char((x * 255 / size + n) & 255));
                    out.put(char((y * 255 / size + n) & 255));
                    out.put(char(((x + y) * 127 / size) & 255));
                }
            // Closing flushes the stream before `convert` reads the file.
            out.close();
            for (int f = 0; f < kFormats; ++f) {
                // Paths are single-quoted for the shell; a failed conversion is only reported and
                // the run goes on.
                std::string cmd = std::string("convert '") + ppm.string() + "' " + kImageMagickOptions[f] +
                                  " '" + kImageMagickPrefix[f] + File(f, size) + "'";
                if (std::system(cmd.c_str()) != 0)
                    std::fprintf(stderr, "bench_codecs: %s failed\n", cmd.c_str());
            }
        }
    }
    // Runs at static destruction and removes the samples and every `out.*` file with them.
    ~Samples() { fs::remove_all(dir); }
    std::string File(int format, int size) const {
        // For example, format 2 and size 1024 give `sample1024.tif` in the folder.
        return (dir / ("sample" + std::to_string(size) + "." + kExt[format])).string();
    }
    // One output file per extension, overwritten by each iteration of whichever benchmark uses it.
    std::string Out(const char* ext) const { return (dir / (std::string("out.") + ext)).string(); }
};

const Samples& TheSamples() {
    // A function-local static: built on the first call, with initialisation that the language
    // makes thread-safe.
    static const Samples samples;
    return samples;
}

// ---- Decoding directly through the libraries ----

void DirectLoadPng(const std::string& file, std::vector<std::uint8_t>& pixels) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error; the benchmark aborts.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, f);
    png_read_info(png, info);
    // Expands palette and low-depth grey to 8 bits per sample and transparency to an alpha
    // channel.
    png_set_expand(png);
    // Reduces 16-bit samples to 8 so rows are byte samples.
    png_set_strip_16(png);
    // Must follow the transforms so that `png_get_rowbytes` reports the expanded row size.
    png_read_update_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    std::size_t row = png_get_rowbytes(png, info);
    // The caller reuses `pixels`, so after the first iteration this resize seldom reallocates.
    pixels.resize(row * h);
    for (png_uint_32 y = 0; y < h; ++y)
        png_read_row(png, pixels.data() + y * row, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    (void)w;
}

void DirectLoadJpeg(const std::string& file, std::vector<std::uint8_t>& pixels) {
    LIBFN(jpeg_std_error);
    LIBFN(jpeg_CreateDecompress);
    LIBFN(jpeg_stdio_src);
    LIBFN(jpeg_read_header);
    LIBFN(jpeg_start_decompress);
    LIBFN(jpeg_read_scanlines);
    LIBFN(jpeg_finish_decompress);
    LIBFN(jpeg_destroy_decompress);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error_(&err);
    // `jpeg_create_decompress` is a macro that `dlsym` cannot find, so the function behind it is
    // called with the version and structure size that the macro would pass.
    jpeg_CreateDecompress_(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    jpeg_stdio_src_(&cinfo, f);
    // `TRUE` makes a file without an image an error.
    jpeg_read_header_(&cinfo, TRUE);
    jpeg_start_decompress_(&cinfo);
    // Bytes per output row: width times components, for example 1024 × 3 = 3072.
    std::size_t row = std::size_t(cinfo.output_width) * cinfo.output_components;
    pixels.resize(row * cinfo.output_height);
    // Reads one scanline at a time, placing each at the offset given by the library's own row
    // counter.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW line = pixels.data() + cinfo.output_scanline * row;
        jpeg_read_scanlines_(&cinfo, &line, 1);
    }
    jpeg_finish_decompress_(&cinfo);
    jpeg_destroy_decompress_(&cinfo);
    std::fclose(f);
}

void DirectLoadTiff(const std::string& file, std::vector<std::uint8_t>& pixels) {
    LIBFN(TIFFOpen);
    LIBFN(TIFFGetField);
    LIBFN(TIFFScanlineSize);
    LIBFN(TIFFReadScanline);
    LIBFN(TIFFClose);
    TIFF* tif = TIFFOpen_(file.c_str(), "r");
    std::uint32_t h = 0;
    // Only the height is read; the row width comes from `TIFFScanlineSize`.
    TIFFGetField_(tif, TIFFTAG_IMAGELENGTH, &h);
    std::size_t row = std::size_t(TIFFScanlineSize_(tif));
    pixels.resize(row * h);
    for (std::uint32_t y = 0; y < h; ++y)
        TIFFReadScanline_(tif, pixels.data() + y * row, y, 0);
    TIFFClose_(tif);
}

void DirectLoadGif(const std::string& file, std::vector<std::uint8_t>& pixels) {
    LIBFN(DGifOpenFileName);
    LIBFN(DGifSlurp);
    LIBFN(DGifCloseFile);
    int error = 0;
    GifFileType* gif = DGifOpenFileName_(file.c_str(), &error);
    // Reads every frame into memory.
    DGifSlurp_(gif);
    const SavedImage& first = gif->SavedImages[0];
    // Copies the first frame's palette indices, one byte per pixel, without converting them to
    // RGB.
    pixels.assign(first.RasterBits, first.RasterBits + first.ImageDesc.Width * first.ImageDesc.Height);
    DGifCloseFile_(gif, &error);
}

void DirectLoadBmp(const std::string& file, std::vector<std::uint8_t>& pixels) {
    // BMP has no decoding library, so this measures only reading the file's bytes.
    ReadFileBytes(file, pixels);
}

// In `kExt` order, indexed by the format argument.
void (*const kDirectLoad[])(const std::string&, std::vector<std::uint8_t>&) = {
    DirectLoadPng, DirectLoadJpeg, DirectLoadTiff, DirectLoadGif, DirectLoadBmp};

// ---- Encoding directly through the libraries (24-bit RGB rows) ----

void DirectSavePng(const std::string& file, const std::vector<std::uint8_t>& rgb, int w, int h) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, f);
    // Eight bits per channel, RGB without alpha, not interlaced.
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, rgb.data() + std::size_t(y) * std::size_t(w) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void DirectSaveJpeg(const std::string& file, const std::vector<std::uint8_t>& rgb, int w, int h) {
    LIBFN(jpeg_std_error);
    LIBFN(jpeg_CreateCompress);
    LIBFN(jpeg_stdio_dest);
    LIBFN(jpeg_set_defaults);
    LIBFN(jpeg_set_quality);
    LIBFN(jpeg_start_compress);
    LIBFN(jpeg_write_scanlines);
    LIBFN(jpeg_finish_compress);
    LIBFN(jpeg_destroy_compress);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error_(&err);
    // As on loading, the function behind the `jpeg_create_compress` macro.
    jpeg_CreateCompress_(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    jpeg_stdio_dest_(&cinfo, f);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    // Components and colour space must be set before `jpeg_set_defaults`, which chooses its
    // settings from `in_color_space`.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults_(&cinfo);
    jpeg_set_quality_(&cinfo, 75, TRUE); // the bridge's default quality
    jpeg_start_compress_(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const, hence the cast.
        JSAMPROW line =
            const_cast<JSAMPROW>(rgb.data() + std::size_t(cinfo.next_scanline) * std::size_t(w) * 3);
        jpeg_write_scanlines_(&cinfo, &line, 1);
    }
    jpeg_finish_compress_(&cinfo);
    jpeg_destroy_compress_(&cinfo);
    std::fclose(f);
}

void DirectSaveTiff(const std::string& file, const std::vector<std::uint8_t>& rgb, int w, int h) {
    LIBFN(TIFFOpen);
    LIBFN(TIFFSetField);
    LIBFN(TIFFWriteScanline);
    LIBFN(TIFFClose);
    TIFF* tif = TIFFOpen_(file.c_str(), "w");
    TIFFSetField_(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
    TIFFSetField_(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
    TIFFSetField_(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField_(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField_(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField_(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField_(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // One strip holding every row.
    TIFFSetField_(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(h));
    for (int y = 0; y < h; ++y)
        TIFFWriteScanline_(tif, const_cast<std::uint8_t*>(rgb.data() + std::size_t(y) * std::size_t(w) * 3),
                           std::uint32_t(y), 0);
    TIFFClose_(tif);
}

// `bytes` is already a whole BMP file (see `BM_LibrarySave`), so width and height are ignored.
void DirectSaveBmp(const std::string& file, const std::vector<std::uint8_t>& bytes, int, int) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// ---- Benchmarks: arguments are the format (index into kExt) and the side in pixels ----

void SetLabel(benchmark::State& state) {
    // For example "tif 1024".
    state.SetLabel(std::string(kExt[state.range(0)]) + " " + std::to_string(state.range(1)));
}

// A new bitmap each iteration, so its construction and destruction are timed with the load.
void BM_BridgeLoad(benchmark::State& state) {
    std::string file = TheSamples().File(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        TISeeBitmap b;
        b.LoadFromFile(file);
        if (b.Empty()) state.SkipWithError(b.LastError.c_str());
        // Touching the first row keeps the load from being optimised away.
        benchmark::DoNotOptimize(b.ScanLine(0));
    }
    SetLabel(state);
}

// The codec library's load entry, as a program using it without the bridge would call it.
void BM_CodecEntryLoad(benchmark::State& state) {
    std::string file = TheSamples().File(int(state.range(0)), int(state.range(1)));
    // In `kExt` order, indexed by the format argument.
    int (*const load[])(const char*, LPINFOSTR) = {png_load_image, jpeg_load_image, tiff_load_image,
                                                   gif_load_image, bmp_load_image};
    for (auto _ : state) {
        // Allocating and freeing the info structure is timed, as a caller without the bridge would
        // pay for it.
        LPINFOSTR info = isirw_alloc_INFOSTR();
        if (load[state.range(0)](file.c_str(), info) != ER_SUCCESS) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(info->p_bit_data);
        isirw_free_INFOSTR(info);
    }
    SetLabel(state);
}

void BM_LibraryLoad(benchmark::State& state) {
    std::string file = TheSamples().File(int(state.range(0)), int(state.range(1)));
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        // `pixels` lives outside the loop, so its buffer is reused.
        kDirectLoad[state.range(0)](file, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    SetLabel(state);
}

// Saving: GIF has no save entry, so formats 0 (PNG), 1 (JPEG), 2 (TIFF) and 4 (BMP).
void BM_BridgeSave(benchmark::State& state) {
    int format = int(state.range(0));
    TISeeBitmap b;
    b.LoadFromFile(TheSamples().File(format, int(state.range(1))));
    // Loaded and converted once, untimed; every format then saves from the same 24-bit bitmap.
    b.SetPixelFormat(TPixelFormat::pf24bit);
    std::string out = TheSamples().Out(kExt[format]);
    for (auto _ : state)
        if (!b.SaveAs(kExt[format], out)) state.SkipWithError(b.LastError.c_str());
    SetLabel(state);
}

void BM_LibrarySave(benchmark::State& state) {
    int format = int(state.range(0)), size = int(state.range(1));
    std::string out = TheSamples().Out(kExt[format]);
    std::vector<std::uint8_t> data;
    // BMP takes the sample file's raw bytes, matching `DirectSaveBmp`.
    if (format == 4) {
        ReadFileBytes(TheSamples().File(format, size), data);
    } else {
        TISeeBitmap b;
        // The other encoders all get RGB rows taken from the BMP sample of the same side, so they
        // compress the same pixels.
        b.LoadFromFile(TheSamples().File(4, size));
        data.resize(std::size_t(size) * std::size_t(size) * 3);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                TColor c = b.GetPixel(x, y);
                std::uint8_t* p = &data[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 3];
                // Unpacks each `TColor` into R, G, B order, matching the RGB rows the encoders
                // expect.
                p[0] = GetRValue(c), p[1] = GetGValue(c), p[2] = GetBValue(c);
            }
    }
    // The GIF slot is never called, because this benchmark is registered only for formats 0, 1, 2
    // and 4.
    void (*const save[])(const std::string&, const std::vector<std::uint8_t>&, int,
                         int) = {DirectSavePng, DirectSaveJpeg, DirectSaveTiff, nullptr, DirectSaveBmp};
    for (auto _ : state)
        save[format](out, data, size, size);
    SetLabel(state);
}

// One whole conversion to a 24-bit BMP: through the bridge in this process, and by ImageMagick.
void BM_BridgeConvertToBmp(benchmark::State& state) {
    std::string file = TheSamples().File(int(state.range(0)), int(state.range(1)));
    std::string out = TheSamples().Out("conv.bmp");
    // Load, conversion to 24 bits and save are all timed together.
    for (auto _ : state) {
        TISeeBitmap b;
        b.LoadFromFile(file);
        b.SetPixelFormat(TPixelFormat::pf24bit);
        if (!b.SaveAs("BMP", out)) state.SkipWithError(b.LastError.c_str());
    }
    SetLabel(state);
}

#ifdef VELLORIN_CLI_PATH
void BM_CliConvertToBmp(benchmark::State& state) {
    std::string file = TheSamples().File(int(state.range(0)), int(state.range(1)));
    // Timing includes starting the process, as for ImageMagick below.
    std::string cmd = std::string("'") + VELLORIN_CLI_PATH + "' convert '" + file + "' '" +
                      TheSamples().Out("cli.bmp") + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("vellorin-cli convert failed");
    SetLabel(state);
}
#endif

void BM_ImageMagickConvertToBmp(benchmark::State& state) {
    std::string file = TheSamples().File(int(state.range(0)), int(state.range(1)));
    // `BMP3:` makes ImageMagick write the same kind of BMP the bridge writes.
    std::string cmd = "convert '" + file + "' 'BMP3:" + TheSamples().Out("im.bmp") + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("convert failed");
    SetLabel(state);
}

const std::vector<std::int64_t> kSizes = {64, 1024};

// Five formats by two sides: ten cases.
BENCHMARK(BM_BridgeLoad)->ArgsProduct({{0, 1, 2, 3, 4}, kSizes})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodecEntryLoad)->ArgsProduct({{0, 1, 2, 3, 4}, kSizes})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryLoad)->ArgsProduct({{0, 1, 2, 3, 4}, kSizes})->Unit(benchmark::kMicrosecond);
// GIF (3) is left out since it cannot be saved.
BENCHMARK(BM_BridgeSave)->ArgsProduct({{0, 1, 2, 4}, kSizes})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibrarySave)->ArgsProduct({{0, 1, 2, 4}, kSizes})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeConvertToBmp)->ArgsProduct({{0, 1, 2, 3, 4}, kSizes})->Unit(benchmark::kMillisecond);
#ifdef VELLORIN_CLI_PATH
// A fixed 20 iterations, because each one starts a process.
BENCHMARK(BM_CliConvertToBmp)
    ->ArgsProduct({{0, 1, 2, 3, 4}, kSizes})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_ImageMagickConvertToBmp)
    ->ArgsProduct({{0, 1, 2, 3, 4}, kSizes})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
