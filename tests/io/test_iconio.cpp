// The import and export framework: registration, lookup, import dispatch, filters, the export
// naming rule and the exporters.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "icon/PageBuilder.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/uIconIO.h"
#include "io/uPlugInImp.h"

using namespace vellorin;
namespace fs = std::filesystem;

namespace {

// Deletes and recreates the folder so no file from an earlier run is left in it; the export names
// below depend on this, since an existing file makes the next export of the same name take a "_1"
// suffix.
fs::path FreshDir(const std::string& name) {
    fs::path dir = fs::path(testing::TempDir()) / "iconio" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Lists each importer's Ext by registration index, so comparing the result with a vector checks
// both which importers exist and their order.
std::vector<std::string> ImporterExts(const TIconIO& io) {
    std::vector<std::string> out;
    for (int i = 0; i < io.ImporterCount(); ++i)
        out.push_back(io.Importers(i).Ext);
    return out;
}

std::vector<std::string> ExporterExts(const TIconIO& io) {
    std::vector<std::string> out;
    for (int i = 0; i < io.ExporterCount(); ++i)
        out.push_back(io.Exporters(i).Ext);
    return out;
}

// One TIconIO is shared by every test in this file. ImporterCount() of zero marks it as not yet
// initialized, so Initialize runs only on first use, with a settings file in the test temp folder.
TIconIO& Registry() {
    static TIconIO io;
    if (io.ImporterCount() == 0)
        io.Initialize((fs::path(testing::TempDir()) / "iconio-settings.ini").string());
    return io;
}

// One icon with pages of the given sizes and depths; each page has a distinct pattern and a
// transparent top row.
std::unique_ptr<TQvIcon> IconWithPages(const std::string& name,
                                       std::vector<std::pair<int, int>> sizesAndBits) {
    // Pages are added in the order given, so a page index used in an export refers to the same
    // position in sizesAndBits.
    auto icon = std::make_unique<TQvIcon>();
    for (auto [size, bits] : sizesAndBits)
        icon->AddPage(test::MakePage({.Width = size, .Height = size, .Bits = bits}));
    icon->SetName(name);
    return icon;
}

} // namespace

TEST(IconIO, RegistersImportersAndExportersInTheirOrder) {
    const TIconIO& io = Registry();
    // Index 0 has an empty Ext; the checks below tie that entry to ScreenCaptureImporter, and tie
    // ICL and ILB to indices 3 and 4.
    const std::vector<std::string> importers = {"",    "ICO", "CPL", "ICL", "ILB", "ANI", "BMP", "BW",
                                                "EMF", "GIF", "JBG", "JPG", "PCD", "PCT", "PCX", "PIC",
                                                "PIX", "PBM", "PNG", "PSD", "RAS", "RLA", "RLE", "SGI",
                                                "TGA", "TIF", "WMF", "XBM", "XPM"};
    EXPECT_EQ(ImporterExts(io), importers);
    const std::vector<std::string> exporters = {"ICO", "ICL", "BMP", "JPG", "PCX", "PIC", "PIX", "PBM", "PNG",
                                                "RAS", "RLA", "RLE", "SGI", "TGA", "TIF", "XBM", "XPM"};
    EXPECT_EQ(ExporterExts(io), exporters);
    // These compare addresses, so the named importer fields point at entries held in the registry
    // itself.
    EXPECT_EQ(io.ScreenCaptureImporter, &io.Importers(0));
    EXPECT_EQ(io.IclImporter, &io.Importers(3));
    EXPECT_EQ(io.IlbImporter, &io.Importers(4));
    // In the list above, index 9 is GIF and index 18 is PNG.
    EXPECT_TRUE(io.Importers(9).Has(ioNumberedNames));   // GIF
    EXPECT_FALSE(io.Importers(18).Has(ioNumberedNames)); // PNG
    EXPECT_TRUE(io.FindExporter("JPG")->Has(ioHasOptions));
    EXPECT_FALSE(io.FindExporter("BMP")->Has(ioHasOptions));
}

TEST(IconIO, FindsImportersAndExportersByExtension) {
    const TIconIO& io = Registry();
    struct Case {
        const char* ext;
        const char* importer;
    };
    // Importer lookup ignores case and a leading dot, and maps other extensions to one importer:
    // cur to ICO, dll and exe to ICL, ocx to CPL, jpeg to JPG, tiff to TIF, pgm to PBM, apm to WMF
    // and dib to BMP.
    const Case cases[] = {{"ico", "ICO"},  {"ICO", "ICO"}, {".ico", "ICO"}, {"cur", "ICO"}, {".CUR", "ICO"},
                          {"dll", "ICL"},  {"exe", "ICL"}, {"cpl", "CPL"},  {"ocx", "CPL"}, {"jpeg", "JPG"},
                          {"tiff", "TIF"}, {"pgm", "PBM"}, {"apm", "WMF"},  {"dib", "BMP"}};
    for (auto c : cases) {
        TIconImport* importer = io.FindImporter(c.ext);
        ASSERT_NE(importer, nullptr) << c.ext;
        EXPECT_EQ(importer->Ext, c.importer) << c.ext;
    }
    EXPECT_EQ(io.FindImporter(""), nullptr);
    EXPECT_EQ(io.FindImporter("txt"), nullptr);
    // Exporters match only their own Ext: "jpeg" and "tiff" find nothing even though JPG and TIF
    // exporters exist. A leading dot is still accepted, as ".png" shows.
    EXPECT_EQ(io.FindExporter("jpeg"), nullptr);
    EXPECT_EQ(io.FindExporter("tiff"), nullptr);
    EXPECT_EQ(io.FindExporter(".png")->Ext, "PNG");
    EXPECT_EQ(io.FindExporter(""), nullptr);
}

TEST(IconIO, BuildsTheOpenDialogFilters) {
    const TIconIO& io = Registry();
    std::string patterns;
    // With no importer given, the filter starts with an "All support files" entry that joins every
    // pattern of the kind. One description|patterns pair per importer follows, and the joined list
    // is also written to patterns.
    EXPECT_EQ(
        io.GetFilter(fkIconSources, nullptr, patterns),
        "All support files|*.ICO;*.CUR;*.CPL;*.OCX;*.ICL;*.DLL;*.EXE;*.ILB|Icon (*.ICO,*.CUR)|*.ICO;*.CUR|"
        "Application, Library (*.CPL,*.OCX)|*.CPL;*.OCX|Icon Library (*.ICL,*.DLL,*.EXE)|*.ICL;*.DLL;*.EXE|"
        "Lumakeep Library (*.ILB)|*.ILB");
    EXPECT_EQ(patterns, "*.ICO;*.CUR;*.CPL;*.OCX;*.ICL;*.DLL;*.EXE;*.ILB");
    // Passing one importer gives only that importer's entry. ILB is not among the fkImages kind,
    // so asking for it there gives an empty string.
    EXPECT_EQ(io.GetFilter(fkAll, io.FindImporter("ilb"), patterns), "Lumakeep Library (*.ILB)|*.ILB");
    EXPECT_EQ(io.GetFilter(fkImages, io.FindImporter("ilb"), patterns), "");
    std::string images = io.GetFilter(fkImages, nullptr, patterns);
    EXPECT_EQ(images.rfind("All support files|*.ANI;*.BMP;*.DIB;*.BW;", 0), 0u) << images;
    // The overload without a patterns argument has no "All support files" entry and starts
    // directly with the first importer.
    EXPECT_EQ(io.GetFilter(fkIconSources, nullptr).rfind("Icon (*.ICO,*.CUR)|", 0), 0u);
}

TEST(IconIO, ImportFileRefusesNamesWithoutAnImporter) {
    TIconIO& io = Registry();
    TQvIconList list;
    // count starts at 7 so the test can show that a failed import resets it to 0.
    int count = 7;
    fs::path dir = FreshDir("noext");
    EXPECT_FALSE(io.ImportFile(list, (dir / "README").string(), count));
    EXPECT_EQ(io.LastError, "Not support this file.");
    EXPECT_EQ(count, 0);
    // The dot in the folder name "some.dir.d" does not count as an extension, because only the
    // last part of the path is looked at.
    EXPECT_FALSE(io.ImportFile(list, (dir / "some.dir.d" / "file").string(), count));
    EXPECT_EQ(io.LastError, "Not support this file.");
}

TEST(IconIO, ImagesBecomeIconsNamedAfterTheFileNumberedForAnimations) {
    fs::path dir = FreshDir("images");
    std::string gif = (dir / "anim.gif").string(), png = (dir / "wide.png").string();
    // Both pictures are made by the ImageMagick convert tool; the GIF has three 8 x 8 frames.
    ASSERT_EQ(std::system(("convert -size 8x8 xc:red xc:lime xc:blue " + gif).c_str()), 0);
    ASSERT_EQ(std::system(("convert -size 300x200 xc:orange " + png).c_str()), 0);
    TIconIO& io = Registry();
    TQvIconList list;
    int count = 0;
    ASSERT_TRUE(io.ImportFile(list, gif, count)) << io.LastError;
    // GIF has ioNumberedNames, so each frame becomes its own icon named "anim_1" to "anim_3". PNG
    // does not, so its single icon is named after the file stem with no number.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list.Items(0).Name(), "anim_1");
    EXPECT_EQ(list.Items(2).Name(), "anim_3");
    ASSERT_TRUE(io.ImportFile(list, png, count)) << io.LastError;
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list.Items(3).Name(), "wide");
    // The 300 x 200 picture becomes a square 128 x 128 page of 24 bits.
    TPageInfo info = list.Items(3).PageInfo(0);
    EXPECT_EQ(info.Width, 128);
    EXPECT_EQ(info.Height, 128);
    EXPECT_EQ(info.BitCount, 24);

    int total = 0;
    TQvIconList more;
    // The missing file in the middle does not stop the batch or make it fail: total is 3 GIF
    // frames plus 1 PNG icon.
    ASSERT_TRUE(io.ImportFiles(more, {gif, (dir / "missing.png").string(), png}, total));
    EXPECT_EQ(total, 4);
}

TEST(ExportNames, FollowTheNamingRule) {
    fs::path dir = FreshDir("names");
    auto icon = IconWithPages("My Icon!", {{16, 4}, {32, 4}, {32, 8}});
    // Page 2 is the 32 x 32 page of 8 bits, so the page part is width, height and colour count:
    // "_32_32_256". "My Icon!" loses its space when cleaned.
    std::string first = MakeExportFileName(*icon, dir.string(), "Page", "BMP", 1, 2);
    EXPECT_EQ(first, (dir / "MyIcon!_32_32_256.BMP").string());
    std::ofstream(first) << "x";
    // The first file now exists, so the same call adds "_1" before the extension.
    EXPECT_EQ(MakeExportFileName(*icon, dir.string(), "Page", "BMP", 1, 2),
              (dir / "MyIcon!_32_32_256_1.BMP").string());
    // A trailing slash on the folder and a dot before the extension are both accepted. Page 9 does
    // not exist, so no page part is added, and the extension keeps its given case.
    EXPECT_EQ(MakeExportFileName(*icon, dir.string() + "/", "Page", ".bmp", 1, 9),
              (dir / "MyIcon!.bmp").string());

    // Cleaning leaves nothing of this name, so the base name "Page" and the number 1 are used
    // instead, with or without a page part.
    auto unnamed = IconWithPages(" \x01\x81 ", {{32, 8}}); // spaces and control characters only
    EXPECT_EQ(MakeExportFileName(*unnamed, dir.string(), "Page", "ico", 1, -1), (dir / "Page1.ico").string());
    EXPECT_EQ(MakeExportFileName(*unnamed, dir.string(), "Page", "BMP", 1, 0),
              (dir / "Page1_32_32_256.BMP").string());
    EXPECT_EQ(CleanExportName("a\\b/c:d*e?f'g\"h<i>j|k l~"), "abcdefghijkl~");
}

// Colour counts appear in the names as 16 for 4 bits, 256 for 8 bits and "XP" for 32 bits. The
// 32-bit page is read back as a 24-bit BMP. exported counts icons, not files, so it is 1 for three
// files.
TEST(Exporters, BmpWritesOneFilePerPageAtTheChosenDepths) {
    fs::path dir = FreshDir("bmp");
    TQvIconList list;
    list.Add(IconWithPages("name", {{16, 4}, {32, 8}, {48, 32}}));
    TIconExport* bmp = Registry().FindExporter("bmp");
    int exported = -1;
    ASSERT_TRUE(bmp->Export(list, {0}, false, 0, 0, dir.string(), "lib", exported)) << bmp->LastError;
    EXPECT_EQ(exported, 1);
    struct Want {
        const char* file;
        int bits;
    };
    for (auto w :
         {Want{"name_16_16_16.BMP", 4}, Want{"name_32_32_256.BMP", 8}, Want{"name_48_48_XP.BMP", 24}}) {
        TISeeBitmap loaded;
        loaded.LoadFromFile((dir / w.file).string());
        ASSERT_FALSE(loaded.Empty()) << w.file << ": " << loaded.LastError;
        EXPECT_EQ(loaded.BitCount, w.bits) << w.file;
    }
    // The files from the first export now exist, so the second export gives each page file a "_1"
    // suffix.
    ASSERT_TRUE(bmp->Export(list, {0}, false, 0, 0, dir.string(), "lib", exported));
    EXPECT_TRUE(fs::exists(dir / "name_16_16_16_1.BMP"));
}

TEST(Exporters, PngPageHasThePixelsOfThePageDrawnOnWhite) {
    fs::path dir = FreshDir("png");
    TQvIconList list;
    // Mask byte 0xF0 over black colour bits: the left half of every eight pixels is transparent.
    auto& icon = list.Add();
    // A 24-bit row of 16 pixels is 48 bytes, so x is the pixel index within its row. The first
    // four pixels of each eight are black; with mask byte 0xF0, those are exactly the masked
    // pixels.
    auto fill = [](std::size_t i) {
        std::size_t x = (i % 48) / 3;
        return x % 8 < 4 ? std::uint8_t(0) : std::uint8_t(i * 7 + 3);
    };
    icon.AddPage(test::MakePage({.Width = 16, .Height = 16, .Bits = 24, .Fill = fill, .MaskByte = 0xF0}));
    icon.SetName("p");
    TIconExport* png = Registry().FindExporter("PNG");
    int exported = 0;
    ASSERT_TRUE(png->Export(list, {0}, false, 0, 0, dir.string(), "lib", exported)) << png->LastError;
    TISeeBitmap loaded;
    loaded.LoadFromFile((dir / "p_16_16_24b.PNG").string());
    ASSERT_EQ(loaded.Width(), 16);
    TBitmap expected(16, 16, TPixelFormat::pf24bit);
    int w = 16, h = 16, bits = 24;
    // The reference drawing comes from the icon's own DrawPage. The PNG must match it pixel for
    // pixel, and the checks below show masked pixel (0,0) as white while pixel (4,0) is not.
    icon.DrawPage(expected.Canvas(), Rect(0, 0, 16, 16), w, h, bits, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(loaded.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
    EXPECT_EQ(loaded.GetPixel(0, 0), clWhite);
    EXPECT_NE(loaded.GetPixel(4, 0), clWhite);
}

TEST(Exporters, StopAtTheFirstFailureKeepingWhatWasWritten) {
    // A folder so deep that a file named after a long icon name passes the 4096-byte path limit.
    fs::path dir = FreshDir("fail");
    // Sixteen levels of 240 bytes already come to about 3,900 bytes. Adding a 255-byte file name
    // pushes the path past the 4,096-byte limit.
    for (int level = 0; level < 16; ++level)
        dir /= std::string(240, 'd');
    fs::create_directories(dir);
    TQvIconList list;
    list.Add(IconWithPages("first", {{16, 8}}));
    list.Add(IconWithPages(std::string(255, 'x'), {{16, 8}})); // its path is too long to create
    list.Add(IconWithPages("third", {{16, 8}}));
    for (const char* ext : {"BMP", "ICO"}) {
        TIconExport* exporter = Registry().FindExporter(ext);
        int exported = -1;
        // Both exporters stop at the second icon. exported is 1, LastError is set, the first
        // icon's file stays on disk and the third is never written.
        EXPECT_FALSE(exporter->Export(list, {0, 1, 2}, false, 0, 0, dir.string(), "lib", exported)) << ext;
        EXPECT_EQ(exported, 1) << ext;
        EXPECT_FALSE(exporter->LastError.empty()) << ext;
    }
    EXPECT_TRUE(fs::exists(dir / "first_16_16_256.BMP"));
    EXPECT_TRUE(fs::exists(dir / "first.ico"));
    EXPECT_FALSE(fs::exists(dir / "third.ico"));
}

TEST(Exporters, JpegQualityIsReadFromTheSettingsAtEveryExport) {
    fs::path dir = FreshDir("jpeg");
    std::string ini = (dir / "settings.ini").string();
    // This test uses its own registry and settings file, so rewriting the file does not affect the
    // shared Registry.
    TIconIO io;
    io.Initialize(ini);
    TQvIconList list;
    list.Add(IconWithPages("q", {{48, 24}}));
    TIconExport* jpg = io.FindExporter("JPG");
    int exported = 0;
    std::ofstream(ini) << "[PlugIn_Jpeg_SavePara]\nQuality=95\n";
    ASSERT_TRUE(jpg->Export(list, {0}, false, 0, 0, dir.string(), "lib", exported)) << jpg->LastError;
    // The settings file is rewritten between the two exports. The quality 95 file being larger
    // than the quality 10 file shows the setting is read at each export, not only at Initialize.
    // The second file takes "_1" because the first one exists.
    std::ofstream(ini) << "[PlugIn_Jpeg_SavePara]\nQuality=10\n";
    ASSERT_TRUE(jpg->Export(list, {0}, false, 0, 0, dir.string(), "lib", exported)) << jpg->LastError;
    EXPECT_GT(fs::file_size(dir / "q_48_48_24b.JPG"), fs::file_size(dir / "q_48_48_24b_1.JPG"));
}

TEST(Importers, ControlPanelFilesGiveASmallAndALargeSixteenColourPagePerGroup) {
    fs::path dir = FreshDir("apps");
    TQvIconList groups;
    groups.Add(IconWithPages("one", {{48, 32}, {32, 24}, {16, 8}}));
    groups.Add(IconWithPages("two", {{32, 8}}));
    std::string cpl = (dir / "panel.cpl").string();
    {
        TIconExport* icl = Registry().FindExporter("ICL");
        int exported = 0;
        // The library path is passed as the base-name argument, so the ICL exporter writes both
        // groups into panel.cpl.
        ASSERT_TRUE(icl->Export(groups, {0, 1}, false, 0, 0, dir.string(), cpl, exported)) << icl->LastError;
    }
    TQvIconList list;
    int count = 0;
    TIconIO& io = Registry();
    ASSERT_TRUE(io.ImportFile(list, cpl, count)) << io.LastError;
    ASSERT_EQ(count, 2);
    // Every icon is named after the file stem "panel", not after the names of the groups.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list.Items(i).Name(), "panel");
    const TQvIcon& first = list.Items(0);
    // Each group gives a 16 then a 32 page, both at 4 bits, whatever the sizes and depths of the
    // group's own pages.
    ASSERT_EQ(first.PageCount(), 2);
    EXPECT_EQ(first.PageInfo(0).Width, 16);
    EXPECT_EQ(first.PageInfo(1).Width, 32);
    EXPECT_EQ(first.PageInfo(0).BitCount, 4);
    EXPECT_EQ(first.PageInfo(1).BitCount, 4);
    // A group without a 16 x 16 image gives its nearest image twice, both as 32 x 32.
    EXPECT_EQ(list.Items(1).PageCount(), 2);

    std::ofstream(dir / "empty.ocx") << "not a program file";
    // A file that is not a program image is a success with zero icons, not a failure.
    ASSERT_TRUE(io.ImportFile(list, (dir / "empty.ocx").string(), count));
    EXPECT_EQ(count, 0);
}

TEST(Importers, ScreenCaptureWithoutACaptureSourceFailsClearly) {
    TIconImport* capture = Registry().ScreenCaptureImporter;
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->Description, "Screen Capture");
    EXPECT_TRUE(capture->Has(ioImportPages));
    std::uint16_t pages = 0;
    // An empty source with a null target fails and leaves a message in LastError.
    EXPECT_FALSE(capture->ImportPage("", pages, nullptr));
    EXPECT_FALSE(capture->LastError.empty());
}

TEST(Importers, IconFilesAndCursorsBecomeOneIconNamedAfterTheFile) {
    fs::path dir = FreshDir("icons");
    auto icon = IconWithPages("ignored", {{16, 4}, {32, 8}});
    std::string ico = (dir / "Disk.ico").string();
    ASSERT_TRUE(icon->SaveToIconFile(ico, false, 0, 0));
    // The same bytes as a cursor: type 2 in the header.
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(ico, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Byte 2 is the low byte of the type field in the icon file header: 1 means icon and 2 means
    // cursor.
    bytes[2] = 2;
    std::string cur = (dir / "Pointer.cur").string();
    std::ofstream(cur, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    TQvIconList list;
    int count = 0;
    ASSERT_TRUE(Registry().ImportFile(list, ico, count));
    ASSERT_TRUE(Registry().ImportFile(list, cur, count));
    ASSERT_EQ(list.Count(), 2);
    // Both icons are named after their file stems; the name stored in the icon ("ignored") is not
    // used.
    EXPECT_EQ(list.Items(0).Name(), "Disk");
    EXPECT_EQ(list.Items(1).Name(), "Pointer");
    EXPECT_EQ(list.Items(1).PageCount(), 2);
    EXPECT_TRUE(list.Items(1).SameAs(*icon));
    // Written back, a cursor becomes an icon file of type 1.
    std::string back = (dir / "back.ico").string();
    ASSERT_TRUE(list.Items(1).SaveToIconFile(back, false, 0, 0));
    std::ifstream in(back, std::ios::binary);
    char header[4];
    in.read(header, 4);
    EXPECT_EQ(header[2], 1);
}
