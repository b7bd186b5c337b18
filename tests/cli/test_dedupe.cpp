// vellorin-cli dedupe: duplicates removed; a file is rewritten in place only when it is a 32-bit
// .icl library and something was removed, anything else needs -o OUT.icl.
#include <gtest/gtest.h>

#include "cli/CliFixtures.h"
#include "cli/CliRunner.h"

using namespace fixtures;
using namespace vellorin;

// The first run writes to a separate file with -o, so the source still holds all five icons; the
// second run, without -o, then rewrites that same library in place to the same three names.
TEST(CliDedupe, KeepsFirstCopiesAndWritesWhereAsked) {
    TempDir dir;
    // The expectations below show the two "="-marked entries are the ones removed, leaving A, B
    // and C in their first order, so the first copy of each icon is what survives.
    const std::string lib = Library(dir, "d.icl", {"A", "B", "=A2", "C", "=C2"});
    CliResult r = RunCli({"dedupe", "-o", dir / "clean.icl", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The message counts both sides: 5 entries minus 2 duplicates gives 3 icons written.
    EXPECT_EQ(r.Out, "2 duplicate icons deleted, 3 icons written to " + (dir / "clean.icl") + "\n");
    EXPECT_EQ(IconNames(dir / "clean.icl"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(IconNames(lib).size(), 5u); // the source is left alone when -o is given
    // With no -o, this input is a 32-bit .icl with duplicates, the one case that is rewritten in
    // place.
    r = RunCli({"dedupe", lib});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(IconNames(lib), (std::vector<std::string>{"A", "B", "C"}));
}

// Without -o nothing but a 32-bit .icl with duplicates is ever rewritten.
TEST(CliDedupe, LeavesFilesItMustNotRewriteAsTheyWere) {
    // Each case is one input that dedupe must refuse or leave untouched; File is created in a
    // fresh folder and Status is the expected exit code.
    struct Case {
        const char* Name;
        const char* File;
        bool Ne; // written in the 16-bit form
        int Status;
        const char* Says; // part of stdout (status 0) or stderr
    };
    // Status 2 is for a file that is not an .icl at all, 1 for a 16-bit library that has
    // duplicates but cannot be rewritten, and 0 when there is nothing to remove.
    const Case cases[] = {
        {"a program file", "prog.exe", false, 2, "'@/prog.exe' is not an .icl library"},
        {"an icon file", "icon.ico", false, 2, "is not an .icl library"},
        {"a 16-bit library", "old.icl", true, 1,
         "@/old.icl: not rewritten: it is not a library in the 32-bit form"},
        {"nothing to remove", "clean.icl", false, 0, "no duplicate icons found, @/clean.icl left as it was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        std::string file = dir / c.File;
        // The 16-bit file holds two identical pages, so it does contain duplicates; its refusal
        // must come from its form, not from having nothing to remove.
        if (c.Ne) {
            NeFile ne;
            ne.Images = {Page(16, 16, 4, 1), Page(16, 16, 4, 1)};
            ne.Groups = {{{1}}, {{2}}}; // two equal icons: duplicates to remove
            ne.Names = {"ICL", "One", "Two"};
            WriteFile(file, ne.Build());
        } else {
            // The program and icon files also get an icon plus a "="-marked copy, so they too
            // would lose an icon if they were accepted.
            Library(dir, c.File,
                    std::string(c.Name) == "nothing to remove" ? std::vector<std::string>{"A", "B"}
                                                               : std::vector<std::string>{"A", "=A"});
        }
        // The bytes are captured first so the last check proves no rewrite happened, whatever the
        // exit status.
        const Bytes before = ReadFile(file);
        CliResult r = RunCli({"dedupe", file});
        EXPECT_EQ(r.Status, c.Status);
        std::string says = c.Says;
        // The leading "@/" is replaced with this case's folder path, because each case runs in its
        // own TempDir.
        if (auto at = says.find("@/"); at != std::string::npos)
            says.replace(at, 2, dir.Path().string() + "/");
        // Success text is looked for on stdout and refusals on stderr, chosen by the case's
        // status; both streams are printed if the text is missing.
        EXPECT_NE((c.Status == 0 ? r.Out : r.Err).find(says), std::string::npos) << r.Out << r.Err;
        EXPECT_EQ(ReadFile(file), before);
    }
}

// A 16-bit library cannot be rewritten but can be read, so with -o its duplicates are still
// removed, as long as the output is named *.icl.
TEST(CliDedupe, OutputMustBeALibraryAndAnyLibraryMayBeRead) {
    TempDir dir;
    NeFile ne;
    // The two identical 16x16 pages make icons One and Two equal, and the result One, Three keeps
    // the first of that pair.
    ne.Images = {Page(16, 16, 4, 1), Page(16, 16, 4, 1), Page(32, 32, 4, 2)};
    ne.Groups = {{{1}}, {{2}}, {{3}}};
    ne.Names = {"ICL", "One", "Two", "Three"};
    WriteFile(dir / "old.icl", ne.Build());
    // A .ico output is refused with status 2 before anything is written; the file's absence checks
    // that.
    CliResult r = RunCli({"dedupe", "-o", dir / "new.ico", dir / "old.icl"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("must be an icon library named *.icl"), std::string::npos) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "new.ico"));
    r = RunCli({"dedupe", "-o", dir / "new.icl", dir / "old.icl"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(IconNames(dir / "new.icl"), (std::vector<std::string>{"One", "Three"}));
}

// Status 2 marks usage errors: no library given, or two, since dedupe takes exactly one.
TEST(CliDedupe, UsageErrorsAndHelp) {
    EXPECT_EQ(RunCli({"dedupe"}).Status, 2);
    EXPECT_EQ(RunCli({"dedupe", "a.icl", "b.icl"}).Status, 2);
    CliResult r = RunCli({"dedupe", "--help"});
    EXPECT_EQ(r.Status, 0);
    // The help text must state the same in-place rule that the other tests check.
    EXPECT_NE(r.Out.find("only when it is an icon library in the 32-bit"), std::string::npos);
}
