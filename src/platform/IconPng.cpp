// PNG-compressed icon pages, read through libpng's simplified API (its own error recovery stays
// inside libpng, so no C++ object lives across a longjmp).
#include "platform/IconPng.h"

#include <vector>

#include <png.h>

#include "platform/PixelCodec.h"

namespace vellorin {

namespace {
// Keeps the decoded buffer of a hostile file within what a bitmap may hold.
constexpr std::uint64_t kMaxPngPixels = std::uint64_t(1) << 26;

struct PngImageGuard {
    png_image image{};
    PngImageGuard() { image.version = PNG_IMAGE_VERSION; }
    ~PngImageGuard() { png_image_free(&image); }
};
} // namespace

bool DecodePngIconPage(std::span<const std::uint8_t> page, TIconImage& out) {
    PngImageGuard g;
    if (!png_image_begin_read_from_memory(&g.image, page.data(), page.size())) return false;
    const std::uint64_t w = g.image.width, h = g.image.height;
    if (w == 0 || h == 0 || w > std::uint64_t(pixel::kMaxSide) || h > std::uint64_t(pixel::kMaxSide) ||
        w * h > kMaxPngPixels)
        return false;
    g.image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> buf(std::size_t(w * h * 4));
    if (!png_image_finish_read(&g.image, nullptr, buf.data(), png_int_32(w * 4), nullptr)) return false;

    TIconImage tmp;
    tmp.Width = int(w);
    tmp.Height = int(h);
    tmp.Xor.resize(std::size_t(w * h));
    tmp.And.assign(std::size_t(w * h), 0);
    for (std::size_t i = 0; i < tmp.Xor.size(); ++i) {
        const std::uint8_t* p = buf.data() + 4 * i;
        tmp.Xor[i] =
            (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
    tmp.AlphaBlend = true;
    out = std::move(tmp);
    return true;
}

} // namespace vellorin
