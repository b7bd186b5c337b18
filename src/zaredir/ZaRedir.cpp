// libZaRedir: bitmap to icon image page. A4 unpacks a BMP file image into a packed 24-bit DIB;
// A1 scales a packed DIB by area averaging and lays it out as a page (doubled height, opaque mask).
#include "ZaRedir.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr int kMaxSide = 32768;

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

bool Fail(char* message, const char* text) {
    if (message) std::snprintf(message, 256, "%s", text);
    return false;
}

std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bits) { return ((width * bits + 31) / 32) * 4; }

// Hands out `bytes` through the two-call protocol.
bool Deliver(const std::vector<std::uint8_t>& bytes, std::uint32_t* size, std::uint8_t* output) {
    *size = static_cast<std::uint32_t>(bytes.size());
    if (output) std::memcpy(output, bytes.data(), bytes.size());
    return true;
}

// Reads the pixels of a packed 24- or 32-bit DIB as top-down RGB triples.
bool ReadDibPixels(const std::uint8_t* dib, int& width, int& height, std::vector<float>& rgb, char* message) {
    std::uint32_t headerSize = Get32(dib);
    std::int32_t w = static_cast<std::int32_t>(Get32(dib + 4));
    std::int32_t h = static_cast<std::int32_t>(Get32(dib + 8));
    std::uint16_t bits = Get16(dib + 14);
    std::uint32_t compression = Get32(dib + 16);
    std::uint32_t clrUsed = Get32(dib + 32);
    if (headerSize < kInfoHeaderSize) return Fail(message, "The bitmap header is damaged.");
    if (w <= 0 || h == 0 || w > kMaxSide || h > kMaxSide || h < -kMaxSide)
        return Fail(message, "The bitmap size is not supported.");
    if ((bits != 24 && bits != 32) || (compression != 0 && compression != 3))
        return Fail(message, "Only 24-bit and 32-bit bitmaps can be converted.");
    bool topDown = h < 0;
    width = w;
    height = topDown ? -h : h;
    std::uint32_t tableBytes = clrUsed * 4 + (compression == 3 ? 12 : 0);
    const std::uint8_t* bitsStart = dib + headerSize + tableBytes;
    std::uint32_t stride = RowBytes(static_cast<std::uint32_t>(width), bits);
    rgb.assign(std::size_t(width) * height * 3, 0.0f);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bitsStart + std::size_t(topDown ? y : height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* px = row + std::size_t(x) * (bits / 8);
            float* out = &rgb[(std::size_t(y) * width + x) * 3];
            out[0] = px[2];
            out[1] = px[1];
            out[2] = px[0];
        }
    }
    return true;
}

// Box-filter weights for one axis: each destination cell covers [d*s/n, (d+1)*s/n) of the source.
struct Tap {
    int index;
    float weight;
};
std::vector<std::vector<Tap>> AxisTaps(int src, int dst) {
    std::vector<std::vector<Tap>> taps(dst);
    double scale = double(src) / dst;
    for (int d = 0; d < dst; ++d) {
        double a = d * scale, b = (d + 1) * scale;
        if (scale < 1.0) { // enlarging: the cell lies inside one source pixel (or straddles two)
            a = (d + 0.5) * scale - 0.5;
            int i = std::clamp(int(a + 0.5), 0, src - 1);
            taps[d].push_back({i, 1.0f});
            continue;
        }
        for (int i = int(a); i < src && i < b; ++i) {
            double lo = std::max(a, double(i)), hi = std::min(b, double(i + 1));
            if (hi > lo) taps[d].push_back({i, float((hi - lo) / scale)});
        }
    }
    return taps;
}

std::vector<float> Resample(const std::vector<float>& src, int sw, int sh, int dw, int dh) {
    auto xt = AxisTaps(sw, dw), yt = AxisTaps(sh, dh);
    std::vector<float> tmp(std::size_t(dw) * sh * 3, 0.0f), out(std::size_t(dw) * dh * 3, 0.0f);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < dw; ++x)
            for (const Tap& t : xt[x])
                for (int c = 0; c < 3; ++c)
                    tmp[(std::size_t(y) * dw + x) * 3 + c] += src[(std::size_t(y) * sw + t.index) * 3 + c] * t.weight;
    for (int y = 0; y < dh; ++y)
        for (const Tap& t : yt[y])
            for (int x = 0; x < dw; ++x)
                for (int c = 0; c < 3; ++c)
                    out[(std::size_t(y) * dw + x) * 3 + c] += tmp[(std::size_t(t.index) * dw + x) * 3 + c] * t.weight;
    return out;
}

} // namespace

extern "C" bool A4(const std::uint8_t* bmp, std::uint32_t* size, std::uint8_t* output, char* message) {
    if (!bmp || !size) return Fail(message, "No bitmap was given.");
    if (bmp[0] != 'B' || bmp[1] != 'M') return Fail(message, "The data is not a bitmap file.");
    std::uint32_t fileSize = Get32(bmp + 2);
    if (fileSize < 14 + kInfoHeaderSize) return Fail(message, "The bitmap file is damaged.");
    std::uint32_t bitsOffset = Get32(bmp + 10);
    const std::uint8_t* info = bmp + 14;
    if (Get32(info) < kInfoHeaderSize || bitsOffset < 14 + Get32(info) || bitsOffset > fileSize)
        return Fail(message, "The bitmap file is damaged.");
    std::int32_t w = static_cast<std::int32_t>(Get32(info + 4));
    std::int32_t h = static_cast<std::int32_t>(Get32(info + 8));
    std::uint16_t bits = Get16(info + 14);
    if (bits != 24) return Fail(message, "Only 24-bit bitmaps can be converted.");
    if (w <= 0 || h == 0 || w > kMaxSide || h > kMaxSide || h < -kMaxSide)
        return Fail(message, "The bitmap size is not supported.");
    std::uint32_t pixelBytes = RowBytes(std::uint32_t(w), 24) * std::uint32_t(h < 0 ? -h : h);
    if (std::uint64_t(bitsOffset) + pixelBytes > fileSize) return Fail(message, "The bitmap file is damaged.");

    std::vector<std::uint8_t> dib(kInfoHeaderSize + pixelBytes, 0);
    Put32(&dib[0], kInfoHeaderSize);
    Put32(&dib[4], std::uint32_t(w));
    Put32(&dib[8], std::uint32_t(h));
    Put16(&dib[12], 1);
    Put16(&dib[14], 24);
    Put32(&dib[20], pixelBytes);
    std::memcpy(&dib[kInfoHeaderSize], bmp + bitsOffset, pixelBytes);
    return Deliver(dib, size, output);
}

extern "C" bool A1(const std::uint8_t* packedDib, std::uint16_t width, std::uint16_t height,
                   std::uint16_t bitCount, bool resize, std::uint32_t* size, std::uint8_t* output,
                   char* message) {
    if (!packedDib || !size) return Fail(message, "No bitmap was given.");
    if (width == 0 || height == 0) return Fail(message, "The icon size is empty.");
    int sw = 0, sh = 0;
    std::vector<float> rgb;
    if (!ReadDibPixels(packedDib, sw, sh, rgb, message)) return false;
    // Without resize the page takes the DIB's own size, which the caller passes as width x height.
    if (!resize && (sw != width || sh != height)) resize = true;
    int dw = width, dh = height;
    std::vector<float> scaled = resize ? Resample(rgb, sw, sh, dw, dh) : std::move(rgb);

    const std::uint32_t colorRow = RowBytes(std::uint32_t(dw), 24);
    const std::uint32_t maskRow = RowBytes(std::uint32_t(dw), 1);
    const std::uint32_t colorBytes = colorRow * std::uint32_t(dh);
    const std::uint32_t maskBytes = maskRow * std::uint32_t(dh);
    std::vector<std::uint8_t> page(kInfoHeaderSize + colorBytes + maskBytes, 0);
    Put32(&page[0], kInfoHeaderSize);
    Put32(&page[4], std::uint32_t(dw));
    Put32(&page[8], std::uint32_t(dh) * 2);
    Put16(&page[12], 1);
    Put16(&page[14], 24);
    Put32(&page[20], colorBytes + maskBytes);
    for (int y = 0; y < dh; ++y) {
        std::uint8_t* row = &page[kInfoHeaderSize + std::size_t(dh - 1 - y) * colorRow];
        for (int x = 0; x < dw; ++x) {
            const float* px = &scaled[(std::size_t(y) * dw + x) * 3];
            for (int c = 0; c < 3; ++c)
                row[x * 3 + 2 - c] = std::uint8_t(std::clamp(int(px[c] + 0.5f), 0, 255));
        }
    }
    (void)bitCount; // the page is always 24 bits; the source depth is read from the DIB itself
    return Deliver(page, size, output);
}
