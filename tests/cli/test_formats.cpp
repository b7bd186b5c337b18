// vellorin-cli formats: the 26 image formats in table order with their columns.
#include <sstream>

#include <gtest/gtest.h>

#include "cli/CliRunner.h"

namespace {

// std::getline drops the final newline without producing an empty last line, which the count of 27
// below relies on.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splits on any whitespace, so a description of several words becomes several entries; the row
// checks below list them word by word.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

TEST(Formats, ListsTheTableInOrder) {
    CliResult r = RunCli({"formats"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto lines = Lines(r.Out);
    // 27 is one heading line plus one line per format.
    ASSERT_EQ(lines.size(), 27u); // heading and 26 formats
    EXPECT_EQ(Words(lines[0]).front(), "EXT");
    const char* order[] = {"ANI", "BMP", "BW",  "CUR", "EMF", "GIF", "ICO", "JBG", "JPG",
                           "PCD", "PCT", "PCX", "PIC", "PIX", "PBM", "PNG", "PSD", "RAS",
                           "RLA", "RLE", "SGI", "TGA", "TIF", "WMF", "XBM", "XPM"};
    int writable = 0;
    for (int i = 0; i < 26; ++i) {
        auto w = Words(lines[std::size_t(i) + 1]);
        ASSERT_GE(w.size(), 5u);
        EXPECT_EQ(w.front(), order[i]);
        // The write column is counted from the end, just before the save depths, because
        // descriptions vary in word count; 15 of the 26 formats must say yes.
        writable += w[w.size() - 2] == "yes";
    }
    EXPECT_EQ(writable, 15);
    // Spot checks of whole rows: description, other extensions, read, write, save depths.
    EXPECT_EQ(Words(lines[2]),
              (std::vector<std::string>{"BMP", "Windows", "Bitmap", "DIB", "yes", "yes", "1,4,8,16,24,32"}));
    EXPECT_EQ(Words(lines[14]),
              (std::vector<std::string>{"PIX", "Alias", "PIX", "MATTE,ALPHA,MASK", "yes", "yes", "24"}));
    // GIF shows "-" for other extensions and for save depths, and "no" for write.
    EXPECT_EQ(Words(lines[6]),
              (std::vector<std::string>{"GIF", "Graphics", "Interchange", "Format", "-", "yes", "no", "-"}));
}

TEST(Formats, HelpAndUsage) {
    CliResult help = RunCli({"formats", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: vellorin-cli formats"), std::string::npos);
    // Any argument after formats is a usage error with status 2.
    CliResult bad = RunCli({"formats", "extra"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("unexpected argument"), std::string::npos);
}

} // namespace
