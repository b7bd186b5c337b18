// Fuzz target: decoding an icon page and drawing it, at its size and stretched, on a raster canvas.
#include <cstddef>
#include <cstdint>
#include <span>

#include "icon/uIcon.h"
#include "platform/TBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vellorin;
    TQvIcon icon;
    if (!icon.AddPage(data, size)) return 0;
    TBitmap target(24, 24, TPixelFormat::pf24bit);
    int w = 16, h = 16, bits = 32;
    icon.DrawPage(target.Canvas(), Rect(0, 0, 24, 24), w, h, bits, false);
    w = 24, h = 24, bits = 8;
    icon.DrawPage(target.Canvas(), Rect(0, 0, 24, 24), w, h, bits, true);
    return 0;
}
