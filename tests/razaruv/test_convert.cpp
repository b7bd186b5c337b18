// The converters: in-byte pixel order (1 and 4 bits), row order, and every depth group.
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

// Builds a w by h record of the given depth and stores values row by row, so values must hold at
// least w * h entries; entry y * w + x becomes pixel (x, y).
Record PackedRecord(std::uint32_t w, std::uint32_t h, std::uint32_t bits,
                    const std::vector<std::uint32_t>& values) {
    Record r = NewRecord();
    Allocate(r.get(), w, h, bits);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            SetPacked(RowOf(r.get(), y), x, bits, values[y * w + x]);
    return r;
}

// Copies the whole pixel buffer, row padding included: three 8-bit pixels give RowBytes = 4, so
// the bytes are {1, 2, 3, 0}.
std::vector<std::uint8_t> Bytes(const INFOSTR* r) {
    auto* p = static_cast<const std::uint8_t*>(r->p_bit_data);
    return std::vector<std::uint8_t>(p, p + RowBytes(r->width, r->bitcount) * r->height);
}

// Row 0 holds pixels 1,0,0,0,0,0,1,1 and 1, so pixel 0 gives bit 7 and pixels 6 and 7 give bits 1
// and 0 (0x83), and pixel 8 starts byte 1 (0x80). Row 1 starts at byte 4, and its pixel 1 gives
// 0x40. A second call must restore the original bytes.
TEST(CrossOrder, OneBitTurnsLeftmostPixelIntoTheHighBitAndBackAgain) {
    Record r = PackedRecord(9, 2, 1, {1, 0, 0, 0, 0, 0, 1, 1, 1, /**/ 0, 1, 0, 0, 0, 0, 0, 0, 0});
    const auto before = Bytes(r.get());
    _1_to_cross(r.get());
    const auto* p = static_cast<const std::uint8_t*>(r->p_bit_data);
    EXPECT_EQ(p[0], 0x83); // DIB order: pixel 0 in bit 7
    EXPECT_EQ(p[1], 0x80);
    EXPECT_EQ(p[4], 0x40);
    _1_to_cross(r.get());
    EXPECT_EQ(Bytes(r.get()), before);
}

// Row 0 (1, 2, 3) becomes 0x12, 0x30, with pixel 0 in the high nibble. Row 1 starts at byte 4 and
// begins 0x45. A second call swaps the nibbles back.
TEST(CrossOrder, FourBitSwapsNibblesAndBackAgain) {
    Record r = PackedRecord(3, 2, 4, {1, 2, 3, 4, 5, 6});
    const auto before = Bytes(r.get());
    _4_to_cross(r.get());
    const auto* p = static_cast<const std::uint8_t*>(r->p_bit_data);
    EXPECT_EQ(p[0], 0x12);
    EXPECT_EQ(p[1], 0x30);
    EXPECT_EQ(p[4], 0x45);
    _4_to_cross(r.get());
    EXPECT_EQ(Bytes(r.get()), before);
}

TEST(CrossOrder, OtherDepthsAreLeftAlone) {
    Record r = PackedRecord(3, 1, 8, {1, 2, 3});
    _1_to_cross(r.get());
    _4_to_cross(r.get());
    EXPECT_EQ(Bytes(r.get()), (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

// Rows of two 8-bit pixels are padded to 4 bytes. The flip reverses the rows in memory but Pixels
// must still read the same image.
TEST(VConv, TopDownRecordBecomesBottomUpWithTheSameImage) {
    Record r = PackedRecord(2, 3, 8, {1, 2, 3, 4, 5, 6});
    const auto pixels = Pixels(r.get());
    ASSERT_EQ(_v_conv(r.get()), 0);
    EXPECT_EQ(r->order, static_cast<std::uint32_t>(ORDER_BOTTOMUP));
    EXPECT_EQ(Bytes(r.get()), (std::vector<std::uint8_t>{5, 6, 0, 0, 3, 4, 0, 0, 1, 2, 0, 0}));
    EXPECT_EQ(Pixels(r.get()), pixels) << "entry 0 of the row addresses is still the top row";
    ASSERT_EQ(_v_conv(r.get()), 0);
    // Had the second call flipped again, byte 0 would be 1, not 5.
    EXPECT_EQ(Bytes(r.get())[0], 5) << "a bottom-up record stays as it is";
}

// A source depth and the depth its converter must give: 2 and 3 go through _23to4, 5 to 7 through
// _567to8.
struct IndexCase {
    std::uint32_t bits, expect;
};
void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.bits << " bits as " << c.expect;
}

class IndexDepths : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexDepths, IndicesAndPaletteAreKept) {
    const IndexCase c = GetParam();
    std::vector<std::uint32_t> values;
    // Spreads the indices over the whole range: with 2 bits, i = 0..3 gives 1, 2, 3, 0.
    for (std::uint32_t i = 0; i < 7 * 3; ++i)
        values.push_back((i * 5 + 1) % (1u << c.bits));
    Record r = PackedRecord(7, 3, c.bits, values);
    // A full palette with a different colour for each index, so a moved index or a lost entry
    // changes the compared pixels.
    r->pal_count = 1u << c.bits;
    for (std::uint32_t i = 0; i < r->pal_count; ++i)
        r->palette[i] = PALITEM{std::uint8_t(i), std::uint8_t(i * 2), std::uint8_t(255 - i), 0};
    // Record takes ownership of the converted record; the original r stays alive for the
    // comparison.
    Record out(c.expect == 4 ? _23to4(r.get()) : _567to8(r.get()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->bitcount, c.expect);
    EXPECT_EQ(out->pal_count, r->pal_count);
    EXPECT_EQ(Pixels(out.get()), Pixels(r.get()));
}

INSTANTIATE_TEST_SUITE_P(Groups, IndexDepths,
                         ::testing::Values(IndexCase{2, 4}, IndexCase{3, 4}, IndexCase{5, 8}, IndexCase{6, 8},
                                           IndexCase{7, 8}));

struct ColourCase {
    const char* name;
    std::uint32_t bits;
    std::uint32_t r, g, b, a; // masks of the source
    std::uint32_t value;      // one source pixel
    std::uint32_t expect;     // the converted pixel as stored (16: 5-5-5; 24: 0xRRGGBB; 32: 0xAARRGGBB)
};
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.bits << " bits, " << c.name;
}

class ColourDepths : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourDepths, PixelIsRescaledThroughItsMasks) {
    const ColourCase c = GetParam();
    // All six pixels hold the same value, so every position must convert to the same stored value.
    Record r = PackedRecord(3, 2, c.bits, std::vector<std::uint32_t>(6, c.value));
    r->r_mask = c.r, r->g_mask = c.g, r->b_mask = c.b, r->a_mask = c.a;
    // Depths up to 16 go to 16, 17 to 24 go to 24, and the rest go to 32.
    LPINFOSTR converted = c.bits <= 16   ? _9_10_11_12_13_14_15to16(r.get())
                          : c.bits <= 24 ? _17_18_19_20_21_22_23to24(r.get())
                                         : _25_26_27_28_29_30_31to32(r.get());
    Record out(converted);
    ASSERT_NE(out, nullptr);
    const std::uint32_t outBits = c.bits <= 16 ? 16 : c.bits <= 24 ? 24 : 32;
    EXPECT_EQ(out->bitcount, outBits);
    if (outBits == 16) {
        EXPECT_EQ(out->r_mask, 0x7C00u);
        EXPECT_EQ(out->g_mask, 0x03E0u);
        EXPECT_EQ(out->b_mask, 0x001Fu);
    } else {
        EXPECT_EQ(out->r_mask, 0xFF0000u);
        EXPECT_EQ(out->g_mask, 0x00FF00u);
        EXPECT_EQ(out->b_mask, 0x0000FFu);
    }
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(Packed(RowOf(out.get(), y), x, outBits), c.expect) << x << "," << y;
}

// For b12, 0xF0A gives red 15 of 15 -> 31, green 0, and blue 10 of 15 -> 21 (10 * 31 / 15 = 20.67,
// rounded). For b16rgb565half, green 32 of 63 becomes 16 of 31. With zero masks, b15default keeps
// a 5-5-5 value as it is. b24swapped and b32rgba check that reversed masks are read as given and
// that alpha is kept.
INSTANTIATE_TEST_SUITE_P(
    Groups, ColourDepths,
    ::testing::Values(ColourCase{"b12", 12, 0xF00, 0x0F0, 0x00F, 0, 0xF0A, 31u << 10 | 0 << 5 | 21},
                      ColourCase{"b15default", 15, 0, 0, 0, 0, 0x7FE0, 0x7FE0},
                      ColourCase{"b16rgb565", 16, 0xF800, 0x07E0, 0x001F, 0, 0xFFFF, 0x7FFF},
                      ColourCase{"b16rgb565half", 16, 0xF800, 0x07E0, 0x001F, 0, 0x0400, 16u << 5},
                      ColourCase{"b18", 18, 0x3F000, 0x00FC0, 0x0003F, 0, 0x3F03F, 0xFF00FF},
                      ColourCase{"b24swapped", 24, 0x0000FF, 0x00FF00, 0xFF0000, 0, 0x123456, 0x563412},
                      ColourCase{"b30", 30, 0x3FF00000, 0x000FFC00, 0x000003FF, 0, 0x3FF003FF, 0xFFFF00FF},
                      ColourCase{"b32rgba", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x80102030,
                                 0x80302010}),
    [](const auto& info) { return std::string(info.param.name); });

// An 8-bit source is outside every group, so each converter returns null. A null record also gives
// null.
TEST(DepthConverters, WrongDepthGivesNothing) {
    Record r = PackedRecord(2, 2, 8, {0, 1, 2, 3});
    EXPECT_EQ(_23to4(r.get()), nullptr);
    EXPECT_EQ(_567to8(r.get()), nullptr);
    EXPECT_EQ(_9_10_11_12_13_14_15to16(r.get()), nullptr);
    EXPECT_EQ(_17_18_19_20_21_22_23to24(r.get()), nullptr);
    EXPECT_EQ(_25_26_27_28_29_30_31to32(r.get()), nullptr);
    EXPECT_EQ(_23to4(nullptr), nullptr);
}

// Fills in every field that the converter must carry over to the record it builds.
TEST(DepthConverters, NewRecordTakesOverExtraImagesPlayOrderAndValues) {
    Record r = PackedRecord(2, 2, 2, {0, 1, 2, 3});
    r->pal_count = 4;
    r->info0 = 7, r->info3 = 9, r->colorkey = 0x00010203, r->imgnumbers = 2;
    // A 1 by 1 extra image, linked under r so its parent pointer has to move to the new record.
    LPSUBIMGBLOCK block = isirw_alloc_SUBIMGBLOCK();
    Allocate(block, 1, 1, 8);
    block->parents = r.get();
    r->psubimg = block;
    r->play_order = static_cast<std::uint32_t*>(std::malloc(2 * sizeof(std::uint32_t)));
    r->play_order[0] = 0, r->play_order[1] = 1, r->play_number = 2;

    Record out(_23to4(r.get()));
    ASSERT_NE(out, nullptr);
    // The new record must take the chain itself and point its parent at the new record. The old
    // record's pointers must be cleared, so that freeing r leaves the chain and play order alone.
    EXPECT_EQ(out->psubimg, block);
    EXPECT_EQ(block->parents, out.get());
    EXPECT_EQ(out->play_number, 2u);
    EXPECT_EQ(out->imgnumbers, 2u);
    EXPECT_EQ(out->info0, 7u);
    EXPECT_EQ(out->info3, 9u);
    EXPECT_EQ(out->colorkey, 0x00010203u);
    EXPECT_EQ(r->psubimg, nullptr) << "freeing the old record must not free the moved chain";
    EXPECT_EQ(r->play_order, nullptr);
}

} // namespace
