// Kodak PhotoCD: the base image (768 x 512) stored as PhotoYCC with chroma at half resolution
// both ways, turned to RGB and rotated as the image pack's orientation byte says.
#include <algorithm>

#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

constexpr std::uint32_t kWidth = 768, kHeight = 512;
constexpr std::size_t kBaseOffset = 0x30000;
constexpr std::size_t kSignature = 0x800;
constexpr std::size_t kOrientation = 0xE02;
// Two rows of luma, then one row of each chroma channel at half width.
constexpr std::size_t kPairBytes = kWidth * 2 + kWidth;

std::uint8_t Clamp(double v) {
    return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

int LoadPcd(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader in(data);
    in.seek(kSignature);
    auto sig = in.bytes(7);
    if (!in.ok()) return ER_BADIMAGE;
    if (std::string(sig.begin(), sig.end()) != "PCD_IPI") return ER_NONIMAGE;
    const std::uint8_t orientation = data.size() > kOrientation ? data[kOrientation] & 3 : 0;
    ByteReader base = in.sub(kBaseOffset, kPairBytes * (kHeight / 2));
    if (!base.ok()) return ER_BADIMAGE;

    // Quarter turns one way (1) or the other (3) make the picture upright.
    const bool turned = orientation == 1 || orientation == 3;
    int rc = StartImage(info, turned ? kHeight : kWidth, turned ? kWidth : kHeight, 24);
    if (rc != ER_SUCCESS) return rc;
    for (std::uint32_t pair = 0; pair < kHeight / 2; ++pair) {
        auto y0 = base.bytes(kWidth), y1 = base.bytes(kWidth), c1 = base.bytes(kWidth / 2),
             c2 = base.bytes(kWidth / 2);
        if (!base.ok()) return ER_BADIMAGE;
        for (std::uint32_t k = 0; k < 2; ++k) {
            const std::uint32_t y = pair * 2 + k;
            const auto luma = k ? y1 : y0;
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const double l = 1.3584 * luma[x];
                const double cb = 2.2179 * (double(c1[x / 2]) - 156.0);
                const double cr = 1.8215 * (double(c2[x / 2]) - 137.0);
                const std::uint8_t r = Clamp(l + cr), g = Clamp(l - 0.194 * cb - 0.509 * cr),
                                   b = Clamp(l + cb);
                std::uint32_t ox = x, oy = y;
                if (orientation == 1)
                    ox = y, oy = kWidth - 1 - x; // a quarter turn anticlockwise
                else if (orientation == 3)
                    ox = kHeight - 1 - y, oy = x; // a quarter turn clockwise
                else if (orientation == 2)
                    ox = kWidth - 1 - x, oy = kHeight - 1 - y;
                PutRGB(Row(info, oy), 24, ox, r, g, b);
            }
        }
    }
    return ER_SUCCESS;
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int pcd_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadPcd);
}

} // extern "C"
