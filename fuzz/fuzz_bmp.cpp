// Fuzz target: loading a BMP file image into the platform bitmap, saving it again and shrinking it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/TBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vellorin;
    TBitmap bitmap;
    if (!bitmap.LoadFromBmpBytes(std::span<const std::uint8_t>(data, size))) return 0;
    TBitmap again;
    again.LoadFromBmpBytes(bitmap.SaveToBmpBytes());
    TBitmap small(8, 8, TPixelFormat::pf24bit);
    small.Canvas().StretchDraw(Rect(0, 0, 8, 8), bitmap);
    return 0;
}
