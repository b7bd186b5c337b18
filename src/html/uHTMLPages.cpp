// THTMLGenerator: naming and writing the pages. Every line ends in CR LF; titles and captions are
// escaped, and every link is the file's own name, since all files share the one output folder.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "html/uHTMLGenError.h"
#include "html/uHTMLGenThread.h"
#include "html/uHTMLText.h"
#include "io/uPlugIn.h"

namespace vellorin {

namespace {

// The opening of a FONT tag left open, so each caller adds its own size attribute or the closing
// '>'.
constexpr const char* kFont = "<FONT face=\"Verdana, Arial, Helvetica, Sans-Serif\"";

void Line(std::string& page, const std::string& text) {
    page += text;
    page += "\r\n";
}

// Links hold only the percent-encoded file name, which works because every page and image is
// written to the same folder.
std::string Link(const std::string& path) {
    return UrlFileName(FileNamePart(path));
}

// Creates the page, refusing a file that appeared since it was named, and writes it whole.
void WriteNewFile(const std::string& path, const std::string& text) {
    // O_EXCL makes open fail if the name was taken after NamePages chose it, so an existing file
    // is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw THTMLGenError("Cannot create file " + path + ". " + std::strerror(errno));
    std::size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 makes no progress, so it is reported as EIO instead of
            // looping forever.
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // A close error is kept only when no write error came first, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        throw THTMLGenError("Cannot write file " + path + ". " + std::strerror(error));
    }
}

} // namespace

// Pages are named Base_N.htm, from the library file name without its extension, skipping any N
// already in use.
void THTMLGenerator::NamePages(int pageCount) {
    pageFiles_.clear();
    pageLinks_.clear();
    const std::string base = in_.OutputFolder + ExtractBaseName(in_.LibraryFileName) + "_";
    int counter = 1;
    for (int p = 0; p < pageCount; ++p) {
        std::string name = base + std::to_string(counter) + ".htm";
        // A taken name moves the counter on, and the next page keeps counting from there. For
        // example, with Lib_2.htm taken, three pages become Lib_1, Lib_3 and Lib_4.
        while (PathExists(name))
            name = base + std::to_string(++counter) + ".htm";
        // Every page links to every other: the link text is made once, not once per page.
        pageLinks_.push_back(Link(name));
        pageFiles_.push_back(name);
        ++counter;
    }
    // FirstPage is set before any page is written, so progress reports can already carry it.
    if (!pageFiles_.empty()) status_.FirstPage = pageFiles_.front();
}

void THTMLGenerator::WritePages() {
    const std::size_t perPage = static_cast<std::size_t>(in_.Cols) * static_cast<std::size_t>(in_.Rows);
    const std::size_t cols = static_cast<std::size_t>(in_.Cols);
    std::string page;
    int pageIndex = -1;
    for (std::size_t j = 0; j < imageFiles_.size(); ++j) {
        // A position of 0 within the page closes the previous page, if any, and opens the next.
        // For example with 20 cells per page, icon 20 starts page index 1.
        const std::size_t inPage = j % perPage;
        if (inPage == 0) {
            if (pageIndex >= 0) {
                Line(page, "</TR>");
                WritePageFooter(page, pageIndex);
                WriteNewFile(pageFiles_.at(static_cast<std::size_t>(pageIndex)), page);
                ++pagesWritten_;
            }
            // Cancel is checked before each page; when it throws, the finished pages are already
            // counted in pagesWritten_ and are deleted.
            CheckCancel();
            ++pageIndex;
            page.clear();
            WritePageHeader(page);
            Step("Generate html file " + FileNamePart(pageFiles_.at(static_cast<std::size_t>(pageIndex))));
        }
        // A new table row starts every Cols cells. For example with Cols 4, cell 4 closes row 0
        // and opens row 1.
        if (inPage % cols == 0) {
            if (inPage != 0) Line(page, "</TR>");
            Line(page, "<TR>");
        }
        const std::string file = FileNamePart(imageFiles_[j]);
        // The SRC value is percent-encoded, while the ALT text and the caption are HTML-escaped.
        Line(page, std::string("<TD ALIGN=CENTER VALIGN=BOTTOM>") + kFont + " size=\"-2\"><IMG SRC=\"" +
                       UrlFileName(file) + "\" ALT=\"" + HtmlText(file) + "\"><BR>" +
                       HtmlText(captions_.at(j)) + "</FONT></TD>");
    }
    // Writes the last page, which no later icon closes; with no images, pageIndex stays -1 and
    // nothing is written.
    if (pageIndex >= 0) {
        Line(page, "</TR>");
        WritePageFooter(page, pageIndex);
        WriteNewFile(pageFiles_.at(static_cast<std::size_t>(pageIndex)), page);
        ++pagesWritten_;
    }
}

void THTMLGenerator::WritePageHeader(std::string& page) const {
    const std::string title = HtmlText(in_.Title);
    Line(page, "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD>");
    Line(page,
         "<BODY bgcolor=\"#ffffff\" text=\"#000099\" link=\"#660066\" vlink=\"#cc99cc\" alink=\"#33ff99\">");
    Line(page, "<TABLE>");
    Line(page,
         std::string("<TR><TD ALIGN=CENTER>") + kFont + " size=\"+1\"><B>" + title + "</B></FONT></TD></TR>");
    // The icon table is nested inside the outer table's second row; WritePageFooter closes it.
    Line(page, "<P><TR><TD ALIGN=CENTER><TABLE>");
}

void THTMLGenerator::WritePageFooter(std::string& page, int pageIndex) const {
    const int pages = static_cast<int>(pageFiles_.size());
    Line(page, "</TABLE></TD></TR>");
    Line(page, std::string("<TR><TD ALIGN=CENTER><BR>") + kFont + "> <B>Page:</B>&nbsp;&nbsp;</FONT>");
    for (int i = 0; i < pages; ++i) {
        const std::string number = std::to_string(i + 1);
        // The current page's number is shown bold and not linked.
        if (i == pageIndex)
            Line(page, std::string(kFont) + "><B>" + number + "</B></FONT>&nbsp;");
        else
            Line(page, "<A HREF=\"" + pageLinks_[static_cast<std::size_t>(i)] + "\">" + kFont + ">" + number +
                           "</FONT></A>&nbsp;");
    }
    Line(page, "</TD></TR>");
    Line(page, std::string("<P><TR><TD ALIGN=CENTER><TR><TD ALIGN=CENTER>[ ") + kFont + ">");
    // The first page has a plain "Prev" and the last a plain "Next"; with a single page, both are
    // plain.
    Line(page, pageIndex == 0
                   ? std::string("Prev")
                   : "<A HREF=\"" + pageLinks_[static_cast<std::size_t>(pageIndex - 1)] + "\">Prev</A>");
    Line(page, std::string("</FONT> ]&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;[ ") + kFont + ">");
    Line(page, pageIndex == pages - 1
                   ? std::string("Next")
                   : "<A HREF=\"" + pageLinks_[static_cast<std::size_t>(pageIndex) + 1] + "\">Next</A>");
    Line(page, "</FONT> ]</TD></TR></TABLE></BODY></HTML>");
}

} // namespace vellorin
