// The library thumbnail: icons decoded at their best page, scaled by area averaging in
// premultiplied alpha, and put into their cells of a transparent square.
#include "icon/uThumbnail.h"

#include <algorithm>

#include "platform/IconImage.h"
#include "platform/Resample.h"
#include "platform/TBitmap.h"

namespace vellorin {

namespace {

// Puts premultiplied pixels into the bitmap as straight alpha, which is what PNG files store.
void PutPixels(TBitmap& out, int left, int top, int width, int height,
               const std::vector<std::uint32_t>& pixels) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * width + x], a = p >> 24;
            if (a == 0) continue;
            auto straight = [&](int shift) {
                return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a);
            };
            out.SetPixelARGB(left + x, top + y,
                             (a << 24) | (straight(16) << 16) | (straight(8) << 8) | straight(0));
        }
}

// Draws the icon's page nearest `cell` into the cell at (left, top); false when it has none.
bool DrawIconInCell(const TQvIcon& icon, int left, int top, int cell, TBitmap& out) {
    if (icon.PageCount() == 0) return false;
    const int index = icon.FindPage(static_cast<std::uint16_t>(cell), static_cast<std::uint16_t>(cell), 32);
    TIconImage image;
    if (!DecodeIconPage(icon.Page(static_cast<std::uint16_t>(index)), image) || image.Empty()) return false;
    // The longer side fills the cell; the other keeps the page's proportions.
    const int longer = std::max(image.Width, image.Height);
    const int width = std::max(1, int(std::int64_t(image.Width) * cell / longer));
    const int height = std::max(1, int(std::int64_t(image.Height) * cell / longer));
    const auto scaled =
        pixel::ScalePremultiplied(IconToPremultiplied(image), image.Width, image.Height, width, height);
    PutPixels(out, left + (cell - width) / 2, top + (cell - height) / 2, width, height, scaled);
    return true;
}

} // namespace

bool DrawThumbnail(const TQvIconList& list, int size, TBitmap& out) {
    out.SetPixelFormat(TPixelFormat::pf32bit);
    if (size <= 0 || !out.SetSize(size, size)) return false;
    for (int y = 0; y < size; ++y)
        std::fill_n(out.ScanLine(y), std::size_t(size) * 4, std::uint8_t(0));
    const int shown = std::min(list.Count(), kThumbnailIcons);
    if (shown == 1) return DrawIconInCell(list.Items(0), 0, 0, size, out);
    const int cell = size / 2;
    bool drawn = false;
    for (int i = 0; i < shown; ++i)
        drawn = DrawIconInCell(list.Items(i), (i % 2) * cell, (i / 2) * cell, cell, out) || drawn;
    return drawn;
}

} // namespace vellorin
