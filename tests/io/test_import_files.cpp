// TIconIO::ImportFile on what is not a plain picture file: pipes, devices, folders and missing
// files are refused before any importer opens them; and a large picture becomes the same page
// whether it is decoded whole or fitted while it is read.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/TempDir.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/uIconIO.h"

using namespace vellorin;
using fixtures::TempDir;

namespace {

// One registry is shared by this file's tests, initialized once with an empty settings path.
TIconIO& Registry() {
    static TIconIO io;
    if (io.ImporterCount() == 0) io.Initialize("");
    return io;
}

TEST(ImportFile, RefusesWhatIsNotARegularFileAtOnce) {
    TempDir dir;
    // Opening a FIFO blocks until there is a writer, and /dev/zero never ends. The ten-second
    // bound shows that these are refused by their file type before any importer reads them.
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.ico").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.png").c_str()), 0);
    std::filesystem::create_directory(dir / "folder.gif");
    struct Case {
        std::string file, reason;
    };
    const Case cases[] = {
        {dir / "pipe.png", "not a regular file"},           {dir / "pipe.ico", "not a regular file"},
        {dir / "zero.png", "not a regular file"},           {dir / "folder.gif", "is a folder, not a file"},
        {dir / "missing.jpg", "No such file or directory"},
    };
    for (const Case& c : cases) {
        TQvIconList list;
        int count = -1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Registry().ImportFile(list, c.file, count)) << c.file;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.file;
        // LastError is the path, ": ", and a reason that differs for a folder, a non-regular file
        // and a missing file. count is reset to 0 and the list stays empty.
        EXPECT_EQ(Registry().LastError, c.file + ": " + c.reason);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(ImportFile, LargePictureGivesThePageItsWholeDecodeWould) {
    TempDir dir;
    TISeeBitmap picture(700, 300, TPixelFormat::pf24bit);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, RGB(std::uint8_t(x), std::uint8_t(y * 3), std::uint8_t((x * y) >> 4)));
    const std::string file = dir / "wide.png";
    ASSERT_TRUE(picture.SaveAs("PNG", file)) << picture.LastError;

    TQvIconList list;
    int count = 0;
    ASSERT_TRUE(Registry().ImportFile(list, file, count)) << Registry().LastError;
    ASSERT_EQ(count, 1);

    // The reference decodes the whole picture and then builds the page from the bitmap. The
    // imported page must match it byte for byte and be 128 x 128.
    TISeeBitmap whole;
    whole.LoadFromFile(file);
    TQvIcon expected;
    ASSERT_TRUE(expected.AddPageFromBitmap(whole, false, 0, 0)) << expected.LastError;
    ASSERT_EQ(list.Items(0).PageCount(), 1);
    const auto got = list.Items(0).Page(0), want = expected.Page(0);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()));
    EXPECT_EQ(list.Items(0).PageInfo(0).Width, 128);
    EXPECT_EQ(list.Items(0).PageInfo(0).Height, 128);
}

} // namespace
