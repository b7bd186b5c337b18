// The generated pages read in a browser: xmllint's HTML parser takes every page of a run without
// an error, and every image source and link names a file of the output folder.
#include <cstdio>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "formats/TempDir.h"
#include "html/HtmlFixtures.h"
#include "html/uHTMLText.h"

using namespace vellorin;
using namespace vellorin::test;

namespace {

struct ToolRun {
    int Status = -1;
    std::string Out;
};

// Runs xmllint with its output and messages captured; the path is quoted for the shell.
ToolRun Xmllint(const std::string& options, const std::string& file) {
    std::string quoted = "'";
    for (char c : file)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    ToolRun run;
    FILE* pipe = ::popen(("xmllint --html " + options + " " + quoted + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Out.append(buffer, n);
    run.Status = ::pclose(pipe);
    return run;
}

// The value of %XX escapes back as bytes.
std::string PercentDecoded(const std::string& link) {
    std::string out;
    for (std::size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '%' && i + 2 < link.size()) {
            out += static_cast<char>(std::stoi(link.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += link[i];
        }
    }
    return out;
}

} // namespace

TEST(GeneratedPages, ParseAndLinkOnlyToFilesOfTheFolder) {
    fixtures::TempDir dir;
    HtmlLibrary lib(11);
    lib.List.Items(4).SetName("<b>\"quoted\" & caf\xE9</b>");
    THTMLGenInputs in = Inputs(dir.Path());
    in.Cols = 2;
    in.Rows = 2;
    in.Title = "A & B <test>";
    in.LibraryFileName = "/libraries/My 'odd' lib#1.icl";
    THTMLGenerator gen(lib.View, in);
    ASSERT_TRUE(gen.Execute()) << gen.LastError();
    ASSERT_EQ(gen.PageFiles().size(), 3u);

    const std::regex attribute(R"re((src|href)="([^"]*)")re");
    std::set<std::string> linked;
    for (const std::string& page : gen.PageFiles()) {
        ToolRun parse = Xmllint("--noout", page);
        // The parser recovers from anything and still ends with 0: its messages tell the errors.
        ASSERT_EQ(parse.Status, 0) << page << ":\n" << parse.Out;
        EXPECT_EQ(parse.Out.find("error"), std::string::npos) << page << ":\n" << parse.Out;
        ToolRun links = Xmllint("--xpath '//img/@src | //a/@href'", page);
        ASSERT_EQ(links.Status, 0) << links.Out;
        int count = 0;
        for (auto it = std::sregex_iterator(links.Out.begin(), links.Out.end(), attribute);
             it != std::sregex_iterator(); ++it, ++count) {
            const std::string target = PercentDecoded((*it)[2].str());
            EXPECT_EQ(target.find('/'), std::string::npos) << target;
            EXPECT_TRUE(PathExists((dir.Path() / target).string())) << target;
            linked.insert(target);
        }
        EXPECT_GT(count, 0) << page;
    }
    // Every image and every page is reached.
    EXPECT_EQ(linked.size(), gen.ImageFiles().size() + gen.PageFiles().size());
}
