// BMP file images in memory: a bitmap written in its own format (libZaRedir takes pictures as BMP
// bytes). Reading BMP files is the codec library's job.
#include "platform/ByteWriter.h"
#include "platform/DibReader.h" // the compression codes
#include "platform/TBitmap.h"

namespace vellorin {

std::vector<std::uint8_t> TBitmap::SaveToBmpBytes() const {
    TDibDescription desc;
    const std::vector<std::uint8_t> bits = GetDIBits(desc, false);
    const bool fields = pf_ == TPixelFormat::pf16bit;
    const std::uint32_t tableBytes = std::uint32_t(desc.Colors.size() * 4 + (fields ? 12 : 0));
    const std::uint32_t offBits = 14 + 40 + tableBytes;
    ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.u32le(std::uint32_t(offBits + bits.size()));
    w.u16le(0);
    w.u16le(0);
    w.u32le(offBits);
    w.u32le(40);
    w.i32le(width_);
    w.i32le(height_);
    w.u16le(1);
    w.u16le(std::uint16_t(desc.BitCount));
    w.u32le(fields ? dib::kBiBitFields : dib::kBiRgb);
    w.u32le(std::uint32_t(bits.size()));
    w.i32le(2835); // 72 dpi
    w.i32le(2835);
    w.u32le(std::uint32_t(desc.Colors.size()));
    w.u32le(0);
    if (fields) {
        w.u32le(desc.RedMask);
        w.u32le(desc.GreenMask);
        w.u32le(desc.BlueMask);
    }
    for (const TRGBQuad& q : desc.Colors) {
        w.u8(q.rgbBlue);
        w.u8(q.rgbGreen);
        w.u8(q.rgbRed);
        w.u8(0);
    }
    w.bytes(bits);
    return std::move(w.buffer());
}

} // namespace vellorin
