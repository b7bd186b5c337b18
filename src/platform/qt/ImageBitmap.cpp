#include "platform/qt/ImageBitmap.h"

namespace vellorin {

TBitmap ImageToBitmap(const QImage& picture) {
    // RGB32 keeps B, G, R, X in memory: each row is copied pixel by pixel without the fourth byte.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    TBitmap bitmap(0, 0, TPixelFormat::pf24bit);
    if (rgb.isNull() || !bitmap.SetSize(rgb.width(), rgb.height())) return bitmap;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* out = bitmap.ScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, out += 3) {
            out[0] = static_cast<std::uint8_t>(qBlue(in[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
            out[2] = static_cast<std::uint8_t>(qRed(in[x]));
        }
    }
    return bitmap;
}

} // namespace vellorin
