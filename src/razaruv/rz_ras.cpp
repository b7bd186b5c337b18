// Sun raster files: reading 1, 8 (with or without a colour map), 24 and 32 bits, in the old,
// standard, byte-encoded and RGB types; writing 24-bit standard files.
#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

constexpr std::uint32_t kMagic = 0x59A66A95;
enum : std::uint32_t { kOld = 0, kStandard = 1, kByteEncoded = 2, kRgb = 3 };

// Expands the byte-encoded form: 0x80 n v is n+1 copies of v, 0x80 0 a single 0x80.
bool Unrle(ByteReader& in, std::vector<std::uint8_t>& out, std::size_t size) {
    out.clear();
    out.reserve(size);
    while (out.size() < size) {
        std::uint8_t b = in.u8();
        if (!in.ok()) return false;
        if (b != 0x80) {
            out.push_back(b);
            continue;
        }
        std::uint8_t n = in.u8();
        if (n == 0) {
            out.push_back(0x80);
            continue;
        }
        std::uint8_t v = in.u8();
        if (!in.ok()) return false;
        // Encoders may overshoot the raster with the last run; the surplus is dropped.
        std::size_t count = std::min<std::size_t>(std::size_t(n) + 1, size - out.size());
        out.insert(out.end(), count, v);
    }
    return true;
}

int LoadRas(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader h(data);
    if (h.u32be() != kMagic) return data.size() < 4 ? ER_BADIMAGE : ER_NONIMAGE;
    const std::uint32_t width = h.u32be(), height = h.u32be(), depth = h.u32be();
    h.skip(4); // length, unreliable in old files
    const std::uint32_t type = h.u32be(), mapType = h.u32be(), mapLength = h.u32be();
    if (!h.ok()) return ER_BADIMAGE;
    if (type > kRgb || (depth != 1 && depth != 8 && depth != 24 && depth != 32)) return ER_BADIMAGE;
    if (mapType > 1 || (mapType == 1 && (mapLength % 3 != 0 || mapLength > 768)) ||
        (mapType == 0 && mapLength))
        return ER_BADIMAGE;
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;
    auto map = h.bytes(mapLength);
    if (!h.ok()) return ER_BADIMAGE;

    const std::uint32_t lineBytes = ((width * depth + 15) / 16) * 2; // rows are 16-bit aligned
    const std::uint64_t rasterSize = std::uint64_t(lineBytes) * height;
    // Three coded bytes give at most 256 bytes.
    if (type == kByteEncoded ? rasterSize > (h.remaining() / 3 + 1) * 256 : rasterSize > h.remaining())
        return ER_BADIMAGE;
    std::vector<std::uint8_t> expanded;
    std::span<const std::uint8_t> raster;
    if (type == kByteEncoded) {
        if (!Unrle(h, expanded, rasterSize)) return ER_BADIMAGE;
        raster = expanded;
    } else {
        raster = h.bytes(rasterSize);
    }

    const std::uint32_t bits = depth == 1 ? 1 : depth == 8 ? 8 : depth;
    int rc = StartImage(info, width, height, bits);
    if (rc != ER_SUCCESS) return rc;
    if (depth == 1) {
        // A set bit is black, unless a two-entry map says otherwise.
        info->pal_count = 2;
        info->palette[0] = PALITEM{255, 255, 255, 0};
        info->palette[1] = PALITEM{0, 0, 0, 0};
    } else if (depth == 8 && mapLength == 0) {
        SetGreyPalette(info, 256);
    }
    if (depth <= 8 && mapLength) {
        const std::uint32_t n = mapLength / 3;
        info->pal_count = depth == 1 ? 2 : 256;
        for (std::uint32_t i = 0; i < n && i < info->pal_count; ++i)
            info->palette[i] = PALITEM{map[2 * n + i], map[n + i], map[i], 0};
    }

    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = raster.data() + std::size_t(y) * lineBytes;
        std::uint8_t* row = Row(info, y);
        for (std::uint32_t x = 0; x < width; ++x) {
            if (depth == 1) {
                SetBit(row, x, (src[x >> 3] >> (7 - (x & 7))) & 1);
            } else if (depth == 8) {
                row[x] = src[x];
            } else {
                // 32-bit pixels lead with a pad byte; the RGB type stores red first.
                const std::uint8_t* p = src + std::size_t(x) * (depth / 8) + (depth == 32 ? 1 : 0);
                if (type == kRgb)
                    PutRGB(row, bits, x, p[0], p[1], p[2], 255);
                else
                    PutRGB(row, bits, x, p[2], p[1], p[0], 255);
            }
        }
    }
    return ER_SUCCESS;
}

int SaveRas(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    const std::uint32_t lineBytes = ((w * 24 + 15) / 16) * 2;
    vellorin::ByteWriter out;
    out.u32be(kMagic), out.u32be(w), out.u32be(h), out.u32be(24);
    out.u32be(lineBytes * h), out.u32be(kStandard), out.u32be(0), out.u32be(0);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            Rgba c = PixelColour(info, x, y);
            out.u8(c.b), out.u8(c.g), out.u8(c.r);
        }
        out.zeros(lineBytes - w * 3);
    }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int ras_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadRas);
}

int ras_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SaveRas(filename, info);
}

} // extern "C"
