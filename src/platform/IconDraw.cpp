// Putting icons on a bitmap: the AND/XOR rule, alpha blending, and scaled drawing.
#include <algorithm>

#include "platform/IconImage.h"
#include "platform/Resample.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {
// An icon is drawable only when it has a positive size and both pixel arrays hold at least
// Width*Height entries, so the loops below index them without further checks. Negative sizes are
// clamped to zero before multiplying, so the product cannot wrap.
bool Consistent(const TIconImage& icon) {
    const std::size_t n = std::size_t(std::max(icon.Width, 0)) * std::size_t(std::max(icon.Height, 0));
    return !icon.Empty() && icon.Xor.size() >= n && icon.And.size() >= n;
}
} // namespace

std::uint32_t CompositeIconPixel(std::uint32_t dst, const TIconImage& icon, std::size_t index) {
    const std::uint32_t src = icon.Xor[index];
    if (icon.AlphaBlend) {
        // Each channel is s*a + d*(255-a), rounded by adding 127 before dividing by 255; for
        // example, s=255, d=0 and a=128 give (32640+127)/255 = 128.
        const std::uint32_t a = src >> 24;
        auto ch = [&](int shift) {
            const std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
            return ((s * a + d * (255 - a) + 127) / 255) << shift;
        };
        return (dst & 0xFF000000u) | ch(16) | ch(8) | ch(0);
    }
    // With the mask bit set, the destination colour is kept and then XORed, so colour 0 leaves the
    // screen as it was and white inverts it; with the bit clear, the result is the icon colour
    // itself.
    const std::uint32_t kept = icon.And[index] ? (dst & 0xFFFFFFu) : 0u;
    return (dst & 0xFF000000u) | (kept ^ (src & 0xFFFFFFu));
}

void TCanvas::DrawIcon(int x, int y, const TIconImage& icon) {
    if (!Consistent(icon)) return;
    // Clips the icon to the target, using long long so that x+Width cannot overflow. For example,
    // x=-3 with a 16-wide icon on a 10-wide target gives x0=0 and x1=10.
    const int x0 = std::max(x, 0), x1 = int(std::min<long long>(target_.Width(), (long long)x + icon.Width));
    const int y0 = std::max(y, 0),
              y1 = int(std::min<long long>(target_.Height(), (long long)y + icon.Height));
    if (x0 >= x1 || y0 >= y1) return;
    const TPixelFormat pf = target_.PixelFormat();
    if (pf == TPixelFormat::pf24bit || pf == TPixelFormat::pf32bit) {
        // The common targets get the same rule on their bytes directly (B, G, R[, A]).
        const int bpp = pf == TPixelFormat::pf24bit ? 3 : 4;
        for (int ty = y0; ty < y1; ++ty) {
            std::uint8_t* d = target_.ScanLine(ty) + std::size_t(x0) * bpp;
            // Offset inside the icon of the first visible pixel of this row: icon row ty-y, icon
            // column x0-x.
            const std::size_t first = std::size_t(ty - y) * icon.Width + std::size_t(x0 - x);
            const std::uint32_t* xo = icon.Xor.data() + first;
            const std::uint8_t* an = icon.And.data() + first;
            const int count = x1 - x0;
            if (icon.AlphaBlend) {
                for (int i = 0; i < count; ++i, d += bpp) {
                    const std::uint32_t s = xo[i], a = s >> 24;
                    // A fully transparent pixel leaves the destination bytes untouched. Channel c
                    // runs over B, G and R, matching both the byte order of the target and the
                    // low-to-high bytes of the Xor pixel.
                    if (a == 0) continue;
                    for (int c = 0; c < 3; ++c) {
                        const std::uint32_t sc = (s >> (8 * c)) & 0xFF;
                        d[c] = std::uint8_t((sc * a + d[c] * (255 - a) + 127) / 255);
                    }
                }
            } else {
                for (int i = 0; i < count; ++i, d += bpp) {
                    const std::uint32_t s = xo[i];
                    // Same rule as CompositeIconPixel: the byte mask keeps or clears the
                    // destination, and the uint8 cast keeps only the matching byte of s. The
                    // fourth byte of a 32-bit target is never written.
                    const std::uint8_t keep = an[i] ? 0xFF : 0x00;
                    d[0] = std::uint8_t((d[0] & keep) ^ s);
                    d[1] = std::uint8_t((d[1] & keep) ^ (s >> 8));
                    d[2] = std::uint8_t((d[2] & keep) ^ (s >> 16));
                }
            }
        }
        return;
    }
    // Other pixel formats take the slower path through the ARGB getters and setters, one pixel at
    // a time.
    for (int ty = y0; ty < y1; ++ty) {
        for (int tx = x0; tx < x1; ++tx) {
            const std::size_t i = std::size_t(ty - y) * icon.Width + std::size_t(tx - x);
            target_.SetPixelARGB(tx, ty, CompositeIconPixel(target_.GetPixelARGB(tx, ty), icon, i));
        }
    }
}

void TCanvas::StretchDrawIcon(const TRect& dest, const TIconImage& icon) {
    if (!Consistent(icon) || dest.Width() <= 0 || dest.Height() <= 0) return;
    if (dest.Width() == icon.Width && dest.Height() == icon.Height) {
        DrawIcon(dest.Left, dest.Top, icon); // natural size: the exact AND/XOR rule, inversion included
        return;
    }
    // Scaled drawing blends premultiplied pixels, so inverting pixels lose their inversion here
    // and are drawn opaque in their own colour.
    pixel::StretchBlendPremultiplied(target_, dest, IconToPremultiplied(icon), icon.Width, icon.Height);
}

std::vector<std::uint32_t> IconToPremultiplied(const TIconImage& icon) {
    // Scaling needs a plain alpha image: transparent where the mask clears the pixel; an
    // inverting pixel cannot be averaged, so it counts as opaque in its own colour.
    std::vector<std::uint32_t> argb(std::size_t(icon.Width) * icon.Height);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t c = icon.Xor[i];
        std::uint32_t v;
        if (icon.AlphaBlend)
            v = c;
        else if (icon.And[i] && (c & 0xFFFFFFu) == 0)
            v = 0;
        else
            v = 0xFF000000u | (c & 0xFFFFFFu);
        argb[i] = pixel::Premultiply(v);
    }
    return argb;
}

} // namespace vellorin
