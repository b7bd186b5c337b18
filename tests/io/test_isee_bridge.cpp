// The codec bridge's own logic: the format table and its lookups, messages, assignment, and the
// records it builds and reads, checked through test formats whose entry points record what the
// bridge hands them.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "io/ISee.h"

namespace fs = std::filesystem;
using namespace vellorin;

namespace {

// A bridge with test formats added after the 26 real ones.
class TestBridge : public TISeeBitmap {
  public:
    using TISeeBitmap::RegisterFormat;
    // Counts the calls to Changed(), so a test can check how many change notifications one load or
    // one assignment raised.
    int changes = 0;

  protected:
    // Only increments the counter; the tests expect the bridge to call this once per load or
    // assignment, failing loads included.
    void Changed() override { ++changes; }
};

// Gives each test its own directory, keyed by process id and test name, so parallel runs and
// earlier runs do not share files.
fs::path TempDir() {
    fs::path dir =
        fs::temp_directory_path() / ("isee_bridge_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The directory is wiped before it is recreated because several tests count its entries to
    // prove that no temporary file was left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string rather than
// an error.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- The format table ----

struct Row {
    // The main extension, compared exactly against the entry's Ext.
    const char* ext;
    const char* description;
    // Further extensions joined with commas in table order, compared against Join's output; empty
    // when the entry has none.
    const char* extras;
    // multi is the expected MultiImage flag; save says whether the entry has a save function.
    bool multi, save;
    const char* depths; // bits, comma separated
    // Bit count of the entry's DefaultDepth, as BitsOfDepth gives it.
    int defaultBits;
};

// The expected entries in the bridge's own order: the check indexes both by position, so TIF must
// stay at index 22 for the FindFormat check.
const Row kTable[] = {
    {"ANI", "Animated Cursor", "", true, false, "", 32},
    {"BMP", "Windows Bitmap", "DIB", false, true, "1,4,8,16,24,32", 32},
    {"BW", "Black and White image", "", false, false, "", 32},
    {"CUR", "Cursor", "", false, false, "", 32},
    {"EMF", "Enhanced Metafile Format", "", false, false, "", 32},
    {"GIF", "Graphics Interchange Format", "", true, false, "", 32},
    {"ICO", "Icon", "", true, false, "", 32},
    {"JBG", "JBIG", "JBIG", false, false, "", 32},
    {"JPG", "JPEG", "JPEG", false, true, "8,24", 24},
    {"PCD", "Kodak PhotoCD format", "PCDS", false, false, "", 32},
    {"PCT", "Macintosh PICT", "PICT", false, false, "", 32},
    {"PCX", "PCX", "", false, true, "1,4,8,24", 24},
    {"PIC", "SoftImage PIC", "", false, true, "24", 24},
    {"PIX", "Alias PIX", "MATTE,ALPHA,MASK", false, true, "24", 24},
    {"PBM", "Portable Bitmap format", "PGM,PPM", false, true, "1,8,24", 24},
    {"PNG", "Portable Network Graphics", "", false, true, "1,2,4,8,24", 24},
    {"PSD", "Adobe Photoshop File", "", false, false, "", 32},
    {"RAS", "Sun Rasterfile Format", "", false, true, "24", 24},
    {"RLA", "Advanced Visualizer file", "", false, true, "24", 24},
    {"RLE", "ULAH RLE Format", "", false, true, "8,24", 24},
    {"SGI", "SGI Image File Format", "RGB,RGBA", false, true, "24", 24},
    {"TGA", "Targa image file format", "", false, true, "8,16,24,32", 32},
    {"TIF", "Tagged Image File Format", "TIFF", false, true, "1,4,8,24", 24},
    {"WMF", "Windows Metafile Format", "APM", false, false, "", 24},
    {"XBM", "X BitMap Format", "", false, true, "1", 1},
    {"XPM", "X PIxMap Format", "", false, true, "1,4,8", 8},
};

// Joins the first ExtraCount further extensions with commas and no spaces; with ExtraCount 0 the
// result is empty, matching the rows with "".
std::string Join(const TISeeImageIO& f) {
    std::string s;
    for (int i = 0; i < f.ExtraCount; ++i)
        s += (i ? "," : "") + f.ExtraExts[std::size_t(i)];
    return s;
}

// Walks every depth index in ascending order and appends the bits of those in the set, so the list
// comes out ordered by index, not by insertion.
std::string DepthList(TISeeDepthSet set) {
    std::string s;
    for (int i = 0; i < kISeeDepthCount; ++i)
        if (DepthInSet(set, i)) s += (s.empty() ? "" : ",") + std::to_string(BitsOfDepth(i));
    return s;
}

// Compares every table entry field by field with kTable and counts the load and save functions.
TEST(ISeeTable, HoldsTheTwentySixFormatsInOrder) {
    TISeeBitmap b;
    ASSERT_EQ(b.FormatCount(), 26);
    int loaders = 0, savers = 0;
    // Both sides are read by the same index, so a reordered or inserted entry fails here.
    for (int i = 0; i < 26; ++i) {
        const TISeeImageIO& f = b.Formats(i);
        const Row& r = kTable[i];
        // Puts the extension into every failure message inside this loop.
        SCOPED_TRACE(r.ext);
        EXPECT_EQ(f.Ext, r.ext);
        EXPECT_EQ(f.Description, r.description);
        EXPECT_EQ(Join(f), r.extras);
        EXPECT_EQ(f.MultiImage, r.multi);
        EXPECT_NE(f.LoadProc, nullptr);
        EXPECT_EQ(f.SaveProc != nullptr, r.save);
        EXPECT_EQ(DepthList(f.SaveDepths), r.depths);
        EXPECT_EQ(BitsOfDepth(f.DefaultDepth), r.defaultBits);
        // Adding a bool to an int counts it as 0 or 1.
        loaders += f.LoadProc != nullptr;
        savers += f.SaveProc != nullptr;
        EXPECT_FALSE(f.MultiImage && f.SaveProc) << "no saveable format is multi-image";
    }
    // Every entry can load; 15 is the number of kTable rows whose save flag is true.
    EXPECT_EQ(loaders, 26);
    EXPECT_EQ(savers, 15);
    // 0x7D has bits 0 and 2 to 6 set; those are the six depth indices DepthList turns into the BMP
    // row's 1,4,8,16,24,32.
    EXPECT_EQ(b.Formats(1).SaveDepths, 0x7D); // 1, 4, 8, 16, 24, 32 bits as a byte set
}

// Lookups ignore case, take an optional leading dot and match further extensions as well as main
// ones; a prefix such as "TI" matches nothing.
TEST(ISeeTable, GetSaveInfoFindsMainAndFurtherExtensionsInAnyForm) {
    TISeeBitmap b;
    struct Case {
        const char* ext;
        bool found;
        const char* depths;
        int defaultBits;
    } cases[] = {
        {"TIF", true, "1,4,8,24", 24},
        {".tif", true, "1,4,8,24", 24},
        {"TIFF", true, "1,4,8,24", 24},
        {".TiFf", true, "1,4,8,24", 24},
        {"dib", true, "1,4,8,16,24,32", 32},
        {"ppm", true, "1,8,24", 24},
        {"Rgba", true, "24", 24},
        {"mask", true, "24", 24},
        {"gif", true, "", 32},
        {"xbm", true, "1", 1},
        {"XYZ", false, "", 0},
        {"", false, "", 0},
        {".", false, "", 0},
        {"TI", false, "", 0},
    };
    // Load-only formats such as GIF are still found, with an empty depth set and a default of 32
    // bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        // Both outputs start at 0xAA, so a found lookup that failed to write them would be seen;
        // after a failed lookup they are not checked.
        TISeeDepthSet depths = 0xAA;
        std::uint8_t def = 0xAA;
        // ASSERT stops the test at the first wrong answer, since later checks rely on the outputs
        // having been written.
        ASSERT_EQ(b.GetSaveInfo(c.ext, depths, def), c.found);
        if (!c.found) continue;
        EXPECT_EQ(DepthList(depths), c.depths);
        EXPECT_EQ(BitsOfDepth(def), c.defaultBits);
    }
    // FindFormat returns the address of the table entry itself, so a further extension in lower
    // case resolves to the same object as Formats(22).
    EXPECT_EQ(b.FindFormat("tiff"), &b.Formats(22));
}

// Index 1 and indices 5 to 7 all give pf24bit; an index outside 0 to 7, shown with -1, falls back
// to pf24bit.
TEST(ISeeTable, PixelFormatForDepthIsTheFixedMapping) {
    const TPixelFormat expected[] = {TPixelFormat::pf1bit,  TPixelFormat::pf24bit, TPixelFormat::pf4bit,
                                     TPixelFormat::pf8bit,  TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                     TPixelFormat::pf24bit, TPixelFormat::pf24bit};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(PixelFormatForDepth(i), expected[i]) << i;
    EXPECT_EQ(PixelFormatForDepth(-1), TPixelFormat::pf24bit);
}

// The text is picked by the numeric code; code 0, code 9 and a negative code all give the generic
// text.
TEST(ISeeTable, ErrorTextsByCode) {
    const char* texts[] = {"Unknown error.",
                           "Canceled by user.",
                           "The file is bad image.",
                           "The file is not image file.",
                           "Out of system resource.",
                           "File read/write failed.",
                           "OS failed.",
                           "Not support this command.",
                           "Not support this file type.",
                           "Unknown error."};
    // Walks every code from 0 to 9 against the same-indexed text.
    for (int code = 0; code <= 9; ++code)
        EXPECT_EQ(ISeeErrorText(code), texts[code]) << code;
    EXPECT_EQ(ISeeErrorText(-1), "Unknown error.");
}

// A new bitmap has no pixels, quality 75, zero for both stored-type options and empty lists.
TEST(ISeeTable, ConstructionDefaults) {
    TISeeBitmap b;
    EXPECT_EQ(b.JpegQuality, 75);
    EXPECT_EQ(b.PnmStoredType, 0);
    EXPECT_EQ(b.TiffCompress, 0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.SubImages.Count(), 0);
    EXPECT_EQ(b.PlayOrder.Count(), 0);
}

// ---- Errors found before the library is called ----

TEST(ISeeErrors, SaveAndLoadRefusals) {
    // Each refusal is found before any format function runs, so none of them writes a file, not
    // even a temporary one.
    fs::path dir = TempDir();
    TISeeBitmap b;
    EXPECT_FALSE(b.SaveAs("BMP", (dir / "a.bmp").string()));
    EXPECT_EQ(b.LastError, "The image is empty.");

    // A zero width or height counts as empty, just like a bitmap that was never sized.
    b.SetSize(5, 0); // width x height = 0
    EXPECT_FALSE(b.SaveAs("BMP", (dir / "a.bmp").string()));
    EXPECT_EQ(b.LastError, "The image is empty.");

    b.SetSize(4, 4);
    // The file name is checked only once the image is known to be non-empty.
    EXPECT_FALSE(b.SaveAs("BMP", ""));
    EXPECT_EQ(b.LastError, "The file name is empty.");
    // ICO is in the table but has no save function, so it gets the same message as an unknown
    // extension.
    EXPECT_FALSE(b.SaveAs("ICO", (dir / "a.ico").string()));
    EXPECT_EQ(b.LastError, "No support this file type.");
    EXPECT_FALSE(b.SaveAs("XYZ", (dir / "a.xyz").string()));
    EXPECT_EQ(b.LastError, "No support this file type.");
    // The directory still has no entries, which shows that none of the refused saves left a
    // temporary file.
    EXPECT_TRUE(fs::is_empty(dir));

    // LoadFromFile reports nothing directly; the outcome is read through LastError and Empty().
    b.LoadFromFile("");
    EXPECT_EQ(b.LastError, "File name is empty.");
    EXPECT_TRUE(b.Empty());
    // The bitmap is given pixels first, so the failed load that follows must be what empties it.
    b.SetSize(4, 4);
    b.LoadFromFile((dir / "picture.xyz").string());
    EXPECT_EQ(b.LastError, "Not support this file type.");
    EXPECT_TRUE(b.Empty());
    // A name with no extension is treated as an unsupported type.
    b.LoadFromFile((dir / "noextension").string());
    EXPECT_EQ(b.LastError, "Not support this file type.");
    // Here the format is known and the PNG loader runs, but the file does not exist; the message
    // is the text for a read/write failure.
    b.LoadFromFile((dir / "missing.png").string());
    EXPECT_EQ(b.LastError, "File read/write failed.");
    EXPECT_TRUE(b.Empty());
    fs::remove_all(dir);
}

// ---- Records handed to a save entry ----

struct SavedRecord {
    // The save entry's view of the call, copied into owned storage so it can be checked after
    // SaveAs returns.
    std::string fileName;
    std::uint32_t width = 0, height = 0, bits = 0, order = 0, palCount = 0, colorkey = 0;
    std::uint32_t info[4] = {};
    std::uint16_t dataState = 0;
    std::uint32_t images = 0;
    std::vector<std::uint32_t> play;
    // Whole stored rows, padding included, taken from the first and last row addresses.
    std::vector<std::uint8_t> topRow, bottomRow;
    struct Block {
        std::uint32_t number, width, height;
        std::int32_t left, top;
        std::uint32_t f0, f1, f2;
        // True when the block's back links point to the previous block and to the main record.
        bool linked;
        std::vector<std::uint8_t> topRow;
    };
    std::vector<Block> blocks;
    // Starts at -1 so that a recorded 0 shows the parameter was actually read.
    std::int32_t param = -1;
};
// Global because the save entry is a plain function pointer whose arguments carry no user data.
SavedRecord g_saved;
// The code RecordingSave returns after writing its file, so tests can make a save fail at will.
int g_saveResult = ER_SUCCESS;

// Stands in for a library save function: it copies everything the bridge passes and then writes a
// file itself.
int RecordingSave(const char* filename, LPINFOSTR info, LPSAVESTR save) {
    SavedRecord& s = g_saved;
    // Cleared on each call so that nothing from an earlier save survives.
    s = {};
    s.fileName = filename;
    s.width = info->width;
    s.height = info->height;
    s.bits = info->bitcount;
    s.order = info->order;
    s.palCount = info->pal_count;
    s.colorkey = info->colorkey;
    s.info[0] = info->info0;
    s.info[1] = info->info1;
    s.info[2] = info->info2;
    s.info[3] = info->info3;
    s.dataState = info->data_state;
    s.images = info->imgnumbers;
    // A play_number of 0 copies an empty range, so no play order gives an empty vector.
    s.play.assign(info->play_order, info->play_order + info->play_number);
    // Rows are padded to 32-bit boundaries: 3 pixels at 24 bits make 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    std::size_t row = ((info->width * info->bitcount + 31) / 32) * 4;
    auto* top = static_cast<std::uint8_t*>(info->pp_line_addr[0]);
    // Height is at least 1 here because SaveAs refuses empty images before calling the entry.
    auto* bottom = static_cast<std::uint8_t*>(info->pp_line_addr[info->height - 1]);
    s.topRow.assign(top, top + row);
    s.bottomRow.assign(bottom, bottom + row);
    LPSUBIMGBLOCK prev = nullptr;
    // Follows the next pointers from psubimg, checking for each block that its prev is the one
    // visited before it and that parents is the main record.
    for (LPSUBIMGBLOCK b = info->psubimg; b; prev = b, b = b->next) {
        // Uses the block's own bit count, since extra images may differ in depth from the main
        // image.
        std::size_t brow = ((b->width * b->bitcount + 31) / 32) * 4;
        auto* btop = static_cast<std::uint8_t*>(b->pp_line_addr[0]);
        s.blocks.push_back({b->number, b->width, b->height, b->left, b->top, b->frame0, b->frame1, b->frame2,
                            b->prev == prev && b->parents == info,
                            std::vector<std::uint8_t>(btop, btop + brow)});
    }
    // First save parameter; the single-image test expects 0 for its format.
    s.param = save->para_value[0];
    // Writes part of a file, then reports the result the test asked for.
    std::FILE* f = std::fopen(filename, "wb");
    // A folder that does not exist makes fopen fail, and the read/write error code goes back to
    // the bridge.
    if (!f) return ER_FILERWERR;
    // The file is written even when the requested result is a failure, so a test can see whether
    // the bridge keeps or discards a file left by a failed save.
    std::fputs("partial", f);
    std::fclose(f);
    return g_saveResult;
}

// Checks the record built for a single-image save and how the written file reaches its final name.
TEST(ISeeSave, SingleImageRecordRowsAndParameters) {
    fs::path dir = TempDir();
    TestBridge b;
    // Depth index 5 is both the only save depth and the default; the 24 bits recorded below come
    // from it.
    b.RegisterFormat("ONE", "test single", false, nullptr, RecordingSave, DepthBit(5), 5);
    b.SetPixelFormat(TPixelFormat::pf24bit);
    b.SetSize(3, 2);
    // SetPixel takes x then y, so these two pixels are the first pixel of the top row and of the
    // bottom row.
    b.SetPixel(0, 0, RGB(10, 20, 30)); // top row
    b.SetPixel(0, 1, RGB(40, 50, 60)); // bottom row
    // The four Info values are passed through unchanged as info0 to info3.
    b.Info0 = 1, b.Info1 = 2, b.Info2 = 3, b.Info3 = 4;
    // With Transparent set, TransparentColor arrives as the record's colorkey.
    b.Transparent = true;
    b.TransparentColor = RGB(1, 2, 3);
    // One play-order entry is set, yet a single-image format receives none of it.
    b.PlayOrder.Add(7);
    g_saveResult = ER_SUCCESS;
    // SaveAs accepts the extension with a leading dot as well.
    ASSERT_TRUE(b.SaveAs(".one", (dir / "x.one").string())) << b.LastError;
    EXPECT_EQ(g_saved.width, 3u);
    EXPECT_EQ(g_saved.height, 2u);
    EXPECT_EQ(g_saved.bits, 24u);
    EXPECT_EQ(g_saved.dataState, SDT_COMPLETE);
    EXPECT_EQ(g_saved.images, 1u);
    EXPECT_TRUE(g_saved.play.empty()); // single-image formats get no play order
    EXPECT_TRUE(g_saved.blocks.empty());
    EXPECT_EQ(g_saved.colorkey, RGB(1, 2, 3));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_saved.info[i], std::uint32_t(i + 1));
    // Row-address entry 0 is the top row whatever the order in memory.
    EXPECT_EQ((std::vector<std::uint8_t>(g_saved.topRow.begin(), g_saved.topRow.begin() + 3)),
              (std::vector<std::uint8_t>{30, 20, 10}));
    // Stored bytes are in blue, green, red order, so RGB(40, 50, 60) reads back as 60, 50, 40.
    EXPECT_EQ((std::vector<std::uint8_t>(g_saved.bottomRow.begin(), g_saved.bottomRow.begin() + 3)),
              (std::vector<std::uint8_t>{60, 50, 40}));
    // The format has no parameters of its own, so the first save parameter arrives as 0.
    EXPECT_EQ(g_saved.param, 0);
    // The library writes beside the target, which then takes its place.
    EXPECT_NE(g_saved.fileName, (dir / "x.one").string());
    // The temporary lives in the target's directory, so the rename that replaces the target stays
    // within one folder.
    EXPECT_EQ(fs::path(g_saved.fileName).parent_path(), dir);
    // On success the temporary's content, "partial", becomes the target file.
    EXPECT_EQ(ReadAll(dir / "x.one"), "partial");
    // A single entry shows the temporary was renamed rather than copied.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// A failing save entry must leave the existing target untouched and must not leave its temporary
// behind.
TEST(ISeeSave, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    fs::path dir = TempDir();
    TestBridge b;
    b.RegisterFormat("ONE", "test single", false, nullptr, RecordingSave, DepthBit(5), 5);
    b.SetSize(2, 2);
    { std::ofstream(dir / "keep.one") << "good file"; }
    // A memory error code from the entry becomes the "Out of system resource." text.
    g_saveResult = ER_MEMORYERR;
    EXPECT_FALSE(b.SaveAs("ONE", (dir / "keep.one").string()));
    EXPECT_EQ(b.LastError, "Out of system resource.");
    // Code 9 has no specific text and is reported as unknown.
    g_saveResult = 9;
    EXPECT_FALSE(b.SaveAs("ONE", (dir / "keep.one").string()));
    EXPECT_EQ(b.LastError, "Unknown error.");
    g_saveResult = ER_SUCCESS;
    // The "partial" file written before each failure was discarded, not renamed over keep.one.
    EXPECT_EQ(ReadAll(dir / "keep.one"), "good file");
    // Only keep.one remains, so both temporaries were deleted.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A folder that does not exist: nothing can be written.
    EXPECT_FALSE(b.SaveAs("ONE", (dir / "no" / "such.one").string()));
    // Whether the bridge fails to create its temporary or RecordingSave's fopen fails, the text is
    // the one for a read/write failure.
    EXPECT_EQ(b.LastError, "File read/write failed.");
    fs::remove_all(dir);
}

// Checks that a multi-image save receives the play order and a linked chain of extra-image blocks.
TEST(ISeeSave, MultiImageChain) {
    fs::path dir = TempDir();
    TestBridge b;
    // Depth index 3 is both the only save depth and the default; the 8 bits recorded below come
    // from it.
    b.RegisterFormat("MUL", "test multi", true, nullptr, RecordingSave, DepthBit(3), 3);
    // An 8-bit main image is passed with a 256-entry palette.
    b.SetPixelFormat(TPixelFormat::pf8bit);
    b.SetSize(4, 4);
    // Adds 2, 1, 0 in that order; a multi-image format receives it unchanged.
    for (int i = 0; i < 3; ++i)
        b.PlayOrder.Add(std::uint32_t(2 - i));
    for (int i = 0; i < 2; ++i) {
        // Add returns the new entry with its Bitmap already allocated, so it can be set up
        // directly.
        TISeeSubImage& e = b.SubImages.Add();
        e.Left = 10 + i;
        e.Top = 20 + i;
        e.Frame0 = 100 + i;
        e.Frame1 = 200 + i;
        e.Frame2 = 300 + i;
        // The extra images are 24-bit while the main image is 8-bit; each block carries its own
        // depth.
        e.Bitmap->SetPixelFormat(TPixelFormat::pf24bit);
        e.Bitmap->SetSize(2 + i, 3);
        e.Bitmap->SetPixel(0, 0, RGB(1, 2, 3 + i));
    }
    g_saveResult = ER_SUCCESS;
    ASSERT_TRUE(b.SaveAs("MUL", (dir / "m.mul").string())) << b.LastError;
    EXPECT_EQ(g_saved.bits, 8u);
    EXPECT_EQ(g_saved.palCount, 256u);
    // Three images: the main one plus the two extra ones.
    EXPECT_EQ(g_saved.images, 3u);
    EXPECT_EQ(g_saved.play, (std::vector<std::uint32_t>{2, 1, 0}));
    ASSERT_EQ(g_saved.blocks.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto& blk = g_saved.blocks[i];
        // Blocks are numbered from 1 in list order.
        EXPECT_EQ(blk.number, i + 1);
        EXPECT_TRUE(blk.linked);
        EXPECT_EQ(blk.left, std::int32_t(10 + i));
        EXPECT_EQ(blk.top, std::int32_t(20 + i));
        EXPECT_EQ(blk.f0, 100 + i);
        EXPECT_EQ(blk.f1, 200 + i);
        EXPECT_EQ(blk.f2, 300 + i);
        EXPECT_EQ(blk.width, 2 + i);
        EXPECT_EQ(blk.height, 3u);
        // The first stored byte is blue, so it holds 3 + i from the pixel set above.
        EXPECT_EQ(blk.topRow[0], 3 + i); // blue of the top-left pixel
    }
    fs::remove_all(dir);
}

// ---- Records handed back by a load entry ----

// A load entry giving a 2 x 2 top-down 24-bit image with two 1-bit extra images, a play order,
// info values and a transparent colour; memory from malloc, as the library frees it.
int FakeLoad(const char*, LPINFOSTR info) {
    // Fills the record as a library loader would, so the bridge's conversion of it can be checked
    // without a real file.
    info->info0 = 11, info->info1 = 12, info->info2 = 13, info->info3 = 14;
    info->width = 2;
    info->height = 2;
    info->bitcount = 24;
    // Top-down means row 0 in memory is the top row; the bridge must turn that into its own row
    // order.
    info->order = ORDER_TOPDOWN;
    info->r_mask = 0xFF0000, info->g_mask = 0xFF00, info->b_mask = 0xFF;
    // Two rows of 2 pixels at 24 bits need 6 bytes each, padded to 8, so 16 bytes in all; calloc
    // zeroes the padding.
    auto* data = static_cast<std::uint8_t*>(std::calloc(16, 1));
    const std::uint8_t px[2][6] = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}}; // BGR
    std::memcpy(data, px[0], 6);
    std::memcpy(data + 8, px[1], 6);
    info->p_bit_data = data;
    // The row-address array comes from calloc as well, so it can be freed the same way as the
    // pixel data.
    info->pp_line_addr = static_cast<void**>(std::calloc(2, sizeof(void*)));
    info->pp_line_addr[0] = data;
    info->pp_line_addr[1] = data + 8;
    // A real colour key, green here, makes the bridge set Transparent.
    info->colorkey = RGB(0, 255, 0);
    // Three images: the main picture plus two extra blocks.
    info->imgnumbers = 3;
    info->play_number = 3;
    info->play_order = static_cast<std::uint32_t*>(std::malloc(3 * sizeof(std::uint32_t)));
    // The play order is deliberately not ascending, so a copy that reorders or sorts would be
    // noticed.
    info->play_order[0] = 0, info->play_order[1] = 2, info->play_order[2] = 1;
    LPSUBIMGBLOCK prev = nullptr;
    for (int i = 0; i < 2; ++i) {
        // Blocks come from the library's own allocator so that the library's cleanup can release
        // them.
        LPSUBIMGBLOCK b = isirw_alloc_SUBIMGBLOCK();
        b->number = std::uint32_t(i + 1);
        // Positions 1 and 6 across and 2 and 9 down, so each block can be told apart after
        // loading.
        b->left = 5 * i + 1;
        b->top = 7 * i + 2;
        b->frame0 = 40 + i;
        b->width = 8;
        b->height = 1;
        // 8 pixels at 1 bit fill a single byte, padded to 4 bytes for the row.
        b->bitcount = 1;
        b->order = ORDER_TOPDOWN;
        b->pal_count = 2;
        // Palette entry 1 is white; the checks read entry 0 back as black.
        b->palette[1] = PALITEM{255, 255, 255, 0};
        auto* bits = static_cast<std::uint8_t*>(std::calloc(4, 1));
        bits[0] = 0x01; // library order: lowest bit = leftmost pixel
        b->p_bit_data = bits;
        b->pp_line_addr = static_cast<void**>(std::calloc(1, sizeof(void*)));
        b->pp_line_addr[0] = bits;
        // Each block is linked back to the main record and to the block before it; the first block
        // becomes psubimg and later ones hang from the previous block's next.
        b->parents = info;
        b->prev = prev;
        if (prev)
            prev->next = b;
        else
            info->psubimg = b;
        prev = b;
    }
    return ER_SUCCESS;
}

// Returns code 9 without touching the record, so the bridge has nothing to free or convert.
int FailingLoad(const char*, LPINFOSTR info) {
    return 9;
}

// Loading goes through a fake format, so the result can be compared value by value with what
// FakeLoad put in the record.
TEST(ISeeLoad, RecordBecomesBitmapExtraImagesAndPlayOrder) {
    TestBridge b;
    // The fake format is multi-image and load-only, with an empty save depth set.
    b.RegisterFormat("FAK", "fake", true, FakeLoad, nullptr, 0, 6);
    // The path does not exist, yet the load works: the bridge hands the name to the entry without
    // checking the file, and FakeLoad ignores it.
    b.LoadFromFile("/nowhere/picture.fak");
    ASSERT_FALSE(b.Empty()) << b.LastError;
    // One load raises exactly one notification, however many parts it fills.
    EXPECT_EQ(b.changes, 1) << "one change notification per load";
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(b.BitCount, 24);
    // The top row's first pixel was stored as bytes 0, 0, 255 in blue, green, red order, which
    // gives red.
    EXPECT_EQ(b.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(b.GetPixel(1, 0), RGB(0, 255, 0));
    // The bottom row's first pixel was stored as 255, 0, 0, which gives blue.
    EXPECT_EQ(b.GetPixel(0, 1), RGB(0, 0, 255));
    EXPECT_EQ(b.GetPixel(1, 1), RGB(255, 255, 255));
    // The record's colour key turns into Transparent and TransparentColor.
    EXPECT_TRUE(b.Transparent);
    EXPECT_EQ(b.TransparentColor, RGB(0, 255, 0));
    EXPECT_EQ(b.Info0, 11u);
    EXPECT_EQ(b.Info1, 12u);
    EXPECT_EQ(b.Info2, 13u);
    EXPECT_EQ(b.Info3, 14u);
    EXPECT_EQ(b.PlayOrder.Values(), (std::vector<std::uint32_t>{0, 2, 1}));
    ASSERT_EQ(b.SubImages.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TISeeSubImage& e = b.SubImages[i];
        EXPECT_EQ(e.Left, 5 * i + 1);
        EXPECT_EQ(e.Top, 7 * i + 2);
        EXPECT_EQ(e.Frame0, std::uint32_t(40 + i));
        ASSERT_EQ(e.Bitmap->Width(), 8);
        // A 1-bit block comes back as a 4-bit bitmap.
        EXPECT_EQ(e.Bitmap->PixelFormat(), TPixelFormat::pf4bit);
        // The frame's pixel order is turned into the bitmap's, as for the main image.
        EXPECT_EQ(e.Bitmap->GetPixel(0, 0), clWhite);
        // Pixels 1 to 7 have index 0, so the last one reads black.
        EXPECT_EQ(e.Bitmap->GetPixel(7, 0), clBlack);
    }

    // Assignment copies the extra images deeply and notifies once.
    TestBridge copy;
    // Assigning from another bridge bitmap copies its extra values as well as its picture.
    copy.Assign(&b);
    EXPECT_EQ(copy.changes, 1);
    EXPECT_EQ(copy.BitCount, 24);
    EXPECT_EQ(copy.Info3, 14u);
    EXPECT_EQ(copy.PlayOrder.Count(), 3);
    ASSERT_EQ(copy.SubImages.Count(), 2);
    // The copy's extra images have bitmaps of their own, not shared ones.
    EXPECT_NE(copy.SubImages[1].Bitmap.get(), b.SubImages[1].Bitmap.get());
    EXPECT_EQ(copy.SubImages[1].Left, 6);
    EXPECT_EQ(copy.SubImages[1].Bitmap->GetPixel(0, 0), clWhite);
    EXPECT_EQ(copy.GetPixel(0, 1), RGB(0, 0, 255));
    // Clearing the source list leaves the copy's list intact, so no entries are shared.
    b.SubImages.Clear();
    EXPECT_EQ(copy.SubImages.Count(), 2);

    // A plain bitmap brings only its picture; the carried values are cleared.
    TBitmap plain(3, 1);
    // Assigning from a plain TBitmap resets every bridge-only value.
    copy.Assign(&plain);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_EQ(copy.SubImages.Count(), 0);
    EXPECT_EQ(copy.PlayOrder.Count(), 0);
    EXPECT_EQ(copy.BitCount, 0);
    EXPECT_EQ(copy.Info0, 0u);

    // A failing load leaves everything empty.
    copy.RegisterFormat("BAD", "failing", false, FailingLoad, nullptr, 0, 6);
    // The copy is refilled first so that the failing load has extra images and a play order to
    // clear.
    copy.Assign(&b);
    // The counter is reset so that only the failing load's notification is counted.
    copy.changes = 0;
    copy.LoadFromFile("x.bad");
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.LastError, "Unknown error.");
    EXPECT_EQ(copy.PlayOrder.Count(), 0);
    // A failing load still raises one notification, since it empties the bitmap.
    EXPECT_EQ(copy.changes, 1);
}

// A 1 x 1 picture at 32 bits whose fourth byte is 0x40: with an alpha mask when `alphaMask`.
template <bool alphaMask> int ThirtyTwoBitLoad(const char*, LPINFOSTR info) {
    // Fills a single-pixel 32-bit record; only a_mask differs between the two instantiations.
    info->width = info->height = 1;
    info->bitcount = 32;
    info->order = ORDER_TOPDOWN;
    info->r_mask = 0xFF0000, info->g_mask = 0xFF00, info->b_mask = 0xFF;
    // A zero alpha mask means the fourth byte carries no meaning.
    info->a_mask = alphaMask ? 0xFF000000u : 0;
    auto* data = static_cast<std::uint8_t*>(std::malloc(4));
    // The bytes are blue 10, green 20, red 30 and a fourth byte of 0x40.
    data[0] = 10, data[1] = 20, data[2] = 30, data[3] = 0x40;
    info->p_bit_data = data;
    info->pp_line_addr = static_cast<void**>(std::calloc(1, sizeof(void*)));
    info->pp_line_addr[0] = data;
    // The no-colour-key value, so the loaded bitmap is not transparent.
    info->colorkey = RAZARUV_NO_COLORKEY;
    info->imgnumbers = 1;
    return ER_SUCCESS;
}

// Both formats load the same bytes; only the alpha mask tells the bridge whether to keep the
// fourth byte.
TEST(ISeeLoad, ThirtyTwoBitPictureKeepsItsAlphaOnlyWhenTheRecordHasOne) {
    TestBridge b;
    b.RegisterFormat("A32", "with alpha", false, ThirtyTwoBitLoad<true>, nullptr, 0, 6);
    b.RegisterFormat("X32", "fourth byte unused", false, ThirtyTwoBitLoad<false>, nullptr, 0, 6);
    b.LoadFromFile("p.a32");
    ASSERT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    // With the mask, the fourth byte becomes alpha: 0x40, then red 0x1E = 30, green 0x14 = 20 and
    // blue 0x0A = 10.
    EXPECT_EQ(b.GetPixelARGB(0, 0), 0x401E140Au);
    b.LoadFromFile("p.x32");
    ASSERT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    // Without the mask, the same colour comes back with alpha forced to 0xFF.
    EXPECT_EQ(b.GetPixelARGB(0, 0), 0xFF1E140Au) << "no alpha channel: opaque";
}

// Checks that Delete closes the gap it leaves and that out-of-range indexes throw.
TEST(ISeeLists, DeleteAndRangeChecks) {
    TISeeSubImageList list;
    list.Add().Left = 1;
    list.Add().Left = 2;
    list.Add().Left = 3;
    // Deleting the middle entry moves the last entry down to index 1.
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1].Left, 3);
    // Only two entries are left, so index 2 is out of range and throws std::out_of_range.
    EXPECT_THROW(list.Delete(2), std::out_of_range);
    TISeePlayOrder order;
    order.Add(4);
    order.Add(5);
    order.Delete(0);
    EXPECT_EQ(order.Count(), 1);
    EXPECT_EQ(order[0], 5u);
    // Items throws like Delete does when the index is past the end.
    EXPECT_THROW(order.Items(1), std::out_of_range);
}

} // namespace
