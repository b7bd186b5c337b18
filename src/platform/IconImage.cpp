// Decoding one icon image page: a DIB with doubled height followed by its 1-bit mask, or a
// PNG-compressed page.
#include "platform/IconImage.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/DibReader.h"
#include "platform/IconPng.h"
#include "platform/PixelCodec.h"

namespace vellorin {

namespace {

template <int Bits>
void IndexedRow(const std::uint8_t* row, std::uint32_t* out, int width,
                const std::array<std::uint32_t, 256>& colors) {
    constexpr int perByte = 8 / Bits;
    constexpr unsigned valueMask = (1u << Bits) - 1;
    for (int x = 0; x < width; ++x) {
        const int shift = (perByte - 1 - x % perByte) * Bits;
        out[x] = colors[(row[x / perByte] >> shift) & valueMask];
    }
}

bool DecodeDibPage(std::span<const std::uint8_t> page, TIconImage& out) {
    // The shared DIB reader checks the header, the masks, the colour table and that the colour
    // rows and the mask lie inside the page.
    dib::TDibLayout layout;
    if (!dib::ReadDibLayout(page, 0, true, layout) || layout.Rle()) return false;
    const int width = layout.Width, height = layout.Height, bits = layout.BitCount;
    const std::uint32_t masks[3] = {layout.RedMask, layout.GreenMask, layout.BlueMask};
    // Entries past the table read as black, so indexes need no check per pixel.
    std::array<std::uint32_t, 256> colors;
    colors.fill(0xFF000000u);
    for (std::size_t i = 0; i < layout.ColorCount; ++i)
        colors[i] = pixel::ArgbOf(layout.Colors[i]);
    const std::uint64_t maskRow = dib::RowBytesOf(std::uint64_t(width), 1);

    // Everything is checked: from here on the decode cannot fail, so `out` is filled in place
    // (reusing its buffers when it is decoded into again).
    out.Width = width;
    out.Height = height;
    out.AlphaBlend = false;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    out.Xor.resize(n);
    out.And.resize(n);
    const pixel::DirectDecoder direct(bits, layout.BitFields, masks[0], masks[1], masks[2]);
    const bool plain32 = bits == 32 && !layout.BitFields;
    // 16-bit channels are at most 16 bits wide: widen each possible value once per page.
    std::array<std::vector<std::uint8_t>, 3> lut16;
    if (bits == 16) {
        const pixel::MaskField* fields[3] = {&direct.r, &direct.g, &direct.b};
        for (int c = 0; c < 3; ++c) {
            lut16[c].resize(std::size_t(1) << std::min(fields[c]->width, 16));
            for (std::size_t v = 0; v < lut16[c].size(); ++v)
                lut16[c][v] = pixel::Widen(std::uint32_t(v), fields[c]->width);
        }
    }
    std::uint32_t alphaSeen = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* crow = dib::Row(page, layout, y);
        // The mask rows run bottom up.
        const std::uint8_t* mrow = page.data() + layout.MaskOffset + maskRow * std::uint64_t(height - 1 - y);
        std::uint32_t* xo = out.Xor.data() + std::size_t(y) * width;
        std::uint8_t* an = out.And.data() + std::size_t(y) * width;
        switch (bits) {
        case 1:
            IndexedRow<1>(crow, xo, width, colors);
            break;
        case 2:
            IndexedRow<2>(crow, xo, width, colors);
            break;
        case 4:
            IndexedRow<4>(crow, xo, width, colors);
            break;
        case 8:
            IndexedRow<8>(crow, xo, width, colors);
            break;
        case 24:
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = crow + 3 * x;
                xo[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
            }
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = std::uint32_t(crow[2 * x]) | (std::uint32_t(crow[2 * x + 1]) << 8);
                xo[x] = 0xFF000000u | (std::uint32_t(lut16[0][(v & direct.r.mask) >> direct.r.shift]) << 16) |
                        (std::uint32_t(lut16[1][(v & direct.g.mask) >> direct.g.shift]) << 8) |
                        lut16[2][(v & direct.b.mask) >> direct.b.shift];
            }
            break;
        default:
            if (plain32) {
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = crow + 4 * x;
                    xo[x] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                            (std::uint32_t(p[1]) << 8) | p[0];
                    alphaSeen |= p[3];
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    xo[x] = direct(pixel::RawGet(crow, x, bits));
                    if (direct.alphaByte) alphaSeen |= xo[x] >> 24;
                }
            }
            break;
        }
        for (int x = 0; x < width; ++x)
            an[x] = std::uint8_t((mrow[x >> 3] >> (7 - (x & 7))) & 1);
    }
    if (bits == 32 && direct.alphaByte) {
        out.AlphaBlend = alphaSeen != 0;
        // Without any alpha the page is drawn by its mask: its colours count as opaque.
        if (!out.AlphaBlend)
            for (auto& c : out.Xor)
                c |= 0xFF000000u;
    }
    return true;
}
} // namespace

bool DecodeIconPage(std::span<const std::uint8_t> page, TIconImage& out) {
    static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (page.size() >= 8 && std::equal(page.begin(), page.begin() + 8, kPngSignature))
        return DecodePngIconPage(page, out);
    return DecodeDibPage(page, out);
}

} // namespace vellorin
