// Alias PIX: run-length coded rows of (count, blue, green, red) packets, or (count, value) for
// the 8-bit matte files; writing 24-bit images.
#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

// Bytes before the first row packet: five big-endian 16-bit fields, as read below.
constexpr std::size_t kHeader = 10;

int LoadPix(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader in(data);
    const std::uint16_t width = in.u16be(), height = in.u16be();
    in.skip(4); // offsets
    const std::uint16_t depth = in.u16be();
    if (!in.ok()) return ER_BADIMAGE;
    if (depth != 24 && depth != 8) return ER_NONIMAGE;
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;
    const std::uint32_t packet = depth == 24 ? 4 : 2;
    // Each packet covers at most 255 pixels of one row.
    const std::uint64_t packetsPerRow = (width + 254) / 255;
    // Each row needs at least packetsPerRow packets, so a file too short for them is refused
    // before StartImage allocates. Example: width 600 gives (600+254)/255 = 3 packets, 12 bytes
    // per row at 24 bits, so 100 rows need 1200 bytes after the header.
    if (std::uint64_t(height) * packetsPerRow * packet > data.size() - kHeader) return ER_BADIMAGE;
    int rc = StartImage(info, width, height, depth);
    if (rc != ER_SUCCESS) return rc;
    if (depth == 8) SetGreyPalette(info, 256);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = Row(info, y);
        std::uint32_t x = 0;
        while (x < width) {
            const std::uint8_t count = in.u8();
            auto v = in.bytes(packet - 1);
            // A zero count would leave x unchanged and loop forever.
            if (!in.ok() || count == 0 || count > width - x) return ER_BADIMAGE; // runs stay in their row
            for (std::uint32_t i = 0; i < count; ++i, ++x) {
                // Packets hold blue, green, red in that order, so v[2] is passed as red.
                if (depth == 8)
                    row[x] = v[0];
                else
                    PutRGB(row, 24, x, v[2], v[1], v[0]);
            }
        }
    }
    return ER_SUCCESS;
}

int SavePix(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    if (w > 0xFFFF || h > 0xFFFF) return ER_BADIMAGE;
    vellorin::ByteWriter out;
    // Fields in the order LoadPix reads them: width, height, two offset words (0 and h - 1) that
    // the loader skips, then depth 24.
    out.u16be(w), out.u16be(h), out.u16be(0), out.u16be(h - 1), out.u16be(24);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint32_t x = 0;
        while (x < w) {
            const Rgba c = PixelColour(info, x, y);
            std::uint32_t run = 1;
            // A run stops at 255 pixels, the most one count byte holds, or at the row's end, since
            // the loader refuses runs that cross rows.
            while (x + run < w && run < 255 && PixelColour(info, x + run, y) == c)
                ++run;
            out.u8(run), out.u8(c.b), out.u8(c.g), out.u8(c.r);
            x += run;
        }
    }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int pix_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadPix);
}

int pix_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SavePix(filename, info);
}

} // extern "C"
