// The external editor's Qt-free parts: the command-line routines, the editor choice at start and
// shut-down, the program list, how the editor is started (no shell, the file one argument), and
// the private temporary folder.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppTestSupport.h"
#include "app/uShellEdit.h"
#include "platform/ChildProcess.h"
#include "platform/PrivateTemp.h"
#include "settings/uConf.h"

using namespace vellorin;
using namespace vellorin::test;
namespace fs = std::filesystem;

namespace {

// Writes `value` as the key's unnamed default value in the in-memory classes root. Because this is
// a void helper, a failed ASSERT_TRUE only returns from Put and reports the error; the calling
// test goes on.
void Put(TClassesRoot& root, const std::string& key, const std::string& value) {
    std::string error;
    ASSERT_TRUE(root.WriteValue(key, "", value, error)) << error;
}

// ".ico" files open in a paint program; two more programs are registered for them.
std::unique_ptr<TClassesRoot> IcoRoot() {
    // Builds a root where ".ico" names the "icofile" type. Its Open command quotes both the
    // program and the placeholder. Two further verbs are registered: Draw with a caption, and Zoom
    // whose caption is only blanks.
    auto root = MakeMemoryClassesRoot();
    Put(*root, ".ico", "icofile");
    Put(*root, "icofile", "Icon");
    Put(*root, "icofile\\DefaultIcon", "%1");
    Put(*root, "icofile\\Shell\\Open\\Command", "\"/opt/Paint/MyPaint\" \"%1\"");
    Put(*root, "icofile\\Shell\\Draw", "Icon Drawer");
    Put(*root, "icofile\\Shell\\Draw\\Command", "/usr/bin/drawer %1");
    Put(*root, "icofile\\Shell\\Zoom", "  ");
    Put(*root, "icofile\\Shell\\Zoom\\Command", "\"/usr/bin/zoomer.bin\" \"%1\"");
    return root;
}

// Polls up to 500 times with 10 ms sleeps, so a child gets about five seconds. False means it was
// still running, which the callers turn into an assertion failure instead of a hang.
bool WaitFinished(TChildProcess& process) {
    for (int i = 0; i < 500; ++i) {
        if (process.Finished()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A stand-in editor that writes how many arguments it got, one per line, then each argument.
fs::path WriteArgumentRecorder(const TempFolder& dir) {
    // The braces send every echo through one redirection, so args.txt is rewritten on each run and
    // holds the count line first. The output path sits in single quotes inside the script.
    fs::path script = dir / "recorder.sh";
    Spit(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                     (dir / "args.txt").string() + "'\n");
    // Owner read, write and execute let TChildProcess run the script directly through its
    // "#!/bin/sh" line.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// Quoted programs come back without their quotes and without leading blanks. Unquoted ones end at
// the first blank, as in "C:\Win\paint.exe %1". An empty or all-blank command gives an empty path.
TEST(ShellEdit, ExtractProgramPath) {
    const struct {
        const char* Command;
        const char* Program;
    } cases[] = {
        {"\"C:\\Program Files\\Ed\\ed.exe\" \"%1\"", "C:\\Program Files\\Ed\\ed.exe"},
        {"  \"/opt/My Tools/ed\" --new \"%1\"", "/opt/My Tools/ed"},
        {"C:\\Win\\paint.exe %1", "C:\\Win\\paint.exe"},
        {"/opt/tools.d/My Editor/ed %1", "/opt/tools.d/My"}, // a dotted folder is cut at the next blank
        {"/usr/bin/editor", "/usr/bin/editor"},
        {"", ""},
        {"   ", ""},
    };
    // Streaming the command into the failure message shows which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(ExtractProgramPath(c.Command), c.Program) << c.Command;
}

// Only the first match is replaced, so the later quoted "%1" survives. The match ignores letter
// case ("%f" finds "%F") while the rest of the text keeps its own letters, and a missing pattern
// leaves the text unchanged.
TEST(ShellEdit, ReplaceFirstNoCaseKeepsTheLettersOfTheRest) {
    std::string text = "\"/opt/Ed/MyEditor\" --Name=%1 \"%1\"";
    ReplaceFirstNoCase(text, "%1", "/tmp/Globe.ico");
    EXPECT_EQ(text, "\"/opt/Ed/MyEditor\" --Name=/tmp/Globe.ico \"%1\"");
    std::string upper = "Open %F Now";
    ReplaceFirstNoCase(upper, "%f", "X");
    EXPECT_EQ(upper, "Open X Now");
    std::string absent = "KeepMe";
    ReplaceFirstNoCase(absent, "%1", "X");
    EXPECT_EQ(absent, "KeepMe");
}

TEST(ShellEdit, LaunchPutsTheFileWhereThePlaceholderStands) {
    const std::string file = "/tmp/vellorin-1000/Globe.ico";
    const struct {
        const char* Command;
        std::vector<std::string> Arguments;
        const char* ProgramName;
    } cases[] = {
        {"\"/Ed/My Ed\" \"%1\"", {"/Ed/My Ed", file}, "/Ed/My Ed"},
        {"\"/usr/bin/Tool\" --File=%1 --keep %1",
         {"/usr/bin/Tool", "--File=" + file, "--keep", "%1"},
         "/usr/bin/Tool"},
        {"\"drawer\" --new-window %U", {"drawer", "--new-window", file}, "drawer"},
        {"\"/Tools/IcoEdit.bin\"", {"/Tools/IcoEdit.bin", file}, "IcoEdit.bin"}, // named as written
        {"  ", {}, ""}, // no program: the icon file is not run in its place
    };
    // Quotes are stripped while splitting. Only the first placeholder is filled, even inside
    // "--File=%1", and the later "%1" stays literal. "%U" also counts as a placeholder. With none
    // present, the file becomes the last argument. A blank command yields no arguments, so nothing
    // would be started.
    for (const auto& c : cases) {
        TEditorLaunch launch = BuildEditorLaunch(c.Command, file);
        EXPECT_EQ(launch.Arguments, c.Arguments) << c.Command;
        EXPECT_EQ(launch.ProgramName, c.ProgramName) << c.Command;
    }
    // CommandLine keeps the written quotes around the filled-in placeholder. Without a
    // placeholder, the file is appended after one blank, unquoted.
    EXPECT_EQ(BuildEditorLaunch("\"/Ed/MyEd\" \"%1\"", file).CommandLine, "\"/Ed/MyEd\" \"" + file + "\"");
    EXPECT_EQ(BuildEditorLaunch("\"/Tools/IcoEdit\"", file).CommandLine, "\"/Tools/IcoEdit\" " + file);
    // The message brackets only the program's base name ("Editor"), taken from the quoted program
    // part and not from the file argument.
    EXPECT_EQ(CreateProcessFailedText("\"/opt/No Such/Editor\" \"/tmp/a.ico\""),
              "Create process [Editor] failed");
    EXPECT_EQ(CreateProcessFailedText(""), "Create process [] failed");
}

// A file name made to break out of a shell command line reaches the editor as one argument, and
// nothing in it is run.
TEST(ShellEdit, HostileFileNameIsOneArgumentAndRunsNothing) {
    TempFolder dir;
    fs::path recorder = WriteArgumentRecorder(dir);
    EnvOverride env;
    // The mark path reaches the name only as "$PWNED_MARK". It would be created only if some shell
    // expanded the name and ran the planted touch.
    env.Set("PWNED_MARK", (dir / "pwned").string());
    for (const std::string& command :
         {"\"" + recorder.string() + "\" \"%1\"", "\"" + recorder.string() + "\""}) {
        const std::string hostile = (dir / "x\"; touch \"$PWNED_MARK\"; \".ico").string();
        TEditorLaunch launch = BuildEditorLaunch(command, hostile);
        TChildProcess editor;
        std::string error;
        ASSERT_TRUE(editor.Start(launch.Arguments, error)) << error;
        ASSERT_TRUE(WaitFinished(editor));
        EXPECT_EQ(editor.ExitCode(), 0);
        // The recorder must see exactly one argument, equal to the whole name including its quotes
        // and semicolons.
        EXPECT_EQ(Slurp(dir / "args.txt"), "1\n" + hostile + "\n") << command;
        EXPECT_FALSE(fs::exists(dir / "pwned"));
    }
}

TEST(ShellEdit, ChildProcessReportsAProgramThatCannotStart) {
    TChildProcess missing;
    std::string error;
    // A missing program is refused by Start itself and leaves a message, instead of surfacing
    // later as an exit code.
    EXPECT_FALSE(missing.Start({"/no/such/editor", "a.ico"}, error));
    EXPECT_FALSE(error.empty());
    TChildProcess empty;
    // An empty argument list has no program and is refused.
    EXPECT_FALSE(empty.Start({}, error));
    TChildProcess failing;
    ASSERT_TRUE(failing.Start({"sh", "-c", "exit 3"}, error)) << error; // found through PATH
    ASSERT_TRUE(WaitFinished(failing));
    // The child's own exit status is passed through unchanged.
    EXPECT_EQ(failing.ExitCode(), 3);
}

TEST(ShellEdit, EditorChoiceFallsBackToTheProgramThatOpensIcons) {
    TempFolder dir;
    auto root = IcoRoot();
    {
        // Each block uses its own ini file, so the settings of one never reach another.
        TConfig config((dir / "a.ini").string());
        TIconShellEdit shell(config, *root);
        // With nothing configured, the command is the ".ico" type's Open command and the caption
        // is its program's base name, "MyPaint".
        EXPECT_EQ(shell.EditorCommand, "\"/opt/Paint/MyPaint\" \"%1\"");
        EXPECT_EQ(shell.EditorCaption, "MyPaint");
    }
    {
        TConfig config((dir / "b.ini").string());
        config.SetString("Shell", "EditWith", "  \"/usr/bin/drawer\"  ");
        config.SetString("Shell", "EditWithCaption", " drawer ");
        // Both configured values come back with their surrounding blanks trimmed.
        TIconShellEdit shell(config, *root);
        EXPECT_EQ(shell.EditorCommand, "\"/usr/bin/drawer\"");
        EXPECT_EQ(shell.EditorCaption, "drawer");
        shell.EditorCommand = "\"/opt/New\"";
        shell.EditorCaption = "New";
        EXPECT_EQ(config.GetString("Shell", "EditWith"), "  \"/usr/bin/drawer\"  "); // stored only at the end
        shell.Store();
        EXPECT_EQ(config.GetString("Shell", "EditWith"), "\"/opt/New\"");
        EXPECT_EQ(config.GetString("Shell", "EditWithCaption"), "New");
    }
    // No ".ico" type at all: no editor.
    auto empty = MakeMemoryClassesRoot();
    TConfig config((dir / "c.ini").string());
    // An empty root yields an empty command and caption rather than an error.
    TIconShellEdit none(config, *empty);
    EXPECT_EQ(none.EditorCommand, "");
    EXPECT_EQ(none.EditorCaption, "");
}

TEST(ShellEdit, ProgramListOffersTheOpenCommandAndTheOtherPrograms) {
    auto root = IcoRoot();
    TFileAssign ico("ico", *root);
    ASSERT_TRUE(ico.Read()) << ico.LastError();
    // With no desktop index, captions come from the registry. The Open verb comes first, then Draw
    // and Zoom in the order checked here.
    auto items = EditorCandidates(ico, nullptr);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Caption, "MyPaint");
    EXPECT_EQ(items[1].Caption, "Icon Drawer");
    EXPECT_EQ(items[1].Command, "/usr/bin/drawer %1");
    // The caption "zoomer" comes from "/usr/bin/zoomer.bin" with the folder and extension dropped.
    EXPECT_EQ(items[2].Caption, "zoomer"); // a blank caption gives the base name
    // Matching ignores letter case and surrounding blanks. An unknown command gives -1.
    EXPECT_EQ(FindEditorItem(items, "  \"/usr/bin/ZOOMER.bin\" \"%1\" "), 2);
    EXPECT_EQ(FindEditorItem(items, "\"/usr/bin/other\""), -1);
    // A chosen program file is quoted because of its blank, and no placeholder is added;
    // BuildEditorLaunch then appends the file.
    EXPECT_EQ(CommandForProgramFile("/opt/My Tools/IcoEdit"), "\"/opt/My Tools/IcoEdit\"");
}

TEST(ShellEdit, DesktopEntriesGiveNameAndIcon) {
    TempFolder dir;
    EnvOverride env;
    // All four XDG variables point into the temporary folder, so only the entry written here can
    // be found.
    env.Set("XDG_DATA_HOME", (dir / "data").string());
    env.Set("XDG_DATA_DIRS", (dir / "sys").string());
    env.Set("XDG_CONFIG_HOME", (dir / "config").string());
    env.Set("XDG_CONFIG_DIRS", (dir / "etc").string());
    Spit(dir / "sys/applications/org.example.Draw.desktop",
         "[Desktop Entry]\nType=Application\nName=Example Draw\nIcon=org.example.Draw\n"
         "Exec=/usr/bin/exdraw --new %U\nMimeType=image/vnd.microsoft.icon;\n");
    TDesktopAppIndex apps;
    // The entry's Exec line "exdraw --new %U" matches a command written with quotes and "%1". The
    // lookup therefore compares past quoting and the placeholder's form.
    auto app = apps.Find("\"/usr/bin/exdraw\" --new \"%1\"");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->Name, "Example Draw");
    EXPECT_EQ(app->Icon, "org.example.Draw");

    auto root = MakeMemoryClassesRoot();
    Put(*root, ".ico", "image/vnd.microsoft.icon");
    Put(*root, "image/vnd.microsoft.icon", "Windows icon");
    Put(*root, "image/vnd.microsoft.icon\\DefaultIcon", "");
    Put(*root, "image/vnd.microsoft.icon\\Shell\\Open\\Command", "\"/usr/bin/exdraw\" --new \"%1\"");
    TFileAssign ico("ico", *root);
    ASSERT_TRUE(ico.Read());
    // With an index, the desktop entry's name and icon replace the base-name caption "exdraw".
    auto items = EditorCandidates(ico, &apps);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Caption, "Example Draw");
    EXPECT_EQ(items[0].Icon, "org.example.Draw");
}

TEST(ShellEdit, PrivateTempFolderIsOursAlone) {
    TempFolder dir;
    EnvOverride env;
    // PrivateTempFolder builds its "vellorin-<euid>" folder under TMPDIR, so the test checks that
    // exact path.
    env.Set("TMPDIR", dir.path().string());
    std::string error;
    const std::string folder = PrivateTempFolder(error);
    ASSERT_FALSE(folder.empty()) << error;
    EXPECT_EQ(folder, (dir / ("vellorin-" + std::to_string(::geteuid()))).string());
    struct stat st {};
    // lstat rather than stat, so a symbolic link at that name could not pass as the directory. The
    // mode must be exactly 0700.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A file created there never follows a link planted under its name.
    fs::create_symlink(dir / "target.ico", fs::path(folder) / "Globe.ico");
    const std::uint8_t bytes[] = {1, 2, 3};
    // The planted link dangles, and WriteNewFile still refuses the name. Writing through the link
    // would have created target.ico.
    EXPECT_FALSE(WriteNewFile(folder + "/Globe.ico", bytes, error));
    EXPECT_FALSE(fs::exists(dir / "target.ico"));
    ASSERT_TRUE(WriteNewFile(folder + "/Other.ico", bytes, error)) << error;
    EXPECT_EQ(Slurp(folder + "/Other.ico"), std::string("\1\2\3", 3));
    EXPECT_FALSE(WriteNewFile(folder + "/Other.ico", bytes, error)); // never overwritten
}

TEST(ShellEdit, PrivateTempFolderAvoidsANamePlantedByOthers) {
    TempFolder dir;
    EnvOverride env;
    env.Set("TMPDIR", dir.path().string());
    fs::create_directory(dir / "trap");
    // A link to a folder made by the test already holds the expected name, so the code must not
    // take it as its own.
    fs::create_directory_symlink(dir / "trap", dir / ("vellorin-" + std::to_string(::geteuid())));
    std::string error;
    const std::string folder = PrivateTempFolder(error);
    ASSERT_FALSE(folder.empty()) << error;
    EXPECT_NE(fs::path(folder), dir / ("vellorin-" + std::to_string(::geteuid())));
    // The replacement is a real 0700 directory under the same TMPDIR, only with another name.
    EXPECT_EQ(fs::path(folder).parent_path(), dir.path());
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(PrivateTempFolder(error), folder); // kept for the rest of the process
}

} // namespace
