// Decoding one icon image page: a DIB with doubled height followed by its 1-bit mask, or a
// PNG-compressed page.
#include "platform/IconImage.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ByteReader.h"
#include "platform/IconPng.h"
#include "platform/PixelCodec.h"

namespace vellorin {

namespace {
constexpr std::uint32_t kBiRgb = 0, kBiBitFields = 3;

bool DecodeDibPage(std::span<const std::uint8_t> page, TIconImage& out) {
    ByteReader r(page);
    const std::uint32_t biSize = r.u32le();
    const std::int32_t biWidth = r.i32le();
    const std::int32_t biHeight = r.i32le();
    r.u16le(); // biPlanes
    int biBitCount = r.u16le();
    const std::uint32_t biCompression = r.u32le();
    r.skip(12); // biSizeImage, biXPelsPerMeter, biYPelsPerMeter
    const std::uint32_t biClrUsed = r.u32le();
    if (!r.ok() || biSize < 40 || biWidth <= 0 || biHeight <= 0) return false;
    const int width = biWidth, height = biHeight / 2;
    if (height <= 0 || width > pixel::kMaxSide || height > pixel::kMaxSide) return false;
    // 15-bit pages are laid out as 16-bit 5-5-5 words.
    if (biBitCount == 15) biBitCount = 16;
    const int bits = biBitCount;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (biCompression != kBiRgb && !(biCompression == kBiBitFields && (bits == 16 || bits == 32))) return false;

    if (!r.seek(biSize)) return false;
    std::uint32_t masks[3] = {0, 0, 0};
    if (biCompression == kBiBitFields) {
        for (auto& m : masks) m = r.u32le();
        if (!r.ok()) return false;
    }
    std::vector<std::uint32_t> colors;
    if (bits <= 8) {
        const std::uint64_t count = biClrUsed ? biClrUsed : (std::uint64_t(1) << bits);
        if (count > 256) return false;
        colors.resize(count);
        for (auto& c : colors) {
            auto q = r.bytes(4);
            if (q.size() != 4) return false;
            c = 0xFF000000u | (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
        }
    }
    const std::uint64_t colorRow = std::uint64_t(((std::uint64_t(width) * bits + 31) / 32) * 4);
    const std::uint64_t maskRow = std::uint64_t(((std::uint64_t(width) + 31) / 32) * 4);
    const std::uint64_t colorStart = r.pos();
    const std::uint64_t maskStart = colorStart + colorRow * std::uint64_t(height);
    if (!RangeFits(maskStart, maskRow * std::uint64_t(height), page.size())) return false;

    out = TIconImage{};
    out.Width = width;
    out.Height = height;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    out.Xor.resize(n);
    out.And.resize(n);
    const pixel::DirectDecoder direct(bits, biCompression == kBiBitFields, masks[0], masks[1], masks[2]);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const int stored = height - 1 - y; // rows are stored bottom-up
        const std::uint8_t* crow = page.data() + colorStart + colorRow * std::uint64_t(stored);
        const std::uint8_t* mrow = page.data() + maskStart + maskRow * std::uint64_t(stored);
        std::uint32_t* xo = out.Xor.data() + std::size_t(y) * width;
        std::uint8_t* an = out.And.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t raw = pixel::RawGet(crow, x, bits);
            std::uint32_t c;
            if (bits <= 8) {
                c = raw < colors.size() ? colors[raw] : 0xFF000000u;
            } else if (bits == 24) {
                c = 0xFF000000u | raw;
            } else {
                c = direct(raw);
            }
            if (bits == 32 && direct.alphaByte && (c >> 24)) anyAlpha = true;
            xo[x] = c;
            an[x] = std::uint8_t(pixel::RawGet(mrow, x, 1));
        }
    }
    if (bits == 32 && direct.alphaByte) {
        out.AlphaBlend = anyAlpha;
        // Without any alpha the page is drawn by its mask: its colours count as opaque.
        if (!anyAlpha)
            for (auto& c : out.Xor) c |= 0xFF000000u;
    }
    return true;
}
} // namespace

bool DecodeIconPage(std::span<const std::uint8_t> page, TIconImage& out) {
    static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (page.size() >= 8 && std::equal(page.begin(), page.begin() + 8, kPngSignature))
        return DecodePngIconPage(page, out);
    TIconImage tmp;
    if (!DecodeDibPage(page, tmp)) return false;
    out = std::move(tmp);
    return true;
}

} // namespace vellorin
