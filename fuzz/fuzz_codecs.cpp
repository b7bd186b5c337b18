// Fuzz target over the 26 image loaders of libRaZaruv. The first byte chooses the loader (its
// place in the format table, modulo 26); the rest is written to a temporary file, since the
// loaders take file names, and loaded. A record reported as loaded is read through completely
// (every row of every image, the play order) so a record that lies about its buffers shows up
// under AddressSanitizer; then it is freed. The same file then goes through the bridge into a
// bitmap, whose rows are read too, and once more fitted to an icon page's size.
// Run it with -malloc_limit_mb (for example 1024): no input may make one allocation that large.
#include <cstdint>
#include <string>

#include <unistd.h>

#include "FuzzTempFile.h"
#include "io/ISee.h"

namespace {

volatile std::uint8_t g_sink;

template <typename Image> void ReadImage(const Image& img) {
    if (!img.pp_line_addr || img.width == 0 || img.height == 0 || img.bitcount == 0 || img.bitcount > 32)
        return;
    std::uint64_t row = ((std::uint64_t(img.width) * img.bitcount + 31) / 32) * 4;
    std::uint8_t acc = 0;
    for (std::uint32_t y = 0; y < img.height; ++y) {
        const auto* line = static_cast<const std::uint8_t*>(img.pp_line_addr[y]);
        if (!line) continue;
        for (std::uint64_t i = 0; i < row; ++i)
            acc ^= line[i];
    }
    g_sink = acc;
}

void ReadRecord(const INFOSTR& info) {
    ReadImage(info);
    std::uint32_t acc = 0;
    if (info.play_order)
        for (std::uint32_t i = 0; i < info.play_number; ++i)
            acc ^= info.play_order[i];
    std::uint32_t k = 0;
    for (const SUBIMGBLOCK* b = info.psubimg; b && k + 1 < info.imgnumbers; b = b->next, ++k)
        ReadImage(*b);
    g_sink = static_cast<std::uint8_t>(acc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vellorin::TISeeBitmap table;
    if (size < 1) return 0;
    const vellorin::TISeeImageIO& format = table.Formats(data[0] % table.FormatCount());
    if (!format.LoadProc) return 0;

    const std::string path = fuzz::TempBase("fuzz_codecs") + "." + format.Ext;
    if (!fuzz::WriteInput(path, data + 1, size - 1)) return 0;

    LPINFOSTR info = isirw_alloc_INFOSTR();
    if (info && format.LoadProc(path.c_str(), info) == ER_SUCCESS) ReadRecord(*info);
    isirw_free_INFOSTR(info);

    // Whatever size the file claims goes through the bridge too: what a small file can make us
    // allocate is bounded by the codecs, and the fuzzer runs with -malloc_limit_mb to see it.
    // Once as a whole picture, once fitted to an icon page as the importers ask for it.
    for (int fit : {0, 128}) {
        vellorin::TISeeBitmap bitmap;
        bitmap.FitWithin = fit;
        bitmap.LoadFromFile(path);
        std::uint8_t acc = 0;
        const int rowBytes = bitmap.RowBytes();
        for (int y = 0; y < bitmap.Height(); ++y) {
            const std::uint8_t* line = bitmap.ScanLine(y);
            for (int i = 0; i < rowBytes; ++i)
                acc ^= line[i];
        }
        for (int k = 0; k < bitmap.SubImages.Count(); ++k)
            acc ^= std::uint8_t(bitmap.SubImages[k].Bitmap->Width());
        g_sink = acc;
    }
    ::unlink(path.c_str());
    return 0;
}
