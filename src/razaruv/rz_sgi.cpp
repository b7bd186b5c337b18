// SGI image files (.sgi, .rgb, .rgba, .bw): reading one to four channels at 8 or 16 bits,
// verbatim or run-length coded; writing 24-bit RGB verbatim. The BW entry reads the same files
// (black-and-white images are one-channel SGI files).
#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

// The loader refuses files shorter than this header, and verbatim pixel data or the run-length
// offset tables begin right after it.
constexpr std::size_t kHeader = 512;
constexpr std::uint16_t kMagic = 474;

// Decodes one run-length row of `bpc`-byte samples into 8-bit values (high byte kept).
bool DecodeRow(ByteReader in, std::uint8_t* out, std::uint32_t width, std::uint32_t bpc) {
    std::uint32_t x = 0;
    for (;;) {
        // Each code is one sample wide (two big-endian bytes when bpc is 2): the low seven bits
        // are a count, and bit 7 selects literal samples over a repeated one.
        std::uint32_t code = bpc == 2 ? in.u16be() : in.u8();
        if (!in.ok()) return false;
        std::uint32_t count = code & 0x7F;
        // A zero count ends the row, which is accepted only if it filled the width exactly.
        if (count == 0) return x == width;
        // x never exceeds width, so this subtraction cannot wrap, and an overlong run is refused
        // instead of writing past the row.
        if (count > width - x) return false;
        // For example, with 8-bit samples, 0x83 a b c stores a, b, c, while 0x05 v stores five
        // copies of v.
        if (code & 0x80) {
            for (std::uint32_t i = 0; i < count; ++i)
                out[x++] = bpc == 2 ? std::uint8_t(in.u16be() >> 8) : in.u8();
        } else {
            std::uint8_t v = bpc == 2 ? std::uint8_t(in.u16be() >> 8) : in.u8();
            for (std::uint32_t i = 0; i < count; ++i)
                out[x++] = v;
        }
        // A short block is noticed only after its samples are stored; the row is then refused.
        if (!in.ok()) return false;
    }
}

int LoadSgi(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader h(data);
    // Under two bytes the file is bad; otherwise a wrong magic means some other format.
    if (h.u16be() != kMagic) return data.size() < 2 ? ER_BADIMAGE : ER_NONIMAGE;
    const std::uint8_t storage = h.u8(), bpc = h.u8();
    const std::uint16_t dimension = h.u16be(), xsize = h.u16be();
    std::uint16_t ysize = h.u16be(), zsize = h.u16be();
    // Skips three 32-bit fields, then the 80-byte image name.
    h.skip(12);
    h.skip(80);
    const std::uint32_t colormap = h.u32be();
    // The header must be complete, and data.size() >= kHeader keeps the subtractions below from
    // wrapping.
    if (!h.ok() || data.size() < kHeader) return ER_BADIMAGE;
    if (storage > 1 || (bpc != 1 && bpc != 2) || dimension < 1 || dimension > 3 || colormap != 0)
        return ER_BADIMAGE;
    // Fewer dimensions imply one row and one channel.
    if (dimension == 1) ysize = 1;
    if (dimension < 3) zsize = 1;
    if (zsize < 1 || zsize > 4) return ER_BADIMAGE;
    if (!DimensionsAcceptable(xsize, ysize)) return ER_BADIMAGE;
    const std::uint64_t rows = std::uint64_t(ysize) * zsize;
    // Verbatim rows are xsize * bpc bytes each: for example, 100 x 50 with three 8-bit channels
    // needs 15000 bytes after the header.
    if (storage == 0 && rows * xsize * bpc > data.size() - kHeader) return ER_BADIMAGE;
    // Run-length files carry a 4-byte start and a 4-byte length for every row of every channel.
    if (storage == 1 && rows * 8 > data.size() - kHeader) return ER_BADIMAGE;
    // A run of two bytes repeats a value at most 127 times: at most 64 values a byte.
    if (storage == 1 && !PixelsFitInput(data.size(), xsize, rows, 64)) return ER_BADIMAGE;

    // Two channels (grey and alpha) and four channels both become 32 bits.
    const std::uint32_t bits = zsize == 1 ? 8 : zsize == 3 ? 24 : 32;
    int rc = StartImage(info, xsize, ysize, bits);
    if (rc != ER_SUCCESS) return rc;
    if (bits == 8) SetGreyPalette(info, 256);

    std::vector<std::uint8_t> line(xsize);
    ByteReader tables(data);
    tables.seek(kHeader);
    // All starts come first, then all lengths, each indexed as z * ysize + fy.
    std::vector<std::uint32_t> starts(rows), lengths(rows);
    if (storage == 1) {
        for (auto& s : starts)
            s = tables.u32be();
        for (auto& l : lengths)
            l = tables.u32be();
        if (!tables.ok()) return ER_BADIMAGE;
    }
    // Channels are stored as whole planes, one after another: with ysize 50, channel 1 row 3 has
    // index 53.
    for (std::uint32_t z = 0; z < zsize; ++z) {
        for (std::uint32_t fy = 0; fy < ysize; ++fy) {
            const std::uint64_t index = std::uint64_t(z) * ysize + fy;
            if (storage == 1) {
                // Each row's block is bounded by its recorded length, so a bad length fails here
                // rather than reading into another row.
                ByteReader row = h.sub(starts[index], lengths[index]);
                if (!row.ok() || !DecodeRow(row, line.data(), xsize, bpc)) return ER_BADIMAGE;
            } else {
                // Verbatim rows are contiguous, so a row's place follows from its index alone.
                ByteReader row = h.sub(kHeader + index * xsize * bpc, std::uint64_t(xsize) * bpc);
                for (std::uint32_t x = 0; x < xsize; ++x)
                    line[x] = bpc == 2 ? std::uint8_t(row.u16be() >> 8) : row.u8();
                if (!row.ok()) return ER_BADIMAGE;
            }
            // Rows are stored bottom first.
            std::uint8_t* out = Row(info, ysize - 1 - fy);
            if (bits == 8) {
                std::copy(line.begin(), line.end(), out);
                continue;
            }
            // Channels are red, green, blue, alpha; two channels are grey and alpha.
            const std::uint32_t pixelBytes = bits / 8;
            for (std::uint32_t x = 0; x < xsize; ++x) {
                std::uint8_t* p = out + std::size_t(x) * pixelBytes;
                if (zsize == 2) {
                    if (z == 0)
                        p[0] = p[1] = p[2] = line[x];
                    else
                        p[3] = line[x];
                } else {
                    // Channel 0 (red) goes to byte 2 and channel 2 (blue) to byte 0; the image
                    // stores blue first.
                    p[z == 3 ? 3 : 2 - z] = line[x];
                }
            }
            if (zsize == 2 && z == 0)
                for (std::uint32_t x = 0; x < xsize; ++x)
                    out[x * 4 + 3] = 255;
        }
    }
    return ER_SUCCESS;
}

int SaveSgi(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    // Both dimensions must fit the header's 16-bit fields.
    if (w > 0xFFFF || h > 0xFFFF) return ER_BADIMAGE;
    vellorin::ByteWriter out;
    // Storage 0 (verbatim), one byte per channel, three dimensions.
    out.u16be(kMagic), out.u8(0), out.u8(1), out.u16be(3);
    out.u16be(w), out.u16be(h), out.u16be(3);
    out.u32be(0), out.u32be(255), out.u32be(0);
    out.zeros(80); // image name
    out.u32be(0);  // normal colour interpretation
    out.zeros(kHeader - out.size());
    // Writes the red plane, then green, then blue, each bottom row first, as the loader reads
    // them; the file is 512 + 3 * w * h bytes.
    for (std::uint32_t z = 0; z < 3; ++z)
        for (std::uint32_t fy = 0; fy < h; ++fy) {
            std::uint32_t y = h - 1 - fy;
            for (std::uint32_t x = 0; x < w; ++x) {
                Rgba c = PixelColour(info, x, y);
                out.u8(z == 0 ? c.r : z == 1 ? c.g : c.b);
            }
        }
    return WriteFile(filename, out.buffer());
}

int LoadEntry(const char* filename, LPINFOSTR info) {
    return LoadSingleImageFile(filename, info, LoadSgi);
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int sgi_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::c2::LoadEntry(filename, info);
}

// Black-and-white files are one-channel SGI files, so they load as 8-bit grey through the same
// loader.
int bw_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::c2::LoadEntry(filename, info);
}

int sgi_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SaveSgi(filename, info);
}

} // extern "C"
