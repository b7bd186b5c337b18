// vellorin-cli build: sources gathered into one library, duplicates removed, failures reported.
#include <gtest/gtest.h>

#include "cli/CliRunner.h"
#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"

using namespace vellorin;
using namespace fixtures;

namespace {

TQvIconList ReadBack(const std::string& path) {
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    EXPECT_TRUE(icl.LoadFromFile(path, list, count)) << icl.LastError;
    return list;
}

} // namespace

TEST(CliBuild, SourcesAreGatheredInOrderAndAFailingOneIsSkipped) {
    TempDir dir;
    const Bytes a = Page(16, 16, 4, 1), b = Page(32, 32, 4, 2), c = Page(16, 16, 1, 3);
    WriteFile(dir / "first.ico", IcoFile({a, b}));
    TQvIconList lib;
    lib.Add(Icon({c}, "Named"));
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(dir / "lib.icl", lib));
    const std::string out = dir / "out.icl";
    CliResult r = RunCli({"build", "-o", out, dir / "first.ico", dir / "missing.ico", dir / "lib.icl"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, (dir / "missing.ico") + ": Cannot open file " + (dir / "missing.ico") + "\n");
    EXPECT_EQ(r.Out, "2 icons, 3 images written to " + out + "\n");
    TQvIconList back = ReadBack(out);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0).Name(), "first");
    EXPECT_EQ(PagesOf(back.Items(0)), (std::vector<Bytes>{a, b}));
    EXPECT_EQ(back.Items(1).Name(), "Named");
}

TEST(CliBuild, DedupeKeepsTheFirstCopy) {
    TempDir dir;
    WriteFile(dir / "a.ico", IcoFile({Page(16, 16, 4, 1)}));
    WriteFile(dir / "b.ico", IcoFile({Page(16, 16, 4, 1)}));
    WriteFile(dir / "c.cur", IcoFile({Page(16, 16, 4, 9)}, 2));
    const std::string out = dir / "out.icl";
    CliResult r = RunCli({"build", "--dedupe", "-o", out, dir / "a.ico", dir / "b.ico", dir / "c.cur"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 icons, 2 images written to " + out + "\n");
    TQvIconList back = ReadBack(out);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0).Name(), "a");
    EXPECT_EQ(back.Items(1).Name(), "c");
}

TEST(CliBuild, UnwritableOutputFails) {
    TempDir dir;
    WriteFile(dir / "a.ico", IcoFile({Page(16, 16)}));
    const std::string out = dir / "no/such/folder/out.icl";
    CliResult r = RunCli({"build", "-o", out, dir / "a.ico"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Cannot create file " + out + "\n");
}

TEST(CliBuild, UsageErrorsAndHelp) {
    EXPECT_EQ(RunCli({"build", "a.ico"}).Status, 2);
    EXPECT_EQ(RunCli({"build", "-o"}).Status, 2);
    EXPECT_EQ(RunCli({"build", "-o", "x.icl"}).Status, 2);
    EXPECT_EQ(RunCli({"build", "--bogus", "-o", "x.icl", "a.ico"}).Status, 2);
    CliResult r = RunCli({"build", "--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("Usage: vellorin-cli build -o OUT.icl"), std::string::npos);
}
