// Decoding and drawing one 32 x 32 icon page of each depth, next to a plain copy-and-blend loop
// over the same 1024 pixels, so the cost of the page layout and the icon rules can be read off.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>

#include "platform/Files.h"
#include "platform/IconImage.h"
#include "platform/TBitmap.h"

using namespace vellorin;

namespace {
// Builds one 32 × 32 icon page per depth (uncompressed DIBs at 1 to 32 bits and one PNG) when the
// benchmarks are registered, then times decoding and drawing each over and over onto one 24-bit
// bitmap. `PlainCopyAndBlend` blends the same 1024 pixels with no page handling, as the floor to
// compare against. `kSide` sets the side for every page and buffer.
constexpr int kSide = 32;

std::vector<std::uint8_t> DibPage(int bits) {
    ByteWriter w;
    w.u32le(40);
    w.i32le(kSide);
    // The height is doubled because an icon DIB holds the colour rows and then the mask rows.
    w.i32le(kSide * 2);
    w.u16le(1);
    w.u16le(std::uint16_t(bits));
    w.u32le(0);
    w.zeros(20);
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
            w.u32le(std::uint32_t(i * 0x010203));
    // Colour rows are padded to 4 bytes: 1 bit gives 4 bytes, 4 bits 16, 24 bits 96.
    const int colorRow = ((kSide * bits + 31) / 32) * 4;
    for (int y = 0; y < kSide; ++y)
        for (int i = 0; i < colorRow; ++i)
            w.u8(std::uint8_t(i * 7 + y * 13 + (bits == 32 ? 1 : 0)));
    // Mask rows are 4 bytes (32 one-bit pixels); two rows of every three have bits set.
    for (int y = 0; y < kSide; ++y)
        w.u32le(y % 3 ? 0x0F0F0F0Fu : 0u);
    return std::move(w.buffer());
}

std::vector<std::uint8_t> PngPage() {
    std::vector<std::uint8_t> bgra(kSide * kSide * 4);
    for (std::size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = std::uint8_t(i * 31);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = img.height = kSide;
    img.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size; the second writes into a buffer of
    // that size.
    png_image_write_to_memory(&img, nullptr, &size, 0, bgra.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, bgra.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// `page` is a copy made once at registration; `icon` is reused across iterations.
void DecodeAndDraw(benchmark::State& state, std::vector<std::uint8_t> page) {
    TBitmap target(kSide, kSide, TPixelFormat::pf24bit);
    TIconImage icon;
    for (auto _ : state) {
        if (!DecodeIconPage(page, icon)) state.SkipWithError("page refused");
        target.Canvas().DrawIcon(0, 0, icon);
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
    state.SetLabel("ns per page");
}

// The reference: read 1024 BGRA pixels, blend each by its alpha over a 24-bit row buffer.
void PlainCopyAndBlend(benchmark::State& state) {
    std::vector<std::uint8_t> src(kSide * kSide * 4), dst(kSide * kSide * 3, 0x80);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = std::uint8_t(i * 31);
    for (auto _ : state) {
        for (int i = 0; i < kSide * kSide; ++i) {
            const std::uint8_t* s = &src[std::size_t(i) * 4];
            std::uint8_t* d = &dst[std::size_t(i) * 3];
            const unsigned a = s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = std::uint8_t((s[c] * a + d[c] * (255 - a) + 127) / 255);
        }
        benchmark::DoNotOptimize(dst.data());
        // Forces the writes to `dst` to happen in every iteration.
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(PlainCopyAndBlend);
BENCHMARK_CAPTURE(DecodeAndDraw, bits1, DibPage(1));
BENCHMARK_CAPTURE(DecodeAndDraw, bits4, DibPage(4));
BENCHMARK_CAPTURE(DecodeAndDraw, bits8, DibPage(8));
BENCHMARK_CAPTURE(DecodeAndDraw, bits16, DibPage(16));
BENCHMARK_CAPTURE(DecodeAndDraw, bits24, DibPage(24));
BENCHMARK_CAPTURE(DecodeAndDraw, bits32, DibPage(32));
BENCHMARK_CAPTURE(DecodeAndDraw, png, PngPage());
