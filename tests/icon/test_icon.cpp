// TQvIcon: page acceptance, best-page choice, comparison, ICO writing, ILB records, new pages.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "icon/PageBuilder.h"
#include "icon/uIcon.h"
#include "icon/uNameText.h"
#include "platform/TBitmap.h"

using namespace vellorin;
using vellorin::test::MakeHeaderPage;
using vellorin::test::MakePage;
using vellorin::test::PageSpec;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector, so the size
// checks on it fail instead of throwing.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each call makes sure the icon_tests folder under the test temp folder exists, so tests can write
// into it in any order; a later save to the same name overwrites the file.
std::string TempPath(const std::string& name) {
    auto dir = std::filesystem::path(testing::TempDir()) / "icon_tests";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// The page is only a header with the doubled height h * 2, padded with zeros to 64 bytes. A
// failing ASSERT_TRUE here returns only from this helper, so the calling test goes on with one
// page fewer.
void AddSized(TQvIcon& icon, int w, int h, int bits) {
    ASSERT_TRUE(icon.AddPage(MakeHeaderPage(w, h * 2, bits, 64)));
}

// A minimal PNG stream head: signature and IHDR (the model reads nothing further).
std::vector<std::uint8_t> PngHead(std::uint32_t w, std::uint32_t h, std::uint8_t depth,
                                  std::uint8_t colorType) {
    // Eight signature bytes, then a chunk length of 13 and the chunk type IHDR.
    std::vector<std::uint8_t> p = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                   0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // Width, then height, each big-endian with the most significant byte first: 256 becomes 00 00
    // 01 00.
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            p.push_back(std::uint8_t(v >> s));
    // Depth and colour type, then three zero bytes for compression, filter and interlace, and four
    // zero bytes where the chunk CRC would sit.
    p.insert(p.end(), {depth, colorType, 0, 0, 0, 0, 0, 0, 0});
    return p;
}

} // namespace

TEST(IconPages, RefusesUnacceptableHeadersWithoutTouchingLastError) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> page;
    };
    // Each case fails a different check: zero width, negative doubled height, zero bit count, 10
    // bytes where a 40-byte header is needed, and a PNG signature with no IHDR after it.
    const Case cases[] = {
        {"width 0", MakeHeaderPage(0, 32, 8, 64)},
        {"negative height", MakeHeaderPage(16, -32, 8, 64)},
        {"bit count 0", MakeHeaderPage(16, 32, 0, 64)},
        {"shorter than a header", std::vector<std::uint8_t>(10, 1)},
        {"PNG signature without IHDR",
         std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
    };
    for (const auto& c : cases) {
        TQvIcon icon;
        // A sentinel value: if a refused page wrote LastError, the check below would see the
        // change.
        icon.LastError = "before";
        EXPECT_FALSE(icon.AddPage(c.page)) << c.name;
        EXPECT_EQ(icon.PageCount(), 0) << c.name;
        EXPECT_EQ(icon.LastError, "before") << c.name;
        EXPECT_FALSE(icon.Modified) << c.name;
    }
}

TEST(IconPages, KeepsAPrivateCopyAndRefusesA52ndPage) {
    TQvIcon icon;
    // The default spec is 16 x 16 at 8 bits: 40 header bytes, a 1024-byte colour table, 256 colour
    // bytes and 64 mask bytes.
    auto page = MakePage({});
    // Every add up to MaxPages succeeds; the extra add after it is refused, leaving 51 pages.
    for (int i = 0; i < TQvIcon::MaxPages; ++i)
        ASSERT_TRUE(icon.AddPage(page));
    EXPECT_FALSE(icon.AddPage(page));
    EXPECT_EQ(icon.PageCount(), 51);
    // Flipping a byte of the caller's buffer after adding must not show in page 0, which proves
    // AddPage stored its own copy.
    page[100] ^= 0xFF;
    EXPECT_NE(icon.Page(0)[100], page[100]);
    EXPECT_TRUE(icon.Modified);
}

TEST(IconPages, DeletePageOutOfRangeStillMarksModified) {
    TQvIcon icon;
    AddSized(icon, 16, 16, 4);
    icon.Modified = false;
    // Index 1 is past the only page: nothing is removed, yet Modified is set again.
    icon.DeletePage(1);
    EXPECT_EQ(icon.PageCount(), 1);
    EXPECT_TRUE(icon.Modified);
    icon.DeletePage(0);
    EXPECT_EQ(icon.PageCount(), 0);
}

TEST(IconPages, PngPagesTakeTheirSizeAndDepthFromTheHeader) {
    TQvIcon icon;
    // Colour type 6 is RGBA in PNG, so 8 bits per channel over four channels gives the expected
    // bit count of 32.
    ASSERT_TRUE(icon.AddPage(PngHead(256, 256, 8, 6)));
    TPageInfo info = icon.PageInfo(0);
    EXPECT_TRUE(info.Png);
    EXPECT_EQ(info.Width, 256);
    // Height is compared with a floating value, since a doubled height can be odd, as the 32.5
    // case below shows.
    EXPECT_EQ(info.Height, 256.0);
    EXPECT_EQ(info.BitCount, 32);
    EXPECT_TRUE(icon.HasPageOfSize(256, 256));
    EXPECT_EQ(icon.FindPage(256, 256, 32), 0);
    // The caption joins width x height with the colour format name of the bit count.
    EXPECT_EQ(PageCaption(info), "256x256, Windows XP");
}

TEST(IconPages, ColourFormatNamesAndCaptions) {
    const std::pair<int, const char*> names[] = {
        {1, "Mono"},          {4, "16 Color"},    {8, "256 Color"},   {15, "15-Bit Color"},
        {16, "16-Bit Color"}, {24, "True Color"}, {32, "Windows XP"}, {2, "Unknown"}};
    // A bit count not in the list, such as 2, gives Unknown.
    for (auto [bits, name] : names)
        EXPECT_EQ(ColorFormatName(bits), name);
    TQvIcon icon;
    // Doubled height 65 gives a height of 32.5, which the caption shows as 32.
    ASSERT_TRUE(icon.AddPage(MakeHeaderPage(32, 65, 8, 64))); // odd doubled height: 32.5
    EXPECT_EQ(PageCaption(icon.PageInfo(0)), "32x32, 256 Color");
}

TEST(FindPage, FollowsTheOrderRules) {
    struct Page {
        int w, h, bits;
    };
    struct Case {
        const char* name;
        std::vector<Page> pages;
        int w, h, bits, expected;
    };
    // For the area cases: asked 24 x 24 = 576 against 256 (difference 320) and 1024 (difference
    // 448) gives page 0; 16 x 16 = 256 against 65536 differs by 65280, below 99999, so page 1;
    // 262144 and 1048576 both differ by more, so the answer stays 0. Equal differences keep the
    // first page, and an empty icon still answers 0.
    const Case cases[] = {
        {"exact 8 then 4, asked 4: highest bits wins", {{32, 32, 8}, {32, 32, 4}}, 32, 32, 4, 0},
        {"exact 4 then 8, asked 4: stops at 4", {{32, 32, 4}, {32, 32, 8}}, 32, 32, 4, 0},
        {"exact 4 then 8, asked 32: 8 wins", {{32, 32, 4}, {32, 32, 8}}, 32, 32, 32, 1},
        {"closest by area", {{16, 16, 8}, {32, 32, 8}}, 24, 24, 32, 0},
        {"difference below 99999 counts", {{512, 512, 8}, {256, 256, 8}}, 16, 16, 8, 1},
        {"nothing within 99999 gives page 0", {{512, 512, 8}, {1024, 1024, 8}}, 16, 16, 8, 0},
        {"first page wins a tie", {{16, 16, 8}, {16, 16, 8}}, 20, 20, 4, 0},
        {"no pages", {}, 32, 32, 8, 0},
    };
    for (const auto& c : cases) {
        TQvIcon icon;
        for (auto p : c.pages)
            AddSized(icon, p.w, p.h, p.bits);
        EXPECT_EQ(icon.FindPage(c.w, c.h, c.bits), c.expected) << c.name;
    }
}

TEST(IconPages, SizeAndStandardnessQueries) {
    struct Case {
        int w, h;
        bool nonStandard;
    };
    // By these cases 16, 48 and 272 square count as standard, while 256 square, 20 square and the
    // non-square 32 x 16 do not; an icon with no pages has no non-standard page.
    const Case cases[] = {{16, 16, false},   {48, 48, false}, {256, 256, true},
                          {272, 272, false}, {20, 20, true},  {32, 16, true}};
    for (auto c : cases) {
        TQvIcon icon;
        AddSized(icon, c.w, c.h, 8);
        EXPECT_EQ(icon.HasNonStandardPage(), c.nonStandard) << c.w << "x" << c.h;
        EXPECT_TRUE(icon.HasPageOfSize(c.w, c.h));
        EXPECT_TRUE(icon.HasBitCount(8));
        EXPECT_FALSE(icon.HasBitCount(4));
    }
    EXPECT_FALSE(TQvIcon().HasNonStandardPage());
}

TEST(IconCompare, SameAsComparesPagesInOrderNotNames) {
    // The two pages differ in size and depth, so swapping their order changes the icon's content.
    auto a = MakePage({.Width = 16, .Height = 16, .Bits = 4});
    auto b = MakePage({.Width = 32, .Height = 32, .Bits = 8});
    TQvIcon x, y, z;
    x.AddPage(a), x.AddPage(b), x.SetName("one");
    y.AddPage(a), y.AddPage(b), y.SetName("two");
    z.AddPage(b), z.AddPage(a);
    // Different names still compare equal and hash alike, since only the page bytes in order
    // count; z holds the same pages swapped and differs.
    EXPECT_TRUE(x.SameAs(y));
    EXPECT_EQ(x.ContentHash(), y.ContentHash());
    EXPECT_FALSE(x.SameAs(z));
    // The last byte lies in the AND mask; putting this copy back as y's second page changes that
    // one byte only, and that alone makes the icons differ.
    b.back() ^= 1;
    y.DeletePage(1);
    y.AddPage(b);
    EXPECT_FALSE(x.SameAs(y));
}

TEST(IconCompare, AssignCopiesNameAndPagesAndIsModified) {
    TQvIcon src, dst;
    src.AddPage(MakePage({}));
    src.SetName("Folder");
    dst.Assign(src);
    EXPECT_TRUE(dst.SameAs(src));
    EXPECT_EQ(dst.Name(), "Folder");
    // Assign counts as a change of the destination even though it now equals the source.
    EXPECT_TRUE(dst.Modified);
}

TEST(IconNames, AreCutTo255Bytes) {
    TQvIcon icon;
    // A 300-byte name keeps its first 255 bytes.
    icon.SetName(std::string(300, 'x'));
    EXPECT_EQ(icon.Name().size(), 255u);
}

TEST(IconNames, UTF8NamesAreCutBeforeACharacterThatWouldCross255Bytes) {
    struct Case {
        std::string name;
        std::size_t kept;
    };
    // Valid UTF-8 sequences of two, three and four bytes, placed so that a plain cut at byte 255
    // would split them.
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", note = "\xF0\x9D\x84\x9E";
    const Case cases[] = {
        {std::string(254, 'x') + e, 254},          // the two-byte character would end at 256
        {std::string(253, 'x') + euro + "y", 253}, // three bytes from 254 to 256
        {std::string(252, 'x') + note, 252},       // four bytes from 253 to 256
        {std::string(253, 'x') + e + "yz", 255},   // ends exactly at 255: kept
        {std::string(300, '\xE9'), 255},           // Windows-1252 text is cut at the byte
    };
    for (const Case& c : cases) {
        TQvIcon icon;
        icon.SetName(c.name);
        EXPECT_EQ(icon.Name(), c.name.substr(0, c.kept)) << c.kept;
        // Only valid input is checked for valid output, since the last case starts out invalid.
        if (IsValidUtf8(c.name)) {
            EXPECT_TRUE(IsValidUtf8(icon.Name())) << c.kept;
        }
    }
}

TEST(IcoFile, WritesDirectoryOffsetsAndPagesInOrder) {
    TQvIcon icon;
    // 744 and 2216 are the whole page sizes, which the directory entries must report as image
    // sizes.
    ASSERT_TRUE(icon.AddPage(MakeHeaderPage(32, 64, 4, 744)));
    ASSERT_TRUE(icon.AddPage(MakeHeaderPage(256, 512, 32, 2216)));
    std::string path = TempPath("two.ico");
    ASSERT_TRUE(icon.SaveToIconFile(path, false, 0, 0)) << icon.LastError;
    auto file = ReadAll(path);
    ByteReader r(file);
    // 6 header bytes, two 16-byte directory entries and both pages back to back.
    EXPECT_EQ(file.size(), 6u + 32 + 744 + 2216);
    EXPECT_EQ(r.u16At(0), 0);
    EXPECT_EQ(r.u16At(2), 1);
    EXPECT_EQ(r.u16At(4), 2);
    EXPECT_EQ(file[6], 32);
    EXPECT_EQ(r.u16At(6 + 6), 4); // bit count
    EXPECT_EQ(r.u32At(6 + 8), 744u);
    // The first image follows the header and both entries: 6 + 2 x 16 = 38.
    EXPECT_EQ(r.u32At(6 + 12), 38u); // first image offset
    // Bytes 22 and 23 are the width and height of the second entry, which starts at 6 + 16 = 22.
    EXPECT_EQ(file[22], 0);          // 256 is written as 0
    EXPECT_EQ(file[23], 0);
    // The second image follows the first: 38 + 744 = 782.
    EXPECT_EQ(r.u32At(22 + 12), 782u);
    // The page bytes are written unchanged at that offset.
    EXPECT_TRUE(std::equal(icon.Page(1).begin(), icon.Page(1).end(), file.begin() + 782));
}

TEST(IcoFile, EmptyIconWritesSixBytesAndPngPagesGetPlanesOne) {
    TQvIcon empty;
    std::string path = TempPath("empty.ico");
    ASSERT_TRUE(empty.SaveToIconFile(path, false, 0, 0));
    // No pages gives only the 6-byte header: no entries and no image data.
    EXPECT_EQ(ReadAll(path).size(), 6u);

    TQvIcon png;
    ASSERT_TRUE(png.AddPage(PngHead(48, 48, 8, 6)));
    auto image = png.IconFileImage();
    ByteReader r(image);
    EXPECT_EQ(image[6], 48);
    // Entry bytes 10 and 12 are the planes and bit count fields of the first entry; for this PNG
    // page they are 1 and the 32 bits the model takes from its IHDR.
    EXPECT_EQ(r.u16At(10), 1);
    EXPECT_EQ(r.u16At(12), 32);
}

TEST(IcoFile, FailedWriteLeavesTheEarlierFileAndSaysWhy) {
    TQvIcon icon;
    icon.AddPage(MakePage({}));
    // The folder does not exist, so the file cannot be created and LastError names the path.
    EXPECT_FALSE(icon.SaveToIconFile("/nonexistent-folder/x.ico", false, 0, 0));
    EXPECT_EQ(icon.LastError, "Cannot create file /nonexistent-folder/x.ico");

    std::string path = TempPath("kept.ico");
    { std::ofstream(path) << "earlier"; }
    TQvIcon none;
    // With no pages the save fails before the file is touched: the 7 bytes written earlier stay.
    EXPECT_FALSE(none.SaveToIconFileAtSize(path, 32, 32));
    EXPECT_EQ(none.LastError, "No image page");
    EXPECT_EQ(ReadAll(path).size(), 7u);
}

TEST(IcoFile, AtSizeUsesAnExactPageUnchangedElseMakesOne) {
    TQvIcon icon;
    auto page16 = MakePage({.Width = 16, .Height = 16, .Bits = 8});
    icon.AddPage(page16);
    std::string path = TempPath("at16.ico");
    ASSERT_TRUE(icon.SaveToIconFileAtSize(path, 16, 16)) << icon.LastError;
    auto file = ReadAll(path);
    // One entry means 6 + 16 = 22 bytes before the page, which is copied unchanged.
    ASSERT_EQ(file.size(), 22 + page16.size());
    EXPECT_TRUE(std::equal(page16.begin(), page16.end(), file.begin() + 22));

    // No 32 x 32 page exists, so a new page of that size is made for the file.
    ASSERT_TRUE(icon.SaveToIconFileAtSize(path, 32, 32)) << icon.LastError;
    file = ReadAll(path);
    ByteReader r(file);
    EXPECT_EQ(r.u16At(4), 1);
    EXPECT_EQ(file[6], 32);
    EXPECT_EQ(r.u32At(22 + 4), 32u); // biWidth
    EXPECT_EQ(r.u32At(22 + 8), 64u); // doubled height
    // Offset 22 + 14 is the header's bit count field.
    EXPECT_EQ(r.u16At(22 + 14), 24); // the converter makes 24-bit pages
}

TEST(IlbRecord, ReadsPagesAndNameAndRefusesBadCounts) {
    auto page = MakePage({});
    // Record layout as the loader reads it: u16 page count, then per page a u32 size and that many
    // bytes, then a u16 name length and the name bytes. A size above the real page is padded with
    // zeros.
    auto record = [&](std::uint16_t count, std::uint32_t size, std::string name, bool truncate = false) {
        ByteWriter w;
        w.u16le(count);
        for (int i = 0; i < count; ++i) {
            w.u32le(size);
            w.bytes(page.data(), std::min<std::size_t>(size, page.size()));
            if (size > page.size()) w.zeros(size - page.size());
        }
        w.u16le(static_cast<std::uint16_t>(name.size()));
        w.bytes(name.data(), name.size());
        auto out = w.buffer();
        // Halving the bytes cuts the record inside its pages, so the reader runs out.
        if (truncate) out.resize(out.size() / 2);
        return out;
    };
    TQvIcon icon;
    // The name field holds 9 bytes with a NUL after Disk: the name stops at the NUL, yet all 9
    // bytes are consumed, as atEnd shows.
    auto good = record(2, static_cast<std::uint32_t>(page.size()), std::string("Disk\0junk", 9));
    ByteReader r(good);
    ASSERT_TRUE(icon.LoadFromStream(r)) << icon.LastError;
    EXPECT_EQ(icon.PageCount(), 2);
    EXPECT_EQ(icon.Name(), "Disk");
    EXPECT_TRUE(r.atEnd());

    struct Bad {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // A count of 31 or 0 and a page size of 100001 fail with the same message; the cut record
    // fails with some message; no case keeps any page.
    const Bad bad[] = {
        {"count 31", record(31, static_cast<std::uint32_t>(page.size()), ""),
         "The icon's image count is failed."},
        {"count 0", record(0, 0, ""), "The icon's image count is failed."},
        {"page above 100000", record(1, 100001, ""), "The icon's image count is failed."},
        {"cut short", record(3, static_cast<std::uint32_t>(page.size()), "x", true), nullptr},
    };
    for (const auto& b : bad) {
        TQvIcon i;
        ByteReader br(b.bytes);
        EXPECT_FALSE(i.LoadFromStream(br)) << b.name;
        EXPECT_EQ(i.PageCount(), 0) << b.name;
        if (b.message)
            EXPECT_EQ(i.LastError, b.message) << b.name;
        else
            EXPECT_FALSE(i.LastError.empty()) << b.name;
    }
}

TEST(PagesFromBitmaps, TargetSizeFollowsTheUseSizeFlagAnd128Cap) {
    struct Case {
        int w, h;
        bool useSize;
        int tw, th;
        int expectW, expectH;
    };
    // Without the flag the width is capped at 128 while the height stays as it was, so 300 x 40
    // gives 128 x 40 and 200 x 100 gives 128 x 100, not a scaled 64; with the flag the target 48 x
    // 48 is used whatever the source.
    const Case cases[] = {
        {300, 40, false, 0, 0, 128, 40},
        {64, 64, false, 0, 0, 64, 64},
        {200, 100, false, 0, 0, 128, 100},
        {10, 20, true, 48, 48, 48, 48},
    };
    for (auto c : cases) {
        TBitmap bmp(c.w, c.h, TPixelFormat::pf24bit);
        TQvIcon icon;
        ASSERT_TRUE(icon.AddPageFromBitmap(bmp, c.useSize, c.tw, c.th)) << icon.LastError;
        ASSERT_EQ(icon.PageCount(), 1);
        TPageInfo info = icon.PageInfo(0);
        EXPECT_EQ(info.Width, c.expectW);
        EXPECT_EQ(info.Height, c.expectH);
        // A 24-bit bitmap gives a 24-bit page in every case.
        EXPECT_EQ(info.BitCount, 24);
    }
}

TEST(PagesFromBitmaps, AreaAveragingWhenShrinking) {
    // Alternate black and white columns shrink by two to an even grey.
    TBitmap bmp(256, 2, TPixelFormat::pf24bit);
    // Columns alternate black and white; 256 is above the 128 cap, so each output pixel covers
    // exactly one black and one white column.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            bmp.SetPixel(x, y, x % 2 ? clWhite : clBlack);
    TQvIcon icon;
    ASSERT_TRUE(icon.AddPageFromBitmap(bmp, false, 0, 0));
    auto page = icon.Page(0);
    // The test takes pixel bytes to start right after the 40-byte header; 128 pixels of 3 bytes
    // are the first row, each byte near 255 / 2 = 127.5.
    for (int i = 0; i < 128 * 3; ++i)
        ASSERT_NEAR(page[40 + i], 128, 1) << i;
}

TEST(PagesFromIconHandles, MakeSixteenColourPagesWithTheMask) {
    TBitmap color(16, 16, TPixelFormat::pf24bit), mask(16, 16, TPixelFormat::pf24bit);
    color.Canvas().BrushColor = RGB(255, 0, 0);
    color.Canvas().FillRect(Rect(0, 0, 16, 16));
    mask.Canvas().BrushColor = clBlack;
    // The mask is black everywhere but the one white pixel at (0, 0).
    mask.Canvas().FillRect(Rect(0, 0, 16, 16));
    mask.SetPixel(0, 0, clWhite);
    TQvIcon icon;
    ASSERT_TRUE(icon.AddPageFromIconHandle({&color, &mask}));
    TPageInfo info = icon.PageInfo(0);
    EXPECT_EQ(info.BitCount, 4);
    EXPECT_EQ(info.ClrUsed, 16u);
    // 40 header bytes, 16 colours of 4 bytes, 16 rows of 8 colour bytes (16 pixels at 4 bits) and
    // 16 mask rows of 2 bytes padded to 4.
    EXPECT_EQ(icon.PageSize(0), 40 + 64 + 8 * 16 + 4 * 16);
    TIconImage decoded;
    ASSERT_TRUE(DecodeIconPage(icon.Page(0), decoded));
    // The white mask pixel decodes as And 1 in the first entry, its black neighbour as 0.
    EXPECT_EQ(decoded.And[0], 1);
    EXPECT_EQ(decoded.And[1], 0);
    EXPECT_EQ(decoded.Xor[1] & 0xFFFFFF, 0xFF0000u); // pure red is one of the 16 colours
}
