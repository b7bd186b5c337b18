// WMF (with and without the placeable header) and EMF, made by hand from the formats'
// descriptions (no program on this machine writes or reads them as a peer): shapes in pens
// and brushes, an embedded DIB and text land where the records put them.
#include "platform/Files.h"
#include "razaruv/codec1_helpers.h"

using namespace codec1;
using vellorin::ByteWriter;

// Fontconfig, which draws the text, keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr std::uint32_t kRed = 0x000000FF, kBlue = 0x00FF0000; // COLORREF 0x00BBGGRR

// One WMF record: size in 16-bit words, function, parameters.
void WmfRecord(ByteWriter& w, std::uint16_t fn, std::initializer_list<std::uint16_t> params) {
    w.u32le(3 + std::uint32_t(params.size()));
    w.u16le(fn);
    for (auto p : params)
        w.u16le(p);
}

// A 60 x 20 picture: red rectangle (0,0)-(20,10), blue ellipse in (20,0)-(40,20), a 2 x 1
// DIB (green, black) stretched over (0,10)-(20,20), and "Hi" in black at (42,2).
std::vector<std::uint8_t> Wmf(bool placeable, bool withEof = true) {
    ByteWriter w;
    if (placeable) {
        w.u32le(0x9AC6CDD7);                              // key
        w.u16le(0);                                       // handle
        w.u16le(0), w.u16le(0), w.u16le(60), w.u16le(20); // bounding box left, top, right, bottom
        w.u16le(96);                                      // units per inch: one unit is one pixel
        w.u32le(0);
        w.u16le(0); // checksum (not checked)
    }
    const std::size_t start = w.size();
    w.u16le(1), w.u16le(9), w.u16le(0x0300); // in memory, 9-word header, version 3
    w.u32le(0);                              // size in words, patched below
    w.u16le(4);                              // object slots
    w.u32le(0), w.u16le(0);
    if (!placeable) {
        WmfRecord(w, 0x020B, {0, 0});   // SETWINDOWORG y, x
        WmfRecord(w, 0x020C, {20, 60}); // SETWINDOWEXT y, x
    }
    WmfRecord(w, 0x02FC, {0, kRed & 0xFFFF, kRed >> 16, 0}); // CREATEBRUSHINDIRECT solid red -> slot 0
    WmfRecord(w, 0x012D, {0});                               // SELECTOBJECT 0
    WmfRecord(w, 0x02FA, {5, 0, 0, 0, 0});                   // CREATEPENINDIRECT null pen -> slot 1
    WmfRecord(w, 0x012D, {1});
    WmfRecord(w, 0x041B, {10, 20, 0, 0});                      // RECTANGLE bottom, right, top, left
    WmfRecord(w, 0x02FC, {0, kBlue & 0xFFFF, kBlue >> 16, 0}); // blue brush -> slot 2
    WmfRecord(w, 0x012D, {2});
    WmfRecord(w, 0x0418, {20, 40, 0, 20}); // ELLIPSE
    // STRETCHDIB: rop SRCCOPY, usage DIB_RGB_COLORS, source 2x1 at (0,0), destination 20x10 at (0,10).
    w.u32le(3 + 2 + 1 + 8 + 20 + 4);
    w.u16le(0x0F43);
    w.u32le(0x00CC0020), w.u16le(0);
    w.u16le(1), w.u16le(2), w.u16le(0), w.u16le(0);               // source height, width, y, x
    w.u16le(10), w.u16le(20), w.u16le(10), w.u16le(0);            // destination height, width, y, x
    w.u32le(40), w.i32le(2), w.i32le(1), w.u16le(1), w.u16le(24); // BITMAPINFOHEADER 2x1, 24 bits
    w.zeros(24);
    w.u8(0), w.u8(255), w.u8(0), w.u8(0), w.u8(0), w.u8(0), w.u16le(0); // green, black, padding
    WmfRecord(w, 0x0102, {1});                                          // SETBKMODE transparent
    WmfRecord(w, 0x0209, {0, 0});                                       // SETTEXTCOLOR black
    WmfRecord(w, 0x02FB,
              {std::uint16_t(-14), 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0}); // CREATEFONTINDIRECT -> slot 3
    WmfRecord(w, 0x012D, {3});
    WmfRecord(w, 0x0521, {2, 'H' | 'i' << 8, 2, 42}); // TEXTOUT count, "Hi", y, x
    if (withEof) WmfRecord(w, 0x0000, {});            // EOF
    w.patch32le(start + 6, std::uint32_t((w.size() - start) / 2));
    return w.buffer();
}

// One EMF record: type, size, parameters as 32-bit values.
void EmfRecord(ByteWriter& w, std::uint32_t type, std::initializer_list<std::uint32_t> params) {
    w.u32le(type);
    w.u32le(8 + 4 * std::uint32_t(params.size()));
    for (auto p : params)
        w.u32le(p);
}

// The same picture as an EMF, frame 60 x 20 pixels at 96 dpi on a 96-dpi reference device.
std::vector<std::uint8_t> Emf(bool withEof = true) {
    ByteWriter w;
    w.u32le(1), w.u32le(88);                                // EMR_HEADER, size
    w.i32le(0), w.i32le(0), w.i32le(59), w.i32le(19);       // bounds in device pixels
    w.i32le(0), w.i32le(0), w.i32le(1588), w.i32le(529);    // frame in 0.01 mm
    w.u32le(0x464D4520), w.u32le(0x10000);                  // " EMF", version
    w.u32le(0), w.u32le(0);                                 // bytes, records: patched below
    w.u16le(4), w.u16le(0);                                 // handles, reserved
    w.u32le(0), w.u32le(0), w.u32le(0);                     // description, palette entries
    w.i32le(960), w.i32le(960), w.i32le(254), w.i32le(254); // device 960 px = 254 mm
    std::uint32_t records = 1;
    auto rec = [&](std::uint32_t type, std::initializer_list<std::uint32_t> params) {
        EmfRecord(w, type, params), ++records;
    };
    rec(39, {1, 0, kRed, 0}); // CREATEBRUSHINDIRECT ih 1 solid red
    rec(37, {1});             // SELECTOBJECT 1
    rec(37, {0x80000008});    // SELECTOBJECT stock NULL_PEN
    rec(43, {0, 0, 20, 10});  // RECTANGLE
    rec(39, {2, 0, kBlue, 0});
    rec(37, {2});
    rec(42, {20, 0, 40, 20}); // ELLIPSE
    // clang-format off
    // STRETCHDIBITS: bounds, destination (0,10), source (0,0) 2 x 1, header at 80 (40 bytes),
    // bits at 120 (8 bytes), DIB_RGB_COLORS, SRCCOPY, destination size 20 x 10.
    rec(81, {0, 10, 19, 19, 0, 10, 0, 0, 2, 1, 80, 40, 120, 8, 0, 0x00CC0020, 20, 10,
             40, 2, 1, 1 | 24 << 16, 0, 0, 0, 0, 0, 0,        // BITMAPINFOHEADER 2 x 1, 24 bits
             0x00FF00, 0, 0});                                 // green, black, padding
    rec(18, {1});                                             // SETBKMODE transparent
    rec(24, {0});                                             // SETTEXTCOLOR black
    rec(82, {3, std::uint32_t(-14), 0, 0, 0, 700, 0, 0, 0,    // EXTCREATEFONTINDIRECTW ih 3, bold, -14
             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // clang-format on
    rec(37, {3});
    // EXTTEXTOUTW: bounds, graphics mode, scales, reference (42,2), 2 chars at offset 76, options, rect, dx
    // at 80.
    rec(84, {0, 0, 0, 0, 1, 0, 0, 42, 2, 2, 76, 0, 0, 0, 0, 0, 80, 'H' | 'i' << 16, 8, 8});
    if (withEof) rec(14, {0, 16, 20}); // EOF
    w.patch32le(48, std::uint32_t(w.size()));
    w.patch32le(52, records);
    return w.buffer();
}

void ExpectPicture(const INFOSTR* img) {
    ASSERT_EQ(img->width, 60u);
    ASSERT_EQ(img->height, 20u);
    ASSERT_EQ(img->bitcount, 24u);
    const auto px = Pixels(img);
    auto at = [&](int x, int y) { return px[std::size_t(y) * 60 + std::size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(5, 5), 0xFF0000u) << "red rectangle";
    EXPECT_EQ(at(30, 10), 0x0000FFu) << "blue ellipse";
    EXPECT_EQ(at(21, 1), 0xFFFFFFu) << "outside the ellipse stays white";
    EXPECT_EQ(at(5, 15), 0x00FF00u) << "left half of the DIB";
    EXPECT_EQ(at(15, 15), 0x000000u) << "right half of the DIB";
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 41; x < 60; ++x)
            dark += at(x, y) != 0xFFFFFF;
    EXPECT_GT(dark, 10) << "text drawn";
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(at(59, y) == 0xFFFFFF || at(58, y) != 0xFFFFFF, true);
}

TEST(Wmf, PlaceablePictureIsDrawnAtItsBoundingBox) {
    TempDir dir;
    WriteAll(dir.File("p.wmf"), Wmf(true));
    int rc;
    Record img = Load(wmf_load_image, dir.File("p.wmf"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    ExpectPicture(img.get());
}

TEST(Wmf, PictureWithoutPlaceableHeaderUsesItsWindow) {
    TempDir dir;
    WriteAll(dir.File("s.wmf"), Wmf(false));
    int rc;
    Record img = Load(wmf_load_image, dir.File("s.wmf"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    ExpectPicture(img.get());
}

TEST(Emf, PictureIsDrawnAtItsFrame) {
    TempDir dir;
    WriteAll(dir.File("p.emf"), Emf());
    int rc;
    Record img = Load(emf_load_image, dir.File("p.emf"), &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    ExpectPicture(img.get());
}

TEST(Metafiles, EveryPrefixFailsAndTheEndRecordIsRequired) {
    TempDir dir;
    const std::string file = dir.File("d");
    struct {
        Loader load;
        std::vector<std::uint8_t> bytes, noEnd;
    } cases[] = {{wmf_load_image, Wmf(true), Wmf(true, false)},
                 {wmf_load_image, Wmf(false), Wmf(false, false)},
                 {emf_load_image, Emf(), Emf(false)}};
    for (const auto& c : cases) {
        for (std::size_t n = 0; n < c.bytes.size(); ++n) {
            WriteAll(file, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.begin() + std::ptrdiff_t(n)));
            int rc;
            Record r = Load(c.load, file, &rc);
            EXPECT_NE(rc, ER_SUCCESS) << n;
            EXPECT_EQ(r->p_bit_data, nullptr);
        }
        WriteAll(file, c.noEnd);
        int rc;
        Load(c.load, file, &rc);
        EXPECT_EQ(rc, ER_BADIMAGE);
    }
}

TEST(Metafiles, OverwrittenSizesAndCountsFailOrAreSkipped) {
    TempDir dir;
    const std::string file = dir.File("d");
    auto load = [&](Loader l, const std::vector<std::uint8_t>& b) {
        WriteAll(file, b);
        int rc;
        Load(l, file, &rc);
        return rc;
    };
    std::vector<std::uint8_t> w = Wmf(true);
    auto put32 = [](std::vector<std::uint8_t> f, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f.at(at + i) = std::uint8_t(v >> (8 * i));
        return f;
    };
    EXPECT_EQ(load(wmf_load_image, put32(w, 22 + 6, 0x7FFFFFFF)), ER_BADIMAGE);  // size in words
    EXPECT_EQ(load(wmf_load_image, put32(w, 22 + 18, 0xFFFFFFFF)), ER_BADIMAGE); // first record's size
    EXPECT_EQ(load(wmf_load_image, put32(w, 22 + 18, 0)), ER_BADIMAGE);          // a record of no size
    std::vector<std::uint8_t> huge = w;
    huge[6] = 0xFF, huge[7] = 0x7F, huge[10] = 0, huge[11] = 0x80; // box 32767 wide, from -32768
    huge[14] = 1, huge[15] = 0;                                    // one unit per inch
    EXPECT_EQ(load(wmf_load_image, huge), ER_SUCCESS) << "reduced to the largest page, not refused";

    // Counts inside drawing records larger than the record: the record is skipped.
    std::vector<std::uint8_t> e = Emf();
    EXPECT_EQ(load(emf_load_image, put32(e, 48, 0xFFFFFFF0)), ER_BADIMAGE);     // header byte count
    EXPECT_EQ(load(emf_load_image, put32(e, 88 + 4, 0x7FFFFFF0)), ER_BADIMAGE); // first record's size
    EXPECT_EQ(load(emf_load_image, put32(e, 88 + 4, 6)), ER_BADIMAGE);          // size below 8
    EXPECT_EQ(load(emf_load_image, put32(e, 8 + 16 + 8, 0)), ER_BADIMAGE);      // frame of no width
    const std::size_t dib = 88 + 24 + 12 + 12 + 24 + 24 + 12 + 24;              // the STRETCHDIBITS record
    ASSERT_EQ(e[dib], 81);
    EXPECT_EQ(load(emf_load_image, put32(e, dib + 48, 0xFFFFFF00)), ER_SUCCESS);     // header offset outside
    EXPECT_EQ(load(emf_load_image, put32(e, dib + 80 + 4, 0x7FFFFFFF)), ER_SUCCESS); // DIB width
    EXPECT_EQ(load(emf_load_image, put32(e, 88 + 24 + 8, 0xFFFF)), ER_SUCCESS); // object slot out of range
}

TEST(Metafiles, RunawayRecordStreamIsBounded) {
    std::vector<std::uint8_t> w = Wmf(true, false);
    ByteWriter more;
    for (int i = 0; i < 210000; ++i)
        WmfRecord(more, 0x001E, {}); // SAVEDC, endlessly
    w.insert(w.end(), more.buffer().begin(), more.buffer().end());
    WmfRecord(more, 0, {});
    w.insert(w.end(), {3, 0, 0, 0, 0, 0});
    for (int i = 0; i < 4; ++i)
        w[22 + 6 + i] = std::uint8_t(((w.size() - 22) / 2) >> (8 * i));
    TempDir dir;
    WriteAll(dir.File("r.wmf"), w);
    int rc;
    Load(wmf_load_image, dir.File("r.wmf"), &rc);
    EXPECT_EQ(rc, ER_BADIMAGE) << "more records than are ever played";
}

TEST(Metafiles, ForeignFilesAreNotMetafiles) {
    TempDir dir;
    WriteAll(dir.File("x"), std::vector<std::uint8_t>(120, 'x'));
    int rc;
    Load(wmf_load_image, dir.File("x"), &rc);
    EXPECT_EQ(rc, ER_NONIMAGE);
    Load(emf_load_image, dir.File("x"), &rc);
    EXPECT_EQ(rc, ER_NONIMAGE);
}

} // namespace
