// The classes root: the in-memory tree, and the conversions the XDG backend makes between desktop
// Exec lines and command lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ClassesRoot.h"
#include "platform/ClassesRootXdgFiles.h"

using namespace vellorin;
using testing::ElementsAre;

namespace {

// Writing a value creates every missing key on its path. Lookups ignore case, and enumeration
// shows the spelling of the first write, so SubKeys gives Shell whatever case later paths use.
TEST(MemoryClassesRoot, KeysAndValuesIgnoreCaseAndKeepTheirFirstSpelling) {
    auto root = MakeMemoryClassesRoot();
    std::string error, v;
    ASSERT_TRUE(root->WriteValue("IcoFile\\Shell\\Open\\Command", "", "cmd", error));
    ASSERT_TRUE(root->WriteValue("icofile", "EditFlags", "2", error));
    EXPECT_TRUE(root->OpenKey("ICOFILE\\shell")); // parents were created
    EXPECT_TRUE(root->ReadValue("icofile\\SHELL\\open\\command", "", v));
    EXPECT_EQ(v, "cmd");
    EXPECT_TRUE(root->ReadValue("ICOFILE", "editflags", v));
    EXPECT_EQ(v, "2");
    // The empty value name is the key's default value, which exists only once it is written.
    EXPECT_FALSE(root->ReadValue("icofile", "", v)); // the key has no default value
    EXPECT_FALSE(root->ReadValue("nofile", "", v));
    EXPECT_THAT(root->SubKeys("icofile"), ElementsAre("Shell"));
}

TEST(MemoryClassesRoot, SubKeysEnumerateInNameOrderWithoutRegardToCase) {
    auto root = MakeMemoryClassesRoot();
    std::string error;
    for (const char* verb : {"print", "Open", "edit", "Zoom"})
        ASSERT_TRUE(root->CreateKey(std::string("t\\Shell\\") + verb, error));
    // The order ignores case; plain byte order would put Open and Zoom before edit and print.
    EXPECT_THAT(root->SubKeys("T\\SHELL"), ElementsAre("edit", "Open", "print", "Zoom"));
    EXPECT_TRUE(root->SubKeys("missing").empty());
}

TEST(MemoryClassesRoot, DeleteTakesTheWholeSubtree) {
    auto root = MakeMemoryClassesRoot();
    std::string error;
    ASSERT_TRUE(root->CreateKey("t\\Shell\\Open\\Command", error));
    // Deleting a key also removes its subkeys and leaves its parent in place, and deleting it
    // again fails.
    EXPECT_TRUE(root->DeleteKey("T\\shell"));
    EXPECT_FALSE(root->OpenKey("t\\Shell\\Open"));
    EXPECT_TRUE(root->OpenKey("t"));
    EXPECT_FALSE(root->DeleteKey("t\\Shell"));
}

TEST(MemoryClassesRoot, TheRootItselfIsNoKey) {
    auto root = MakeMemoryClassesRoot();
    std::string error;
    // An empty path names the root, which cannot be created, opened or deleted; a lone backslash
    // is refused the same way for deletion.
    EXPECT_FALSE(root->CreateKey("", error));
    EXPECT_EQ(error, "Create key failed");
    EXPECT_FALSE(root->OpenKey(""));
    EXPECT_FALSE(root->DeleteKey("\\"));
}

struct ExecCase {
    const char* exec;
    const char* command;
};

TEST(XdgExec, ExecLinesBecomeCommandLinesWithThePlaceholder) {
    // The program is always quoted. %f, %F, %u and %U become one quoted %1, while %i, %c and %k
    // are dropped. %% turns into %, a field code inside a longer argument becomes a bare %1, and
    // with no field code no %1 is added.
    const ExecCase cases[] = {
        {"/usr/bin/viewer %U", "\"/usr/bin/viewer\" \"%1\""},
        {"/usr/bin/viewer --new %f", "\"/usr/bin/viewer\" --new \"%1\""},
        {"\"/opt/Draw It/drawer\" %i %c %k %F", "\"/opt/Draw It/drawer\" \"%1\""},
        {"/usr/bin/tool", "\"/usr/bin/tool\""},
        {"/usr/bin/tool --size=100%% \"two words\" %u", "\"/usr/bin/tool\" --size=100% \"two words\" \"%1\""},
        {"/usr/bin/tool --file=%f", "\"/usr/bin/tool\" --file=%1"},
        {"/bin/sh -c \"echo \\$HOME\" %f", "\"/bin/sh\" -c \"echo $HOME\" \"%1\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xdg::ExecToCommand(c.exec), c.command) << c.exec;
}

TEST(XdgExec, CommandLinesBecomeExecLines) {
    // Going back, %1 becomes %f, % becomes %%, and $ and backslashes inside quotes get a
    // backslash. The program loses its quotes only when its path needs none; a space, a backslash
    // or a % keeps them.
    const ExecCase cases[] = {
        {"\"/opt/Vellorin Tools/vellorin\" %f", "\"/opt/Vellorin Tools/vellorin\" \"%1\""},
        {"\"/usr/bin/vellorin\" %f", "/usr/bin/vellorin %1"},
        {"\"C:\\\\Ed\\\\ed.exe\" %f", "C:\\Ed\\ed.exe \"%1\""},
        {"\"/usr/bin/app\" --mode \"a b\" 100%% \"\\$x\"", "/usr/bin/app --mode \"a b\" 100% $x"},
        {"\"/usr/bin/100%%\"", "\"/usr/bin/100%\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xdg::CommandToExec(c.command), c.exec) << c.command;
}

TEST(XdgExec, CommandsWithAFullProgramPathSurviveTheRoundTrip) {
    // Commands whose program is a quoted full path come back unchanged after both conversions.
    for (const char* command : {"\"/opt/Vellorin Tools/vellorin\" \"%1\"",
                                "\"/usr/bin/a\" --x \"b c\" \"%1\"", "\"/usr/bin/a\" 50% \"%1\""})
        EXPECT_EQ(xdg::ExecToCommand(xdg::CommandToExec(command)), command);
}

TEST(XdgExec, DesktopStringEscapes) {
    // A leading space, a backslash, a newline and a tab become \s, \\, \n and \t. An unknown
    // escape such as \q and a trailing lone backslash are kept as they are.
    const std::string raw = " lead\\back\nline\ttab";
    EXPECT_EQ(xdg::EscapeDesktopString(raw), "\\slead\\\\back\\nline\\ttab");
    EXPECT_EQ(xdg::UnescapeDesktopString(xdg::EscapeDesktopString(raw)), raw);
    EXPECT_EQ(xdg::UnescapeDesktopString("a\\qb\\"), "a\\qb\\");
}

TEST(XdgExec, MimeTypeNamesThatCanNameAFile) {
    EXPECT_TRUE(xdg::IsMimeTypeName("image/vnd.microsoft.icon"));
    EXPECT_TRUE(xdg::IsMimeTypeName("application/x-vellorin-icl"));
    // A name needs exactly one slash with text on both sides and no spaces, and its second part
    // may not be ...
    for (const char* bad : {"Icon Library", "image", "/etc", "image/", "a/b/c", "image/..", "a b/c"})
        EXPECT_FALSE(xdg::IsMimeTypeName(bad)) << bad;
}

} // namespace
