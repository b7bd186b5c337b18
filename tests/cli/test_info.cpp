// vellorin-cli info: text and JSON listings, names in both encodings, exit statuses.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "cli/CliRunner.h"
#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"

using namespace vellorin;
using namespace fixtures;

namespace {

// The reference digest from coreutils, of bytes written to a file.
std::string Sha256Sum(const TempDir& dir, const Bytes& bytes) {
    // Writes the bytes to page.bin and reads the first 64 characters that sha256sum prints, which
    // is the hex digest before the file name. buf starts all zeros with room for 65, so it ends in
    // a terminator.
    WriteFile(dir / "page.bin", bytes);
    // The path is single-quoted so the shell takes it as one word.
    FILE* p = popen(("sha256sum '" + (dir / "page.bin") + "'").c_str(), "r");
    char buf[65] = {};
    EXPECT_EQ(fread(buf, 1, 64, p), 64u);
    pclose(p);
    return buf;
}

} // namespace

// Page a appears in both icons, so the JSON must repeat a page's size and digest in every icon
// that holds it.
TEST(CliInfo, JsonDescribesEveryIconAndPage) {
    TempDir dir;
    const Bytes a = Page(16, 16, 4, 1), b = Page(32, 32, 8, 2);
    TQvIconList list;
    list.Add(Icon({a}, "Caf\xE9 \"1\""));        // Windows-1252
    list.Add(Icon({a, b}, "\xE2\x82\xAC sign")); // UTF-8
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(dir / "small.icl", list));
    CliResult r = RunCli({"info", "--json", dir / "small.icl"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string pageA =
        "{\"width\": 16, \"height\": 16, \"bits\": 4, \"bytes\": " + std::to_string(a.size()) +
        ", \"sha256\": \"" + Sha256Sum(dir, a) + "\"}";
    const std::string pageB =
        "{\"width\": 32, \"height\": 32, \"bits\": 8, \"bytes\": " + std::to_string(b.size()) +
        ", \"sha256\": \"" + Sha256Sum(dir, b) + "\"}";
    // Both names come out as UTF-8: the Windows-1252 é, byte E9, becomes C3 A9, and the euro sign
    // passes unchanged. The quotes around 1 are backslash-escaped inside the JSON string.
    EXPECT_EQ(r.Out, "{\"file\": \"" + (dir / "small.icl") +
                         "\", \"ok\": true, \"error\": \"\", \"icons\": [" +
                         "{\"name\": \"Caf\xC3\xA9 \\\"1\\\"\", \"pages\": [" + pageA + "]}, " +
                         "{\"name\": \"\xE2\x82\xAC sign\", \"pages\": [" + pageA + ", " + pageB + "]}]}\n");
}

TEST(CliInfo, TextListsIconsThenIndentedPages) {
    TempDir dir;
    const Bytes a = Page(16, 16, 4, 1), b = Page(48, 48, 32, 2);
    WriteFile(dir / "two.ico", IcoFile({a, b}));
    CliResult r = RunCli({"info", dir / "two.ico"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Each icon gets one tab-separated line of index, name and page count, where the name "two" is
    // the file name without its extension. Each page follows, indented two spaces, as size, bits
    // and bytes.
    EXPECT_EQ(r.Out, "1\ttwo\t2\n  16x16\t4\t" + std::to_string(a.size()) + "\n  48x48\t32\t" +
                         std::to_string(b.size()) + "\n");
}

// Names come from files: no byte of them may reach the terminal as a control character, and
// each icon keeps to its one line.
TEST(CliInfo, TextFormEscapesControlCharactersInNames) {
    TempDir dir;
    const Bytes a = Page(16, 16, 4, 1);
    TQvIconList list;
    // The names hold an escape sequence, BEL, CR LF, a tab, DEL and a lone 0x81 byte.
    for (const char* name : {"a\x1b[2Jb", "ring\x07!", "two\r\nlines", "tab\tstop", "del\x7f.", "c1\x81."})
        list.Add(Icon({a}, name));
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(dir / "odd.icl", list));
    CliResult r = RunCli({"info", dir / "odd.icl"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::string expected;
    int n = 0;
    for (const char* shown :
         {"a\\x1b[2Jb", "ring\\x07!", "two\\r\\nlines", "tab\\tstop", "del\\x7f.", "c1\\u0081."})
        expected +=
            std::to_string(++n) + "\t" + shown + "\t1\n  16x16\t4\t" + std::to_string(a.size()) + "\n";
    EXPECT_EQ(r.Out, expected);
}

// The inputs are GIF bytes named .icl, a valid ICO and a missing text file; one failure sets
// status 1, yet the good file is still listed.
TEST(CliInfo, FailuresAreReportedAndTheRestIsListed) {
    TempDir dir;
    WriteFile(dir / "one.ico", IcoFile({Page(16, 16)}));
    WriteFile(dir / "bad.icl", Bytes{'G', 'I', 'F', '8'});
    CliResult r = RunCli({"info", "--json", dir / "bad.icl", dir / "one.ico", dir / "notes.txt"});
    EXPECT_EQ(r.Status, 1);
    // Failures reach stderr in argument order as "path: message"; for the missing file the
    // system's error text follows in parentheses.
    EXPECT_EQ(r.Err, (dir / "bad.icl") + ": This file is not icon library\n" + (dir / "notes.txt") +
                         ": Not support this file. (No such file or directory)\n");
    // In JSON a failed file still gets its own object, with ok false, its error and an empty icon
    // list.
    EXPECT_NE(r.Out.find("{\"file\": \"" + (dir / "bad.icl") +
                         "\", \"ok\": false, \"error\": \"This file is not icon library\", \"icons\": []}\n"),
              std::string::npos);
    EXPECT_NE(r.Out.find("\"ok\": true"), std::string::npos);
}

TEST(CliInfo, ImagesAreReadThroughTheImporters) {
    TempDir dir;
    const std::string gif = dir / "anim.gif";
    // ImageMagick's convert writes a two-frame 200x20 GIF.
    ASSERT_EQ(std::system(("convert -size 200x20 xc:red xc:blue " + gif).c_str()), 0);
    CliResult r = RunCli({"info", gif});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Each frame becomes its own icon, named after the file plus _1 or _2, with one page each. The
    // expected 128x20 24-bit page shows the 200-pixel width is not kept.
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), "1\tanim_1\t1");
    EXPECT_NE(r.Out.find("  128x20\t24\t"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("2\tanim_2\t1"), std::string::npos) << r.Out;
}

TEST(CliInfo, UsageErrorsAndHelp) {
    // No file given: a usage error with status 2.
    EXPECT_EQ(RunCli({"info"}).Status, 2);
    CliResult r = RunCli({"info", "--frobnicate", "x.ico"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("unknown option '--frobnicate'"), std::string::npos);
    r = RunCli({"info", "--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("Usage: vellorin-cli info"), std::string::npos);
}
