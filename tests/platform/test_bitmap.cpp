// The bitmap's pixel store: sizes and caps, pixel access, conversions between formats, palettes
// and device-independent bits in and out.
#include <algorithm>
#include <type_traits>

#include <gtest/gtest.h>

#include "platform/TBitmap.h"

using namespace vellorin;

namespace {

// Gives the expected colour for a reduction to a fixed palette. It picks the entry with the
// smallest squared RGB distance to c, and a tie keeps the earlier entry because the test is a
// strict less-than. bestD starts at 2^30, above the largest possible distance of 3 x 255 x 255 =
// 195,075, so the first entry always becomes the first best.
TColor Nearest(const std::vector<TRGBQuad>& pal, TColor c) {
    int best = 0, bestD = 1 << 30;
    for (std::size_t i = 0; i < pal.size(); ++i) {
        const int dr = GetRValue(c) - pal[i].rgbRed, dg = GetGValue(c) - pal[i].rgbGreen,
                  db = GetBValue(c) - pal[i].rgbBlue;
        if (dr * dr + dg * dg + db * db < bestD) bestD = dr * dr + dg * dg + db * db, best = int(i);
    }
    return RGB(pal[std::size_t(best)].rgbRed, pal[std::size_t(best)].rgbGreen,
               pal[std::size_t(best)].rgbBlue);
}

// A 24-bit bitmap painted with `colors` distinct colours.
TBitmap WithColours(int colors, int w = 20, int h = 20) {
    TBitmap b(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Colour number k cycles through 0 to colors-1 in row-major order, so a 20 x 20 bitmap
            // holds every colour once colors is at most 400. Red is k's low byte, and green adds
            // 90 for k of 256 and over, which keeps the colours distinct: k = 44 gives (44, 22,
            // 211) and k = 300 gives (44, 116, 155).
            const int k = (y * w + x) % colors;
            b.SetPixel(
                x, y,
                RGB(std::uint8_t(k), std::uint8_t((k >> 8) * 90 + 20 + k % 7), std::uint8_t(255 - k % 200)));
        }
    return b;
}

TEST(Bitmap, SizesPixelsAndCaps) {
    TBitmap b(3, 2, TPixelFormat::pf24bit);
    EXPECT_EQ(b.GetPixel(2, 1), clWhite);
    b.SetPixel(1, 1, RGB(1, 2, 3));
    ASSERT_TRUE(b.SetSize(5, 4));
    EXPECT_EQ(b.GetPixel(1, 1), RGB(1, 2, 3)); // kept where it was
    EXPECT_EQ(b.GetPixel(4, 3), clWhite);      // new pixels are white
    // A refused size leaves the bitmap at 5 x 4, as the Width and Height checks below show.
    EXPECT_FALSE(b.SetSize(32769, 1));
    EXPECT_FALSE(b.SetSize(20000, 20000)); // 1.2 GB of pixels
    EXPECT_FALSE(b.SetSize(-1, 2));
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 4);
    // Reading outside the bitmap gives all 32 bits set rather than a colour.
    EXPECT_EQ(b.GetPixel(5, 0), 0xFFFFFFFFu);
    b.SetPixel(-1, 0, clBlack); // ignored
    // Clear empties the pixels but keeps the pixel format.
    b.Clear();
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);

    TBitmap m(9, 1, TPixelFormat::pf1bit);
    EXPECT_EQ(m.GetPixel(8, 0), clWhite);
    m.SetPixel(8, 0, RGB(10, 20, 30)); // nearest of black and white
    EXPECT_EQ(m.GetPixel(8, 0), clBlack);
    // White is stored as set bits here, so the first eight white pixels fill byte 0 with 0xFF.
    EXPECT_EQ(m.ScanLine(0)[0], 0xFF);
    EXPECT_EQ(m.ScanLine(0)[1], 0x00); // the ninth pixel is the high bit of byte 1

    TBitmap a(1, 1, TPixelFormat::pf32bit);
    // In the 32-bit format the top byte is alpha. GetPixelARGB returns the value as stored, while
    // GetPixel drops the alpha and keeps 0x34, 0x56 and 0x78 as red, green and blue.
    a.SetPixelARGB(0, 0, 0x12345678u);
    EXPECT_EQ(a.GetPixelARGB(0, 0), 0x12345678u);
    EXPECT_EQ(a.GetPixel(0, 0), RGB(0x34, 0x56, 0x78));
}

// Moves that cannot throw let standard containers move bitmaps instead of copying them when they
// grow.
static_assert(std::is_nothrow_move_constructible_v<TBitmap> && std::is_nothrow_move_assignable_v<TBitmap>);

TEST(Bitmap, MovingTakesThePixelsAndLeavesAnEmptyUsableBitmap) {
    TBitmap source(4, 3, TPixelFormat::pf8bit);
    source.SetPixel(2, 1, clBlack);
    // The 8-bit bitmap's palette is kept to check that moving carries the colour table along with
    // the pixels.
    const std::vector<TRGBQuad> palette = source.Palette();

    TBitmap moved(std::move(source));
    EXPECT_EQ(moved.Width(), 4);
    EXPECT_EQ(moved.Height(), 3);
    EXPECT_EQ(moved.GetPixel(2, 1), clBlack);
    EXPECT_EQ(moved.Palette(), palette);
    EXPECT_TRUE(source.Empty()); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    // A moved-from bitmap has no rows, so ScanLine(0) gives null.
    EXPECT_EQ(source.ScanLine(0), nullptr);

    TBitmap assigned(2, 2, TPixelFormat::pf24bit);
    // Assignment replaces the target's 24-bit format and size with those of the moved 8-bit
    // bitmap.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(assigned.GetPixel(2, 1), clBlack);
    EXPECT_TRUE(moved.Empty()); // NOLINT(bugprone-use-after-move)

    // Both moved-from bitmaps take a new size and pixels like fresh ones.
    for (TBitmap* b : {&source, &moved}) {
        // Whatever the move left behind must accept a new size, new pixels and canvas drawing like
        // a fresh bitmap.
        ASSERT_TRUE(b->SetSize(2, 2));
        EXPECT_EQ(b->GetPixel(1, 1), clWhite);
        b->SetPixel(0, 0, clBlack);
        EXPECT_EQ(b->GetPixel(0, 0), clBlack);
        b->Canvas().BrushColor = clBlack;
        b->Canvas().FillRect(TRect{1, 0, 2, 1});
        EXPECT_EQ(b->GetPixel(1, 0), clBlack);
    }
}

TEST(Bitmap, ReductionKeepsExactColoursWhenTheyFit) {
    struct Case {
        TPixelFormat pf;
        int colours;
    };
    // Each colour count fits its format: 2, 16 and 256 fill the mono, 16-colour and 256-colour
    // tables exactly, and 32 bits holds any colour. Going down and back to 24 bits must therefore
    // return every pixel unchanged.
    for (Case c : {Case{TPixelFormat::pf1bit, 2}, Case{TPixelFormat::pf4bit, 16},
                   Case{TPixelFormat::pf8bit, 256}, Case{TPixelFormat::pf32bit, 400}}) {
        const TBitmap src = WithColours(c.colours);
        TBitmap b = src;
        b.SetPixelFormat(c.pf);
        EXPECT_EQ(b.PixelFormat(), c.pf);
        b.SetPixelFormat(TPixelFormat::pf24bit);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(b.GetPixel(x, y), src.GetPixel(x, y)) << BitsOf(c.pf);
    }
    // Indexed to smaller indexed keeps the colours that are really used.
    TBitmap b = WithColours(12);
    b.SetPixelFormat(TPixelFormat::pf8bit);
    b.SetPixelFormat(TPixelFormat::pf4bit);
    EXPECT_EQ(b.GetPixel(11, 0), WithColours(12).GetPixel(11, 0));
}

TEST(Bitmap, ReductionFallsBackToTheFixedPalettes) {
    // The halftone palette starts with the 16 VGA colours.
    ASSERT_EQ(HalftonePalette().size(), 256u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(HalftonePalette()[i], VgaPalette()[i]);
    ASSERT_EQ(VgaPalette().size(), 16u);
    struct Case {
        TPixelFormat pf;
        int colours;
        const std::vector<TRGBQuad>& palette;
    };
    // Each count exceeds what its format holds (3 > 2, 17 > 16, 300 > 256). The reduction falls
    // back to the fixed palette, and each pixel must come out as Nearest picks it.
    for (const Case& c :
         {Case{TPixelFormat::pf1bit, 3, MonoPalette()}, Case{TPixelFormat::pf4bit, 17, VgaPalette()},
          Case{TPixelFormat::pf8bit, 300, HalftonePalette()}}) {
        const TBitmap src = WithColours(c.colours);
        TBitmap b = src;
        b.SetPixelFormat(c.pf);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(b.GetPixel(x, y), Nearest(c.palette, src.GetPixel(x, y)))
                    << BitsOf(c.pf) << " " << x << "," << y;
    }
}

TEST(Bitmap, HighColourFormatsRoundTheirChannels) {
    TBitmap b(2, 1, TPixelFormat::pf24bit);
    // Channels are cut to five bits and widened again by repeating their top bits. 128 rounds to
    // 16 (128 x 31 / 255 = 15.6) and comes back as (16 << 3) | (16 >> 2) = 132; truncating would
    // have given 15 and 123.
    b.SetPixel(0, 0, RGB(255, 128, 7));
    b.SetPixel(1, 0, RGB(57, 130, 0));
    TBitmap b15 = b, b16 = b;
    b15.SetPixelFormat(TPixelFormat::pf15bit);
    // In 5-6-5 green keeps six bits: 128 x 63 / 255 = 31.6 rounds to 32, which widens to (32 << 2)
    // | (32 >> 4) = 130.
    b16.SetPixelFormat(TPixelFormat::pf16bit);
    EXPECT_EQ(b15.GetPixel(0, 0), RGB(255, 132, 8)); // 31, 16, 1 in five bits
    EXPECT_EQ(b15.GetPixel(1, 0), RGB(57, 132, 0));
    EXPECT_EQ(b16.GetPixel(0, 0), RGB(255, 130, 8)); // green keeps six bits
    EXPECT_EQ(b16.GetPixel(1, 0), RGB(57, 130, 0));
}

TEST(Bitmap, SetPaletteCutsIndexes) {
    TBitmap b(3, 1, TPixelFormat::pf4bit);
    // A new 4-bit bitmap uses the VGA table, so both colours are stored as VGA indexes before the
    // table is replaced.
    b.SetPixel(0, 0, RGB(255, 0, 0)); // VGA index 9
    b.SetPixel(1, 0, RGB(0, 0, 0));
    // Entries are written blue, green, red, reserved, so the second entry is pure green. Shrinking
    // the table to two entries leaves index 0 as it was and maps any index past the end to the
    // last entry.
    b.SetPalette({{0, 0, 0, 0}, {0, 255, 0, 0}});
    EXPECT_EQ(b.Palette().size(), 2u);
    EXPECT_EQ(b.GetPixel(0, 0), RGB(0, 255, 0)); // 9 cut to the last entry
    EXPECT_EQ(b.GetPixel(1, 0), clBlack);
}

// Bits with a known layout, checked pixel by pixel against the colours they stand for.
struct DibCase {
    const char* name;
    TDibDescription desc;
    // Raw rows as stored, each padded to a multiple of four bytes: a 2-pixel row takes 4 bytes at
    // 1 to 16 bits and 8 bytes at 24 and 32.
    std::vector<std::uint8_t> bits;
    std::vector<TColor> want; // top row first, 2 x 2
};

std::vector<DibCase> DibCases() {
    std::vector<DibCase> cases;
    // Every case is 2 pixels wide. A positive height stores the bottom row first, and a negative
    // one stores the top row first.
    auto desc = [](int bits, int height) {
        TDibDescription d;
        d.Width = 2;
        d.Height = height;
        d.BitCount = bits;
        return d;
    };
    const TColor R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), W = clWhite;
    // Bottom-up, so the first row (0x80) is the bottom one. Its left pixel's bit is set, giving
    // index 1 (red) and then index 0 (green), the last two entries of want.
    DibCase c1{"1 bit bottom-up", desc(1, 2), {0x80, 0, 0, 0, 0x40, 0, 0, 0}, {G, R, R, G}};
    c1.desc.Colors = {{0, 0xFF, 0, 0}, {0, 0, 0xFF, 0}};
    cases.push_back(c1);
    // Two-bit indexes are read from the high bits down. 0x1B starts 00 01 (white, green) and 0xE4
    // starts 11 10; in this table index 3 is red and index 2 is blue.
    DibCase c2{"2 bits top-down", desc(2, -2), {0x1B, 0, 0, 0, 0xE4, 0, 0, 0}, {W, G, R, B}};
    c2.desc.Colors = {{0xFF, 0xFF, 0xFF, 0}, {0, 0xFF, 0, 0}, {0xFF, 0, 0, 0}, {0, 0, 0xFF, 0}};
    cases.push_back(c2);
    DibCase c4{"4 bits", desc(4, -2), {0x12, 0, 0, 0, 0x21, 0, 0, 0}, {R, G, G, R}};
    c4.desc.Colors = {{}, {0, 0, 0xFF, 0}, {0, 0xFF, 0, 0}};
    cases.push_back(c4);
    // Index 9 lies past the two-entry table and must read as black.
    DibCase c8{
        "8 bits, index past the table is black", desc(8, -2), {0, 1, 0, 0, 1, 9, 0, 0}, {R, G, G, clBlack}};
    c8.desc.Colors = {{0, 0, 0xFF, 0}, {0, 0xFF, 0, 0}};
    cases.push_back(c8);
    // Little-endian 5-5-5 words: 0x7C00 sets the five red bits, 0x03E0 the green ones, 0x001F the
    // blue ones, and 0x7FFF all three.
    cases.push_back(
        {"16 bits 5-5-5", desc(16, -2), {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}, {R, G, B, W}});
    // Bottom-up again, so the first row holds blue 0x001F and white 0xFFFF. The masks take red
    // from the top five bits and green from the six below them.
    DibCase c565{
        "16 bits 5-6-5 fields", desc(16, 2), {0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07}, {R, G, B, W}};
    c565.desc.BitFields = true;
    c565.desc.RedMask = 0xF800, c565.desc.GreenMask = 0x07E0, c565.desc.BlueMask = 0x001F;
    cases.push_back(c565);
    // Each 24-bit pixel is stored blue, green, red, and each 6-byte row is padded with two zero
    // bytes to 8.
    cases.push_back({"24 bits bottom-up",
                     desc(24, 2),
                     {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0},
                     {B, W, R, G}});
    cases.push_back({"32 bits BGRX",
                     desc(32, -2),
                     {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0},
                     {R, G, B, W}});
    // The masks put red in the low byte, so 0xFF in a pixel's first byte reads as red here, where
    // the BGRX case reads it as blue.
    DibCase c32{"32 bits fields, red low",
                desc(32, -2),
                {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0},
                {R, G, B, clBlack}};
    c32.desc.BitFields = true;
    c32.desc.RedMask = 0xFF, c32.desc.GreenMask = 0xFF00, c32.desc.BlueMask = 0xFF0000;
    cases.push_back(c32);
    return cases;
}

TEST(Bitmap, SetDIBitsReadsEveryLayout) {
    for (const DibCase& c : DibCases()) {
        TBitmap b(2, 2, TPixelFormat::pf24bit);
        ASSERT_TRUE(b.SetDIBits(c.desc, c.bits)) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(b.GetPixel(i % 2, i / 2), c.want[std::size_t(i)]) << c.name << " pixel " << i;
        // One byte short is refused and changes nothing.
        TBitmap untouched(2, 2, TPixelFormat::pf24bit);
        // Dropping the last byte, a padding byte in most of these cases, must still refuse the
        // whole call before any pixel is drawn.
        EXPECT_FALSE(untouched.SetDIBits(c.desc, std::span(c.bits).first(c.bits.size() - 1))) << c.name;
        EXPECT_EQ(untouched.GetPixel(0, 0), clWhite);
    }
    TDibDescription bad;
    // A bit count of 12 has no layout and is refused, even with 64 bytes, which is more than any 2
    // x 2 case above needs.
    bad.Width = 2, bad.Height = 2, bad.BitCount = 12;
    TBitmap b(2, 2);
    EXPECT_FALSE(b.SetDIBits(bad, std::vector<std::uint8_t>(64)));
}

TEST(Bitmap, IndexedBitsCoveringTheBitmapKeepTheirColourTable) {
    TDibDescription d;
    // The bits cover the whole 3 x 1 bitmap and their 3-entry table fits in 4 bits, so the table
    // is taken as it is. Entry 2 is blue 7, green 8, red 9, which is why pixel 0 reads RGB(9, 8,
    // 7).
    d.Width = 3, d.Height = -1, d.BitCount = 8;
    d.Colors = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    TBitmap b(3, 1, TPixelFormat::pf4bit);
    ASSERT_TRUE(b.SetDIBits(d, std::vector<std::uint8_t>{2, 0, 1, 0}));
    EXPECT_EQ(b.GetPixel(0, 0), RGB(9, 8, 7)); // not snapped to a VGA colour
    // Three 4-bit pixels take 2 bytes, padded to 4. Byte 0 holds index 2 in its high nibble and
    // index 0 in its low one, so the indexes stay as given.
    EXPECT_EQ(b.RowBytes(), 4);
    EXPECT_EQ(b.ScanLine(0)[0], 0x20);
}

TEST(Bitmap, GetDIBitsRoundTripsEveryFormat) {
    for (TPixelFormat pf :
         {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
          TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap src = WithColours(200, 7, 5);
        src.SetPixelFormat(pf);
        for (bool topDown : {false, true}) {
            TDibDescription d;
            const std::vector<std::uint8_t> bits = src.GetDIBits(d, topDown);
            // The sign of the height tells the row order, negative being top-down.
            EXPECT_EQ(d.Height, topDown ? -5 : 5);
            // The bits are exactly 5 padded rows at the depth the description reports.
            EXPECT_EQ(bits.size(), std::size_t(TDibDescription::RowBytes(7, d.BitCount)) * 5);
            TBitmap back(7, 5, pf);
            ASSERT_TRUE(back.SetDIBits(d, bits));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                    ASSERT_EQ(back.GetPixelARGB(x, y), src.GetPixelARGB(x, y)) << int(pf) << " " << topDown;
        }
    }
}

const TPixelFormat kAllFormats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                    TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                    TPixelFormat::pf32bit};

// Whole-image conversion to a direct-colour format against storing each colour on its own:
// the same pixels, 32 bits opaque unless the source had alpha, the row padding zero (BMP files
// written from the bitmap carry it).
TEST(Bitmap, ConversionToDirectColourMatchesStoringEachPixel) {
    for (TPixelFormat from : kAllFormats)
        for (TPixelFormat to :
             {TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
            // With 15 pixels and 300 colours, every pixel has its own colour, k = y x 5 + x.
            TBitmap src = WithColours(300, 5, 3);
            src.SetPixelFormat(from);
            // Only a 32-bit source can carry alpha, so one pixel gets a partly transparent value
            // to see how each target keeps or drops it.
            if (from == TPixelFormat::pf32bit) src.SetPixelARGB(1, 1, 0x80402010u);
            TBitmap b = src;
            b.SetPixelFormat(to);
            ASSERT_EQ(b.PixelFormat(), to);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    // The reference stores the same ARGB value in a 1 x 1 bitmap of the target
                    // format, so both paths must round the same way.
                    TBitmap one(1, 1, to);
                    one.SetPixelARGB(0, 0, src.GetPixelARGB(x, y));
                    ASSERT_EQ(b.GetPixelARGB(x, y), one.GetPixelARGB(0, 0))
                        << BitsOf(from) << "->" << BitsOf(to) << " at " << x << "," << y;
                }
                // Every byte from the end of the pixel data up to RowBytes must be zero; at 24
                // bits the five pixels fill bytes 0 to 14.
                for (int i = 5 * BitsOf(to) / 8; i < b.RowBytes(); ++i)
                    ASSERT_EQ(b.ScanLine(y)[i], 0) << BitsOf(from) << "->" << BitsOf(to);
            }
        }
}

// Taking rows over gives what drawing the same rows with SetDIBits gives: for indexed formats a
// short colour table filled up from the fixed palette and indexes beyond it drawn black.
TEST(Bitmap, AdoptedPixelsEqualTheSameRowsDrawn) {
    struct Case {
        TPixelFormat pf;
        std::size_t colours;
    };
    for (Case c :
         {Case{TPixelFormat::pf4bit, 16}, Case{TPixelFormat::pf4bit, 3}, Case{TPixelFormat::pf8bit, 256},
          Case{TPixelFormat::pf8bit, 5}, Case{TPixelFormat::pf24bit, 0}, Case{TPixelFormat::pf32bit, 0}}) {
        // Tables of 16 and 256 entries fill their formats, tables of 3 and 5 are short, and the
        // direct formats have none.
        const int w = 7, h = 3, bits = BitsOf(c.pf);
        const std::size_t row = std::size_t(TDibDescription::RowBytes(w, bits));
        TDibDescription d;
        d.Width = w, d.Height = -h, d.BitCount = bits;
        for (std::size_t i = 0; i < c.colours; ++i)
            d.Colors.push_back(
                TRGBQuad{std::uint8_t(i * 40), std::uint8_t(200 - i), std::uint8_t(i * 7 + 1), 0});
        std::vector<std::uint8_t> rows(row * h);
        // Bytes run through i x 37 + 11 mod 256, so with 3 or 5 colours most indexes lie past the
        // table.
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = std::uint8_t(i * 37 + 11); // indexes past the table too
        for (int y = 0; y < h; ++y)              // padding as a decoder leaves it: zero
            for (std::size_t i = std::size_t(w) * bits / 8 + (w * bits % 8 ? 1 : 0); i < row; ++i)
                rows[std::size_t(y) * row + i] = 0;

        TBitmap drawn(w, h, c.pf);
        // The table is set before drawing so that each index means the same colour as in the
        // adopted bitmap.
        if (!d.Colors.empty()) drawn.SetPalette(d.Colors);
        ASSERT_TRUE(drawn.SetDIBits(d, rows));

        // The buffer holds the same bytes and is moved into AdoptPixels, which takes its rows
        // over.
        TPixelBuffer block = TPixelBuffer::Allocate(rows.size());
        std::copy(rows.begin(), rows.end(), block.data());
        TBitmap adopted;
        ASSERT_TRUE(adopted.AdoptPixels(w, h, c.pf, d.Colors, std::move(block)));
        // The palettes must be equal, so a short table has to be filled up to the same entries on
        // both paths.
        ASSERT_EQ(adopted.Palette(), drawn.Palette()) << bits << " bits, " << c.colours << " colours";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(adopted.GetPixelARGB(x, y), drawn.GetPixelARGB(x, y))
                    << bits << " " << x << "," << y;
    }
    TBitmap b;
    // Four 24-bit rows of 12 bytes each need 48 bytes, so a 10-byte buffer is refused.
    EXPECT_FALSE(b.AdoptPixels(4, 4, TPixelFormat::pf24bit, {}, TPixelBuffer::Allocate(10))); // too short
    // Width 40,000 is refused even though the buffer holds the 40,000 bytes of its one 8-bit row,
    // and neither failure leaves pixels in b.
    EXPECT_FALSE(b.AdoptPixels(40000, 1, TPixelFormat::pf8bit, {}, TPixelBuffer::Allocate(40000)));
    EXPECT_TRUE(b.Empty());
}

} // namespace
