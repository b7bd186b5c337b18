// TIconViewList: cell sizes by view mode and the painting of one cell (images, separator, caption).
#include <algorithm>
#include <cstdint>

#include "icon/uNameText.h"
#include "view/uIconView2.h"
#include "view/uViewLayout.h"

namespace vellorin {

namespace {
// Filled into all four fields of the size returned for an index that fails Valid.
constexpr int kOutOfRange = 99999;
// Cell width floor: with kCellExtraWidth added, any image 32 pixels wide or narrower gets a
// 72-pixel cell (32 + 40 = 72).
constexpr int kMinCellWidth = 72;
constexpr int kCellExtraWidth = 40;
constexpr int kCellExtraHeight = 32; // 2 above the image, 8 below it, the caption band
constexpr int kPageGap = 5;          // between the pages of Windows and Raw modes
constexpr int kSeparatorAbove = 24;  // the separator line sits this far above the cell bottom

struct TPageFormat {
    int Width = 0, Height = 0, Bits = 0;
};

// Reads each page's header once, in page order, keeping width, truncated height and bit count; an
// icon with no pages gives an empty list.
std::vector<TPageFormat> PageFormats(const TQvIcon& icon) {
    std::vector<TPageFormat> out;
    for (int p = 0; p < icon.PageCount(); ++p) {
        TPageInfo info;
        ReadPageInfo(icon.Page(static_cast<std::uint16_t>(p)), info);
        out.push_back(TPageFormat{info.Width, info.HeightTruncated(), info.BitCount});
    }
    return out;
}

// Truncates toward zero, so a negative half, as when a cell is narrower than its image, moves
// right: -2.5 becomes -2.
int Trunc(double v) {
    return static_cast<int>(v);
}

// The first `count` characters of valid UTF-8 text.
std::string FirstChars(const std::string& text, std::size_t count) {
    // Each step passes one lead byte and then its continuation bytes (10xxxxxx), so i always ends
    // on a character boundary; a count past the text's length gives the whole text.
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return text.substr(0, i);
}

// Counts the bytes that are not continuation bytes, which is the character count of valid UTF-8.
std::size_t CharCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
} // namespace

// The image size is chosen by view mode, and the cell adds fixed margins to it. Example, Windows
// mode: the image is 16 + 5 + 32 = 53 by 32, so the cell is max(93, 72) = 93 by 32 + 32 = 64.
TItemSize TIconViewList::GetItemSize(int index) const {
    if (!Valid(index)) return TItemSize{kOutOfRange, kOutOfRange, kOutOfRange, kOutOfRange};
    TItemSize s;
    switch (viewMode_) {
    case vmDesktop:
        s.ImageWidth = 32, s.ImageHeight = 32;
        break;
    case vmRaw: {
        const TItem& item = items_[static_cast<std::size_t>(index)];
        // The raw size is computed on first use and cached in the item, which this const method
        // can write only because those fields are mutable. Pages 16 and 32 wide, 16 and 32 high
        // give 16 + 32 + 5 = 53 by 32.
        if (!item.RawKnown) {
            const TQvIcon& icon = *item.Icon;
            // Starts with the gaps: n pages have n - 1 gaps between them.
            item.RawWidth = kPageGap * (icon.PageCount() - 1);
            item.RawHeight = 0;
            for (int p = 0; p < icon.PageCount(); ++p) {
                TPageInfo info;
                ReadPageInfo(icon.Page(static_cast<std::uint16_t>(p)), info);
                item.RawWidth += info.Width;
                item.RawHeight = std::max(item.RawHeight, info.HeightTruncated());
            }
            item.RawKnown = true;
        }
        s.ImageWidth = item.RawWidth;
        s.ImageHeight = item.RawHeight;
        break;
    }
    case vmSpecific:
        s.ImageWidth = specific_.Width, s.ImageHeight = specific_.Height;
        break;
    default: // Windows mode: a 16- and a 32-pixel image side by side
        s.ImageWidth = 16 + kPageGap + 32, s.ImageHeight = 32;
        break;
    }
    s.CellWidth = std::max(s.ImageWidth + kCellExtraWidth, kMinCellWidth);
    s.CellHeight = s.ImageHeight + kCellExtraHeight;
    return s;
}

// Looks for a page of exactly this width, height and bit count, stopping at the first match. If
// one is found it is drawn with DrawPage's last argument false. If none is found, bestFit draws
// anyway with that argument true; otherwise the target gets a placeholder fill.
void TIconViewList::DrawImage(TItemCanvas& canvas, const TQvIcon& icon, int width, int height, int bits,
                              int x, int y, bool bestFit) const {
    const TRect target{x, y, x + width, y + height};
    bool exact = false;
    for (int p = 0; p < icon.PageCount() && !exact; ++p) {
        TPageInfo info;
        ReadPageInfo(icon.Page(static_cast<std::uint16_t>(p)), info);
        exact = info.Width == width && info.HeightTruncated() == height && info.BitCount == bits;
    }
    int w = width, h = height, b = bits;
    if (exact)
        icon.DrawPage(canvas, target, w, h, b, false);
    else if (bestFit)
        icon.DrawPage(canvas, target, w, h, b, true);
    else
        canvas.FillRect(target, kPlaceholderColor);
}

// Lays every page side by side in order of increasing height, centred as a group in the cell. The
// stable sort keeps pages of equal height in icon order. Each page is asked for by its own format,
// so it always finds itself as an exact match.
void TIconViewList::DrawRawPages(TItemCanvas& canvas, const TQvIcon& icon, int left, int top,
                                 int cellWidth) const {
    std::vector<TPageFormat> pages = PageFormats(icon);
    if (pages.empty()) return;
    std::stable_sort(pages.begin(), pages.end(),
                     [](const TPageFormat& a, const TPageFormat& b) { return a.Height < b.Height; });
    int total = kPageGap * (static_cast<int>(pages.size()) - 1);
    for (const TPageFormat& p : pages)
        total += p.Width;
    // Example: cell 93, pages 16 and 32 wide: total 53, x starts at 20, so the pages are drawn at
    // 20 and 41.
    int x = Trunc((cellWidth - total) / 2.0);
    for (const TPageFormat& p : pages) {
        DrawImage(canvas, icon, p.Width, p.Height, p.Bits, left + x, top + kImageTop, false);
        x += p.Width + kPageGap;
    }
}

// While editing, the band gets a black frame, the editor is placed one pixel inside it, and no
// text is drawn. Otherwise the name is centred in the band. A name too wide is cut to a count of
// characters proportional to the space and is not measured again. Example: avail 83, a
// 10-character name 120 wide: 83 * 10 / 120 = 6.9, so 6 characters are kept.
void TIconViewList::DrawCaption(TItemCanvas& canvas, TItemEditor& editor, int index, int left, int bandTop,
                                int cellWidth, bool editing) const {
    if (editing) {
        canvas.FrameRect(TRect{left + kCaptionInset, bandTop, left + cellWidth - kCaptionInset, bandTop + 20},
                         clBlack);
        editor.PlaceEditor(TRect{left + 6, bandTop + 1, left + cellWidth - 6, bandTop + 19});
        return;
    }
    std::string text = NameToUtf8(GetIcon(index).Name());
    const int avail = cellWidth - 2 * kCaptionInset;
    int width = canvas.TextWidth(text);
    if (width > avail) {
        // A proportional estimate of the characters that fit, not measured again.
        text = FirstChars(text, static_cast<std::size_t>(Trunc(double(avail) * CharCount(text) / width)));
        width = avail;
    }
    // A cut name has width equal to avail, so its offset is 0.
    const int x = left + kCaptionInset + Trunc((avail - width) / 2.0);
    if (GetSelected(index))
        canvas.TextOut(x, bandTop, width, text, clWhite, canvas.HighlightColor());
    else
        canvas.TextOut(x, bandTop, width, text, TextColor(), BackColor());
}

// Paints the images by mode, then a separator 24 pixels above the cell bottom, 2 above the
// 22-pixel caption band. In Windows mode, with cw 93: x0 is 21.5, so the 16-pixel image starts at
// 21 and the 32-pixel one at Trunc(42.5) = 42.
void TIconViewList::DrawItem(TItemCanvas& canvas, TItemEditor& editor, int index, int left, int top,
                             bool editing) {
    if (!Valid(index)) return;
    const TQvIcon& icon = GetIcon(index);
    int cw = 0, ch = 0;
    GetCellSize(index, cw, ch);
    const int y = top + kImageTop;
    switch (viewMode_) {
    case vmDesktop:
        DrawImage(canvas, icon, 32, 32, 8, left + Trunc((cw - 32) / 2.0), y, true);
        break;
    case vmRaw:
        DrawRawPages(canvas, icon, left, top, cw);
        break;
    case vmSpecific:
        DrawImage(canvas, icon, specific_.Width, specific_.Height, specific_.Bits,
                  left + Trunc((cw - specific_.Width) / 2.0), y, false);
        break;
    default: {
        const double x0 = (cw - 50) / 2.0;
        DrawImage(canvas, icon, 16, 16, 8, left + Trunc(x0), y, true);
        DrawImage(canvas, icon, 32, 32, 8, left + Trunc(x0 + 16 + kPageGap), y, true);
        break;
    }
    }
    canvas.Line(left + kCaptionInset, top + ch - kSeparatorAbove, left + cw - kCaptionInset,
                top + ch - kSeparatorAbove, clBlack);
    DrawCaption(canvas, editor, index, left, top + ch - kCaptionBand, cw, editing);
}

} // namespace vellorin
