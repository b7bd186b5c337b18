// The HTML generator's core: paging, scopes, image sizes, names that never overwrite, escaping,
// the exact page text, and the clean-up of failed and cancelled runs.
#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "formats/TempDir.h"
#include "html/HtmlFixtures.h"
#include "html/uHTMLText.h"

using namespace vellorin;
using namespace vellorin::test;
namespace fs = std::filesystem;

namespace {

// Splits page text at CR LF pairs. A trailing fragment with no CR LF keeps the "<no CR LF>"
// marker, so a file whose last line is unterminated never equals an expected list. For example,
// "a\r\nb" gives {"a", "b<no CR LF>"}, "a\r\n" gives {"a"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Skips both bytes of the CR LF pair, so the next search starts at the first byte of the
        // following line.
        start = end + 2;
    }
    return lines;
}

// Matches whole lines only, never substrings. So HasLine(text, "Prev") is true only when "Prev"
// stands alone on a line, which is the unlinked form.
bool HasLine(const std::string& text, const std::string& line) {
    auto lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One paging scenario: how many icons go in and how many page files must come out. Name also
// becomes the instantiated test's suffix.
struct PagingCase {
    const char* Name;
    int Icons;
    int Pages;
};
// Lets gtest print a readable case in failure messages instead of raw struct bytes.
void PrintTo(const PagingCase& c, std::ostream* os) {
    *os << c.Name << ": " << c.Icons << " icons on " << c.Pages << " pages";
}

class GeneratorPaging : public ::testing::TestWithParam<PagingCase> {};

} // namespace

// With no library file name, pages are named Untitled_N.htm. Each icon yields one image file,
// whatever the page count.
TEST_P(GeneratorPaging, FourByFiveCellsPerPage) {
    const PagingCase& c = GetParam();
    fixtures::TempDir dir;
    HtmlLibrary lib(c.Icons);
    THTMLGenerator gen(lib.View, Inputs(dir.Path()));
    ASSERT_TRUE(gen.Execute()) << gen.LastError();
    ASSERT_EQ(static_cast<int>(gen.PageFiles().size()), c.Pages);
    EXPECT_EQ(gen.PageFiles()[0], (dir.Path() / "Untitled_1.htm").string());
    EXPECT_EQ(static_cast<int>(gen.ImageFiles().size()), c.Icons);

    const std::string first = ReadText(gen.PageFiles()[0]);
    EXPECT_TRUE(HasLine(first, "<FONT face=\"Verdana, Arial, Helvetica, Sans-Serif\"><B>1</B></FONT>&nbsp;"));
    // The first page has no earlier page, so "Prev" is plain text rather than a link.
    EXPECT_TRUE(HasLine(first, "Prev"));
    if (c.Pages == 1) {
        // With one page, Next is plain too. The page's own number is bold, not a link, so the page
        // holds no anchor at all.
        EXPECT_TRUE(HasLine(first, "Next"));
        EXPECT_EQ(first.find("<A HREF"), std::string::npos);
    } else {
        EXPECT_TRUE(HasLine(first, "<A HREF=\"Untitled_2.htm\">Next</A>"));
        const std::string last = ReadText(gen.PageFiles().back());
        EXPECT_TRUE(HasLine(last, "Next"));
        EXPECT_TRUE(HasLine(last, "<A HREF=\"Untitled_1.htm\">Prev</A>"));
        // On the last page, page 1's number is a link and the current number is not.
        EXPECT_TRUE(HasLine(last, "<A HREF=\"Untitled_1.htm\"><FONT face=\"Verdana, Arial, Helvetica, "
                                  "Sans-Serif\">1</FONT></A>&nbsp;"));
    }
    // Twenty cells on a full page, the rest on the last.
    std::size_t cells = 0;
    // Counts image tags over every page; the total must equal the icon count. Searching again from
    // at + 1 steps past each match so none is counted twice.
    for (const auto& page : gen.PageFiles()) {
        const std::string text = ReadText(page);
        for (std::size_t at = text.find("<IMG SRC"); at != std::string::npos;
             at = text.find("<IMG SRC", at + 1))
            ++cells;
    }
    EXPECT_EQ(cells, static_cast<std::size_t>(c.Icons));
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratorPaging,
                         ::testing::Values(PagingCase{"Twenty", 20, 1}, PagingCase{"TwentyOne", 21, 2},
                                           PagingCase{"Forty", 40, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

// With 21 icons on two pages, there is one update per image (indexes 0 to 20), one per page (21
// and 22) and a final one. That gives 24 updates, with a total of 21 + 2 = 23. Only the page
// update carries FirstPage.
TEST(Generator, ProgressCountsImagesAndPagesAndEndsFinished) {
    fixtures::TempDir dir;
    HtmlLibrary lib(21);
    RecordingProgress progress;
    THTMLGenerator gen(lib.View, Inputs(dir.Path()), &progress);
    ASSERT_TRUE(gen.Execute());
    ASSERT_EQ(progress.Seen.size(), 21u + 2u + 1u);
    EXPECT_EQ(progress.Seen[0].StatusText, "Copy icon to Icon0.PNG");
    EXPECT_EQ(progress.Seen[0].ProgressTotal, 23);
    EXPECT_EQ(progress.Seen[21].StatusText, "Generate html file Untitled_1.htm");
    EXPECT_EQ(progress.Seen[21].FirstPage, gen.PageFiles()[0]);
    const THTMLGenStatus& last = progress.Seen.back();
    EXPECT_EQ(last.StatusText, "Finished");
    EXPECT_EQ(last.ProgressPosition, 23);
    EXPECT_TRUE(last.Finished);
}

// Selected in the order 7, then 3, yet the output follows display order. Image names keep each
// icon's display index (Icon3, Icon7), not a 0-based count of the chosen icons.
TEST(Generator, SelectedScopeKeepsDisplayPositionsAndOrder) {
    fixtures::TempDir dir;
    HtmlLibrary lib(9);
    lib.View.SetSelected(7, true);
    lib.View.SetSelected(3, true);
    THTMLGenInputs in = Inputs(dir.Path(), "JPG");
    in.Scope = hsSelected;
    THTMLGenerator gen(lib.View, in);
    ASSERT_TRUE(gen.Execute()) << gen.LastError();
    EXPECT_EQ(gen.ImageFiles(), (std::vector<std::string>{(dir.Path() / "Icon3.JPG").string(),
                                                          (dir.Path() / "Icon7.JPG").string()}));
    EXPECT_EQ(gen.Captions(), (std::vector<std::string>{"Name3", "Name7"}));

    // The second run reuses the same folder. Its single page becomes Untitled_2.htm because
    // Untitled_1.htm from the first run already exists.
    in.Scope = hsUnselected;
    THTMLGenerator rest(lib.View, in);
    ASSERT_TRUE(rest.Execute());
    EXPECT_EQ(rest.ImageFiles().size(), 7u);
    EXPECT_EQ(rest.PageFiles(), std::vector<std::string>{(dir.Path() / "Untitled_2.htm").string()});
}

TEST(Generator, ImageHasTheChosenPagesOwnSize) {
    fixtures::TempDir dir;
    HtmlLibrary lib(1, {16, 48});
    THTMLGenInputs in = Inputs(dir.Path(), "BMP");
    // Only 16 and 48 pages exist. 128 matches neither, and the image file comes out at 48 x 48.
    in.PixelWidth = in.PixelHeight = 128; // no such page: the nearest, 48 x 48, unscaled
    THTMLGenerator gen(lib.View, in);
    ASSERT_TRUE(gen.Execute()) << gen.LastError();
    TISeeBitmap image;
    image.LoadFromFile(gen.ImageFiles()[0]);
    EXPECT_EQ(image.Width(), 48);
    EXPECT_EQ(image.Height(), 48);

    // 16 matches a page exactly, so the image is 16 pixels wide.
    in.PixelWidth = in.PixelHeight = 16;
    THTMLGenerator small(lib.View, in);
    ASSERT_TRUE(small.Execute());
    image.LoadFromFile(small.ImageFiles()[0]);
    EXPECT_EQ(image.Width(), 16);
}

// The page prefix comes from the library file name without its folder and extension: "My Icons".
TEST(Generator, ASecondRunKeepsTheFirstRunsFiles) {
    fixtures::TempDir dir;
    HtmlLibrary lib(2);
    THTMLGenInputs in = Inputs(dir.Path(), "JPG");
    in.LibraryFileName = "/somewhere/My Icons.icl";
    THTMLGenerator first(lib.View, in);
    ASSERT_TRUE(first.Execute());
    const std::string firstPage = ReadText(dir / "My Icons_1.htm");
    THTMLGenerator second(lib.View, in);
    ASSERT_TRUE(second.Execute());
    // In the second run, images get a digit before the extension (Icon0 becomes Icon01), while
    // pages continue the page numbering (My Icons_2.htm). Nothing from the first run is
    // overwritten.
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::vector<std::string>{"Icon0.JPG", "Icon01.JPG", "Icon1.JPG", "Icon11.JPG",
                                        "My Icons_1.htm", "My Icons_2.htm"}));
    EXPECT_EQ(ReadText(dir / "My Icons_1.htm"), firstPage);
    const std::string page = ReadText(dir / "My Icons_2.htm");
    // The second run's page must point at its own renamed images, not at the first run's files.
    EXPECT_NE(page.find("<IMG SRC=\"Icon01.JPG\" ALT=\"Icon01.JPG\">"), std::string::npos);
}

// The counter starts at 1 and goes up until the name is free: Icon5.JPG, then Icon51.JPG, then
// Icon52.JPG. A name that is still free comes back unchanged.
TEST(MakeUniqueFileName, PutsTheNumberBeforeTheExtension) {
    fixtures::TempDir dir;
    const std::string name = dir / "Icon5.JPG";
    EXPECT_EQ(MakeUniqueFileName(name), name);
    fixtures::WriteFile(name, {1});
    EXPECT_EQ(MakeUniqueFileName(name), dir / "Icon51.JPG");
    fixtures::WriteFile(dir / "Icon51.JPG", {1});
    EXPECT_EQ(MakeUniqueFileName(name), dir / "Icon52.JPG");
    // A dot in a folder name is not an extension.
    fs::create_directory(dir / "a.b");
    fixtures::WriteFile(dir / "a.b/plain", {1});
    // "plain" has no extension, so the digit goes at the end; the dot in "a.b" belongs to the
    // folder.
    EXPECT_EQ(MakeUniqueFileName(dir / "a.b/plain"), dir / "a.b/plain1");
}

TEST(Generator, TitlesAndCaptionsAreEscapedAndLinksAreOwnNames) {
    fixtures::TempDir dir;
    HtmlLibrary lib(1);
    // The single byte \xE9 is not valid UTF-8, and it appears in the page as &#233;.
    lib.List.Items(0).SetName("<b>&\"\xE9");
    THTMLGenInputs in = Inputs(dir.Path());
    in.Title = "<script>alert(1)</script>";
    in.LibraryFileName = "/x/a\"b c.icl";
    THTMLGenerator gen(lib.View, in);
    ASSERT_TRUE(gen.Execute()) << gen.LastError();
    const std::string page = ReadText(gen.PageFiles()[0]);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    // The title is escaped both in TITLE and in the page text, so no script tag survives.
    EXPECT_NE(page.find("<TITLE>&lt;script&gt;alert(1)&lt;/script&gt;</TITLE>"), std::string::npos);
    EXPECT_NE(page.find("<BR>&lt;b&gt;&amp;&quot;&#233;</FONT>"), std::string::npos);
    EXPECT_EQ(page.find(dir.Path().string()), std::string::npos); // no absolute path anywhere
    // The page file keeps the raw library base name, quote and space included. Only the page text
    // is escaped.
    EXPECT_EQ(FileNamePart(gen.PageFiles()[0]), "a\"b c_1.htm");
}

TEST(HtmlText, EscapesAndWritesNonAsciiAsReferences) {
    // The apostrophe passes through; only <, >, & and the double quote are replaced.
    EXPECT_EQ(HtmlText("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
    EXPECT_EQ(HtmlText("caf\xE9"), "caf&#233;");                               // Windows-1252
    // Valid multi-byte UTF-8 becomes one reference per code point, including four-byte sequences.
    EXPECT_EQ(HtmlText("\xE2\x82\xAC \xF0\x9F\x98\x80"), "&#8364; &#128512;"); // UTF-8
    EXPECT_EQ(UrlFileName("My Icons_1.htm"), "My%20Icons_1.htm");
    // Space, quote, #, ? and % are percent-encoded, and each byte of a UTF-8 character is encoded
    // on its own.
    EXPECT_EQ(UrlFileName("a\"b#?%\xC3\xA9.htm"), "a%22b%23%3F%25%C3%A9.htm");
}

// With 2 columns, 1 row and 3 icons, the first page holds Icon0 and Icon1, and page 2 holds Icon2.
// The page numbers and Next therefore link to Tools_2.htm.
TEST(Generator, FirstPageIsExactlyTheseLines) {
    fixtures::TempDir dir;
    HtmlLibrary lib(3);
    THTMLGenInputs in = Inputs(dir.Path(), "PNG");
    in.Cols = 2;
    in.Rows = 1;
    in.Title = "Tools & more";
    in.LibraryFileName = "/libs/Tools.icl";
    THTMLGenerator gen(lib.View, in);
    ASSERT_TRUE(gen.Execute()) << gen.LastError();
    const std::string font = "<FONT face=\"Verdana, Arial, Helvetica, Sans-Serif\"";
    const std::vector<std::string> expected = {
        "<HTML><HEAD><TITLE>Tools &amp; more</TITLE></HEAD>",
        "<BODY bgcolor=\"#ffffff\" text=\"#000099\" link=\"#660066\" vlink=\"#cc99cc\" alink=\"#33ff99\">",
        "<TABLE>",
        "<TR><TD ALIGN=CENTER>" + font + " size=\"+1\"><B>Tools &amp; more</B></FONT></TD></TR>",
        "<P><TR><TD ALIGN=CENTER><TABLE>",
        "<TR>",
        "<TD ALIGN=CENTER VALIGN=BOTTOM>" + font +
            " size=\"-2\"><IMG SRC=\"Icon0.PNG\" ALT=\"Icon0.PNG\"><BR>Name0</FONT></TD>",
        "<TD ALIGN=CENTER VALIGN=BOTTOM>" + font +
            " size=\"-2\"><IMG SRC=\"Icon1.PNG\" ALT=\"Icon1.PNG\"><BR>Name1</FONT></TD>",
        "</TR>",
        "</TABLE></TD></TR>",
        "<TR><TD ALIGN=CENTER><BR>" + font + "> <B>Page:</B>&nbsp;&nbsp;</FONT>",
        font + "><B>1</B></FONT>&nbsp;",
        "<A HREF=\"Tools_2.htm\">" + font + ">2</FONT></A>&nbsp;",
        "</TD></TR>",
        "<P><TR><TD ALIGN=CENTER><TR><TD ALIGN=CENTER>[ " + font + ">",
        "Prev",
        "</FONT> ]&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;[ " + font + ">",
        "<A HREF=\"Tools_2.htm\">Next</A>",
        "</FONT> ]</TD></TR></TABLE></BODY></HTML>",
    };
    // The expected list carries no "<no CR LF>" marker, so the last line must end with CR LF as
    // well.
    EXPECT_EQ(Lines(ReadText(dir / "Tools_1.htm")), expected);
}

TEST(Generator, AFailedImageSaveDeletesEverythingWritten) {
    fixtures::TempDir dir;
    HtmlLibrary lib(4);
    RecordingProgress progress;
    // The third image's name is taken by a folder just before it is saved: the save fails.
    progress.OnUpdate = [&](const THTMLGenStatus& s) {
        // This runs when the third image's status is reported, before that image is written.
        // Making a folder there makes the save fail.
        if (s.StatusText == "Copy icon to Icon2.PNG") fs::create_directory(dir / "Icon2.PNG");
    };
    THTMLGenerator gen(lib.View, Inputs(dir.Path()), &progress);
    EXPECT_FALSE(gen.Execute());
    EXPECT_FALSE(gen.Cancelled());
    EXPECT_FALSE(gen.LastError().empty());
    // Icon0.PNG and Icon1.PNG were written and then removed. The folder the test created is left
    // in place.
    EXPECT_EQ(FolderNames(dir.Path()),
              std::vector<std::string>{"Icon2.PNG"}); // only the folder we did not write
    const THTMLGenStatus& last = progress.Seen.back();
    // The final status carries the error text. Position is pushed to the total, and Finished stays
    // false.
    EXPECT_EQ(last.StatusText, gen.LastError());
    EXPECT_EQ(last.ProgressPosition, last.ProgressTotal);
    EXPECT_FALSE(last.Finished);
}

TEST(Generator, AFailedPageWriteDeletesImagesAndEarlierPages) {
    fixtures::TempDir dir;
    HtmlLibrary lib(3);
    THTMLGenInputs in = Inputs(dir.Path());
    // One cell per page means 3 icons give 3 pages, so the third page's path can be blocked the
    // same way.
    in.Cols = in.Rows = 1;
    RecordingProgress progress;
    progress.OnUpdate = [&](const THTMLGenStatus& s) {
        if (s.StatusText == "Generate html file Untitled_3.htm") fs::create_directory(dir / "Untitled_3.htm");
    };
    THTMLGenerator gen(lib.View, in, &progress);
    EXPECT_FALSE(gen.Execute());
    EXPECT_NE(gen.LastError().find("Untitled_3.htm"), std::string::npos) << gen.LastError();
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"Untitled_3.htm"});
}

TEST(Generator, CancelBetweenIconsDeletesWhatWasWritten) {
    fixtures::TempDir dir;
    HtmlLibrary lib(5);
    RecordingProgress progress;
    // Cancel is asked for once two statuses have been seen. Generation stops before a third image,
    // and one closing status follows.
    progress.CancelWhen = [](int updates) { return updates >= 2; };
    THTMLGenerator gen(lib.View, Inputs(dir.Path()), &progress);
    EXPECT_FALSE(gen.Execute());
    EXPECT_TRUE(gen.Cancelled());
    EXPECT_EQ(progress.Seen.size(), 3u); // two images, then the closing status
    EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

TEST(Generator, AnIconWithoutPagesIsNamedInTheMessage) {
    fixtures::TempDir dir;
    HtmlLibrary lib(2);
    lib.List.Items(1).ClearPages();
    lib.List.Items(1).SetName("Empty one");
    THTMLGenerator gen(lib.View, Inputs(dir.Path()));
    EXPECT_FALSE(gen.Execute());
    // An icon without pages fails the run, and its name appears in the message. No file is left
    // behind.
    EXPECT_EQ(gen.LastError(), "The icon \"Empty one\" has no image pages to publish.");
    EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

TEST(Generator, RefusesAMissingFolderAndANothingToPublish) {
    fixtures::TempDir dir;
    HtmlLibrary lib(2);
    THTMLGenerator missing(lib.View, Inputs(dir.Path() / "nope"));
    EXPECT_FALSE(missing.Execute());
    // The folder is checked before anything else; its full path appears in the message.
    EXPECT_EQ(missing.LastError(), "The folder " + (dir / "nope") + " does not exist.");
    THTMLGenInputs in = Inputs(dir.Path());
    // Nothing is selected, so the selected scope is empty.
    in.Scope = hsSelected;
    THTMLGenerator none(lib.View, in);
    EXPECT_FALSE(none.Execute());
    EXPECT_EQ(none.LastError(), "There are no icons to publish.");
}

TEST(CheckHTMLGenInputs, FirstWrongInputGivesItsMessage) {
    const std::string range = "The specified value lies outside of the acceptable range";
    struct Case {
        const char* Name;
        std::function<void(THTMLGenInputs&)> Change;
        std::string Message;
    } cases[] = {
        {"fine", [](THTMLGenInputs&) {}, ""},
        {"blank title", [](THTMLGenInputs& in) { in.Title = " \t "; }, "You must enter title for the page"},
        {"title before range",
         [](THTMLGenInputs& in) {
             // Title and range are both wrong here, and the title message wins: checks run title
             // first, then ranges, then format.
             in.Title = "";
             in.Cols = 0;
         },
         "You must enter title for the page"},
        {"width 15", [](THTMLGenInputs& in) { in.PixelWidth = 15; }, range},
        {"width 16", [](THTMLGenInputs& in) { in.PixelWidth = 16; }, ""},
        {"height 129", [](THTMLGenInputs& in) { in.PixelHeight = 129; }, range},
        {"height 128", [](THTMLGenInputs& in) { in.PixelHeight = 128; }, ""},
        {"cols 0", [](THTMLGenInputs& in) { in.Cols = 0; }, range},
        {"rows 0", [](THTMLGenInputs& in) { in.Rows = 0; }, range},
        {"rows 33", [](THTMLGenInputs& in) { in.Rows = 33; }, range},
        {"unknown format", [](THTMLGenInputs& in) { in.ImageFormat = "XYZ"; },
         "Save not support this format"},
        {"range before format",
         [](THTMLGenInputs& in) {
             // Range beats format, so an unknown format is reported only when every number is in
             // range.
             in.ImageFormat = "XYZ";
             in.Rows = 0;
         },
         range},
    };
    // Each case starts from default inputs with only a title set, then applies one change. A blank
    // or whitespace-only title counts as missing. Widths 16 to 128 and rows 1 to 32 are accepted.
    for (const Case& c : cases) {
        THTMLGenInputs in;
        in.Title = "T";
        c.Change(in);
        EXPECT_EQ(CheckHTMLGenInputs(in), c.Message) << c.Name;
    }
    THTMLGenInputs jpeg;
    jpeg.Title = "T";
    jpeg.ImageFormat = " jpeg ";
    jpeg.ImageDepth = 0;
    EXPECT_EQ(CheckHTMLGenInputs(jpeg), "");
    // Checking also normalises the inputs: the format is trimmed and " jpeg " becomes "JPG".
    EXPECT_EQ(jpeg.ImageFormat, "JPG");
    // A depth of 0 is replaced with the format's default.
    EXPECT_EQ(jpeg.ImageDepth, 5); // 24 bits
}
