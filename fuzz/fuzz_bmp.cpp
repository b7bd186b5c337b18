// Fuzz target: a BMP file image loaded through the codec bridge into the platform bitmap, saved
// again as the BMP bytes libZaRedir is handed, and shrunk. What the bitmap saves must read back
// through the DIB reader with its own size and depth; anything else aborts.
#include <cstdint>
#include <cstdlib>
#include <span>

#include <unistd.h>

#include "FuzzTempFile.h"
#include "io/ISee.h"
#include "platform/DibReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vellorin;
    const std::string path = fuzz::TempBase("fuzz_bmp") + ".bmp";
    if (!fuzz::WriteInput(path, data, size)) return 0;
    TISeeBitmap bitmap;
    bitmap.LoadFromFile(path);
    ::unlink(path.c_str());
    if (bitmap.Empty()) return 0;

    const std::vector<std::uint8_t> saved = bitmap.SaveToBmpBytes();
    dib::TDibLayout layout;
    std::span<const std::uint8_t> bits;
    if (!dib::ReadBmpFile(saved, layout, bits) || layout.Width != bitmap.Width() ||
        layout.Height != bitmap.Height() || layout.BitCount != BitsOf(bitmap.PixelFormat()))
        std::abort();
    TBitmap small(8, 8, TPixelFormat::pf24bit);
    small.Canvas().StretchDraw(Rect(0, 0, 8, 8), bitmap);
    return 0;
}
