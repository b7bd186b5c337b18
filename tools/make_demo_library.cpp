// Draws the demo library that `make run` opens: a few dozen icons of simple shapes in many
// colours, each with 16 x 16 (16 colours), 32 x 32 (256 colours) and 48 x 48 (32 bits with
// alpha) pages, so a newcomer sees a full grid and every view mode has something to show.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/Files.h"
#include "platform/TBitmap.h"

using namespace vellorin;

namespace {

// How much of a pixel lies inside a shape, from the signed distance to its edge.
double Smooth(double distanceInside, double pixel) {
    return std::clamp(distanceInside / pixel + 0.5, 0.0, 1.0);
}

// Shapes on a unit square centred at (0, 0): coverage of the pixel at (x, y) of size p.
std::vector<std::pair<const char*, std::function<double(double, double, double)>>> Shapes() {
    return {
        {"Circle", [](double x, double y, double p) { return Smooth(0.42 - std::hypot(x, y), p); }},
        {"Ring",
         [](double x, double y, double p) {
             double r = std::hypot(x, y);
             return std::min(Smooth(0.44 - r, p), Smooth(r - 0.26, p));
         }},
        {"Square",
         [](double x, double y, double p) { return Smooth(0.36 - std::max(std::fabs(x), std::fabs(y)), p); }},
        {"Diamond",
         [](double x, double y, double p) { return Smooth((0.46 - std::fabs(x) - std::fabs(y)) * 0.7, p); }},
        {"Cross",
         [](double x, double y, double p) {
             double bar = std::max(Smooth(0.12 - std::fabs(x), p) * Smooth(0.42 - std::fabs(y), p),
                                   Smooth(0.12 - std::fabs(y), p) * Smooth(0.42 - std::fabs(x), p));
             return bar;
         }},
        {"Triangle",
         [](double x, double y, double p) {
             double d = std::min(y + 0.36, (0.40 - y) * 0.55 - std::fabs(x) * 0.9);
             return Smooth(d, p);
         }},
    };
}

struct Hue {
    const char* Name;
    int R, G, B;
};

const Hue kHues[] = {{"Red", 220, 40, 40},     {"Orange", 240, 140, 20}, {"Gold", 230, 190, 30},
                     {"Green", 40, 170, 60},   {"Teal", 20, 150, 150},   {"Blue", 40, 90, 220},
                     {"Violet", 140, 60, 200}, {"Grey", 110, 110, 120}};

// A 32-bit page with alpha, its mask set where the shape leaves the pixel fully transparent.
std::vector<std::uint8_t> Page32(int size, const std::function<double(double, double, double)>& shape,
                                 Hue hue) {
    ByteWriter w;
    const int maskRow = ((size + 31) / 32) * 4;
    w.u32le(40), w.i32le(size), w.i32le(size * 2), w.u16le(1), w.u16le(32), w.u32le(0);
    w.u32le(static_cast<std::uint32_t>(size * size * 4 + maskRow * size)), w.i32le(0), w.i32le(0), w.u32le(0),
        w.u32le(0);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskRow) * size, 0);
    const double pixel = 1.0 / size;
    for (int row = size - 1; row >= 0; --row) { // bottom-up
        for (int x = 0; x < size; ++x) {
            double cx = (x + 0.5) / size - 0.5, cy = 0.5 - (row + 0.5) / size; // row counts from the top
            double a = shape(cx, cy, pixel);
            double shade = 1.0 - 0.35 * (cy + 0.5); // lighter at the top
            w.u8(static_cast<std::uint8_t>(std::min(255.0, hue.B * shade)));
            w.u8(static_cast<std::uint8_t>(std::min(255.0, hue.G * shade)));
            w.u8(static_cast<std::uint8_t>(std::min(255.0, hue.R * shade)));
            w.u8(static_cast<std::uint8_t>(a * 255 + 0.5));
            if (a <= 0.0)
                mask[static_cast<std::size_t>(size - 1 - row) * maskRow + x / 8] |=
                    std::uint8_t(0x80 >> (x % 8));
        }
    }
    w.bytes(mask);
    return w.buffer();
}

// An indexed page (4 or 8 bits) of the same picture over no background: the mask carries the shape.
std::vector<std::uint8_t> PageIndexed(int size, int bits,
                                      const std::function<double(double, double, double)>& shape, Hue hue) {
    TBitmap bitmap(size, size, TPixelFormat::pf24bit);
    std::vector<bool> transparent(static_cast<std::size_t>(size) * size);
    const double pixel = 1.0 / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double cx = (x + 0.5) / size - 0.5, cy = 0.5 - (y + 0.5) / size;
            double a = shape(cx, cy, pixel);
            transparent[static_cast<std::size_t>(y) * size + x] = a < 0.5;
            double shade = 1.0 - 0.35 * (cy + 0.5);
            bitmap.SetPixel(x, y,
                            a < 0.5 ? clBlack
                                    : RGB(static_cast<std::uint8_t>(hue.R * shade),
                                          static_cast<std::uint8_t>(hue.G * shade),
                                          static_cast<std::uint8_t>(hue.B * shade)));
        }
    bitmap.SetPixelFormat(bits == 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit);
    TDibDescription desc;
    std::vector<std::uint8_t> rows = bitmap.GetDIBits(desc, false);
    const int colors = 1 << bits;
    const int maskRow = ((size + 31) / 32) * 4;
    ByteWriter w;
    w.u32le(40), w.i32le(size), w.i32le(size * 2), w.u16le(1), w.u16le(static_cast<std::uint16_t>(bits)),
        w.u32le(0);
    w.u32le(static_cast<std::uint32_t>(rows.size() + maskRow * size)), w.i32le(0), w.i32le(0), w.u32le(0),
        w.u32le(0);
    for (int i = 0; i < colors; ++i) {
        TRGBQuad q = i < static_cast<int>(desc.Colors.size()) ? desc.Colors[i] : TRGBQuad{};
        w.bytes(&q, 4);
    }
    w.bytes(rows);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskRow) * size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (transparent[static_cast<std::size_t>(y) * size + x])
                mask[static_cast<std::size_t>(size - 1 - y) * maskRow + x / 8] |=
                    std::uint8_t(0x80 >> (x % 8));
    w.bytes(mask);
    return w.buffer();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_library OUT.icl\n");
        return 2;
    }
    TQvIconList list;
    for (const auto& [shapeName, shape] : Shapes())
        for (const Hue& hue : kHues) {
            auto& icon = list.Add();
            icon.AddPage(PageIndexed(16, 4, shape, hue));
            icon.AddPage(PageIndexed(32, 8, shape, hue));
            icon.AddPage(Page32(48, shape, hue));
            icon.SetName(std::string(hue.Name) + " " + shapeName);
        }
    TQvIcl writer;
    if (!writer.SaveToFile(argv[1], list)) {
        std::fprintf(stderr, "%s\n", writer.LastError.c_str());
        return 1;
    }
    return 0;
}
