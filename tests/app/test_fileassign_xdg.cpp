// TFileAssign over the desktop's files, in a temporary XDG home: the library registration written
// and read back, seen by xdg-mime, and the programs for icon files found from desktop entries.
#include <cstdio>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/AppTestSupport.h"
#include "app/uFileAssign.h"
#include "platform/LongMimeTypeLine.h"

using namespace vellorin;
using namespace vellorin::test;
namespace fs = std::filesystem;

namespace {

// Runs TFileAssign over the XDG classes root with HOME and every XDG search path pointed into a
// fresh temporary folder, so the tests read and write only files they lay out themselves. XdgHome
// writes the .icl registration and checks the shared MIME package, the rebuilt database, the
// desktop entry and mimeapps.list it produces, plus rewriting, removal and an entry kept under the
// program's own name. IcoPrograms adds a system MIME database, desktop entries and two mimeapps
// lists, and checks how Read picks the open command and verbs for .ico. xdg-mime and
// desktop-file-validate run with the overridden environment.
class XdgHome : public testing::Test {
  protected:
    void SetUp() override {
        env_.Set("HOME", (dir_ / "home").string());
        env_.Set("XDG_DATA_HOME", data().string());
        env_.Set("XDG_CONFIG_HOME", config().string());
        env_.Set("XDG_DATA_DIRS", sys().string());
        env_.Set("XDG_CONFIG_DIRS", (dir_ / "etc").string());
        // The variables that name the running desktop are removed so every run sees the same
        // environment whatever session started it.
        env_.Set("XDG_CURRENT_DESKTOP", std::nullopt);
        for (const char* v :
             {"KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "MATE_DESKTOP_SESSION_ID"})
            env_.Set(v, std::nullopt);
        root_ = MakeXdgClassesRoot();
    }

    fs::path data() const { return dir_ / "data"; }
    fs::path config() const { return dir_ / "config"; }
    fs::path sys() const { return dir_ / "sys"; }

    void WriteIcl(const std::string& exe) {
        TFileAssign icl("icl", *root_);
        SetupIclAssociation(icl, exe);
        ASSERT_TRUE(icl.Write()) << icl.LastError();
    }

    // Members are destroyed in reverse order: the backend first, then the environment is restored,
    // then the folder is removed.
    TempFolder dir_;
    EnvOverride env_;
    std::unique_ptr<TClassesRoot> root_;
};

std::string RunForOutput(const std::string& command) {
    std::string out;
    // popen reads only standard output, so commands redirect stderr themselves; a failed popen
    // gives an empty string.
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    // fgets takes at most 255 characters at a time, so a longer line arrives in pieces that are
    // joined unchanged; the exit status from pclose is dropped, hence the echo rc=$? below.
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    ::pclose(p);
    return out;
}

TEST_F(XdgHome, LibraryRegistrationBecomesMimeTypeDesktopEntryAndDefault) {
    // An existing default for another type must survive: the check below expects the list kept and
    // one line added under the same section.
    Spit(config() / "mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop;\n");
    // The space in the path shows how the program path is quoted in the Exec line and in the open
    // command read back.
    const std::string exe = "/opt/Vellorin Tools/vellorin";
    WriteIcl(exe);

    std::string package = Slurp(data() / "mime/packages/vellorin-icl.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-vellorin-icl\">"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.icl\"/>"), std::string::npos);
    EXPECT_NE(package.find("<comment>Icon Library</comment>"), std::string::npos);
    // update-mime-database has built the user's database from it.
    EXPECT_NE(Slurp(data() / "mime/globs2").find("application/x-vellorin-icl:*.icl"), std::string::npos);

    std::string entry = Slurp(data() / "applications/vellorin-icl.desktop");
    EXPECT_NE(entry.find("\nExec=\"/opt/Vellorin Tools/vellorin\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-vellorin-icl;\n"), std::string::npos);
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n"));
    // The entry is for the file type: the menu keeps showing the installed program's own entry.
    EXPECT_NE(entry.find("\nNoDisplay=true\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=vellorin\n"), std::string::npos);

    EXPECT_EQ(Slurp(config() / "mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop;\n"
                                                 "application/x-vellorin-icl=vellorin-icl.desktop;\n");

    // A fresh backend reads it all back from the files.
    auto again = MakeXdgClassesRoot();
    TFileAssign back("icl", *again);
    ASSERT_TRUE(back.Read()) << back.LastError();
    EXPECT_EQ(back.TypeName, "Icon Library");
    EXPECT_EQ(back.Description, "Icon Library");
    EXPECT_EQ(back.DefaultIcon, "%1");
    EXPECT_EQ(back.OpenCommand, "\"" + exe + "\" \"%1\"");
    EXPECT_EQ(back.VerbCount(), 0);
    std::string shell;
    // The Shell key's default is read back as Open even though the registration is stored as XDG
    // files.
    ASSERT_TRUE(again->ReadValue("Icon Library\\Shell", "", shell));
    EXPECT_EQ(shell, "Open");
}

TEST_F(XdgHome, RegisteringAgainChangesNothing) {
    WriteIcl("/usr/bin/vellorin");
    std::vector<std::pair<fs::path, std::string>> before;
    // Every regular file and its contents are taken before the second write, to compare count and
    // bytes afterwards.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        if (e.is_regular_file()) before.emplace_back(e.path(), Slurp(e.path()));
    struct stat st {};
    ::stat((data() / "mime/globs2").c_str(), &st);
    auto globsTime = st.st_mtim;

    WriteIcl("/usr/bin/vellorin");
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, before.size());
    for (const auto& [path, text] : before)
        EXPECT_EQ(Slurp(path), text) << path;
    ::stat((data() / "mime/globs2").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_nsec, globsTime.tv_nsec); // the database was not rebuilt
    EXPECT_EQ(st.st_mtim.tv_sec, globsTime.tv_sec);
}

TEST_F(XdgHome, DesktopToolsAcceptOurEntryAsTheDefault) {
    WriteIcl("/usr/bin/vellorin");
    // xdg-mime runs with the overridden XDG variables, so it reads the temporary mimeapps.list.
    EXPECT_EQ(RunForOutput("xdg-mime query default application/x-vellorin-icl 2>/dev/null"),
              "vellorin-icl.desktop\n");
    // desktop-file-validate prints nothing for an entry without errors or warnings.
    EXPECT_EQ(RunForOutput("desktop-file-validate '" +
                           (data() / "applications/vellorin-icl.desktop").string() + "' 2>&1; echo rc=$?"),
              "rc=0\n");
}

TEST_F(XdgHome, OnlyOurOwnTypesCanBeWritten) {
    std::string error;
    // A type that is not the program's own is refused with the generic create error.
    EXPECT_FALSE(root_->WriteValue("image/png\\Shell\\Open\\Command", "", "x", error));
    EXPECT_EQ(error, "Create key failed");
    // A name that climbs out of the data folder is refused too.
    EXPECT_FALSE(root_->WriteValue("../../evil", "", "x", error));
    EXPECT_FALSE(root_->WriteValue(".a/b", "", "x", error)); // an extension names files and a glob
    // No data folder appears, so each refusal comes before anything is written.
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(XdgHome, ARegistrationRemovedInTheMiddleOfAnOperationIsWrittenWhole) {
    WriteIcl("/usr/bin/vellorin");
    // The operation object spans the calls below; the test expects the value written inside it to
    // bring back the whole registration after the desktop entry vanished.
    TClassesRootOperation operation(*root_);
    std::string error, icon;
    ASSERT_TRUE(root_->CreateKey("Icon Library\\DefaultIcon", error)) << error;
    // Another copy of the program takes the registration away meanwhile.
    fs::remove(data() / "applications/vellorin-icl.desktop");
    ASSERT_TRUE(root_->WriteValue("Icon Library\\DefaultIcon", "", "%1", error)) << error;
    auto fresh = MakeXdgClassesRoot();
    TFileAssign back("icl", *fresh);
    ASSERT_TRUE(back.Read()) << back.LastError();
    EXPECT_EQ(back.TypeName, "Icon Library");
    EXPECT_EQ(back.OpenCommand, "\"/usr/bin/vellorin\" \"%1\"");
}

TEST_F(XdgHome, AMimeappsListTheDesktopCannotReadIsNotRewritten) {
    // The line without an equals sign makes the file unreadable to the desktop; Write must fail,
    // name the file in its error and leave the bytes as they were.
    const std::string list = "[Default Applications]\ntext/plain=editor.desktop;\nbroken line\n";
    Spit(config() / "mimeapps.list", list);
    TFileAssign icl("icl", *root_);
    SetupIclAssociation(icl, "/usr/bin/vellorin");
    EXPECT_FALSE(icl.Write());
    EXPECT_NE(icl.LastError().find((config() / "mimeapps.list").string()), std::string::npos)
        << icl.LastError();
    EXPECT_EQ(Slurp(config() / "mimeapps.list"), list);
}

TEST_F(XdgHome, DeletingTheExtensionRemovesTheRegistration) {
    WriteIcl("/usr/bin/vellorin");
    // Deleting the extension key is expected to remove the package, the desktop entry and the
    // default line, and to rebuild the database without the type.
    ASSERT_TRUE(root_->DeleteKey(".icl"));
    EXPECT_FALSE(fs::exists(data() / "applications/vellorin-icl.desktop"));
    EXPECT_FALSE(fs::exists(data() / "mime/packages/vellorin-icl.xml"));
    EXPECT_EQ(Slurp(config() / "mimeapps.list").find("vellorin"), std::string::npos);
    EXPECT_EQ(Slurp(data() / "mime/globs2").find("vellorin"), std::string::npos);
    TFileAssign back("icl", *root_);
    EXPECT_FALSE(back.Read());
    EXPECT_EQ(back.LastError(), "Open key failed");
}

TEST_F(XdgHome, ARegistrationUnderTheProgramsOwnEntryNameMovesToItsOwn) {
    // Earlier versions wrote the registration as vellorin.desktop, hiding the installed menu entry.
    WriteIcl("/usr/bin/vellorin");
    // The rename and the rewritten list reproduce a registration kept under the program's own
    // entry name.
    fs::rename(data() / "applications/vellorin-icl.desktop", data() / "applications/vellorin.desktop");
    Spit(config() / "mimeapps.list",
         "[Default Applications]\napplication/x-vellorin-icl=vellorin.desktop;\n");
    // An installed program's entry in the user's folder (make install PREFIX=~/.local) is not ours.
    Spit(data() / "applications/vellorin-tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\n");

    TFileAssign old("icl", *root_);
    ASSERT_TRUE(old.Read()) << old.LastError();
    EXPECT_EQ(old.OpenCommand, "\"/usr/bin/vellorin\" \"%1\"");
    // Writing again moves the registration to vellorin-icl.desktop, deletes the old entry and
    // points the default at the new one.
    WriteIcl("/usr/local/bin/vellorin");
    EXPECT_FALSE(fs::exists(data() / "applications/vellorin.desktop"));
    EXPECT_NE(Slurp(data() / "applications/vellorin-icl.desktop").find("/usr/local/bin/vellorin"),
              std::string::npos);
    EXPECT_EQ(Slurp(config() / "mimeapps.list"),
              "[Default Applications]\napplication/x-vellorin-icl=vellorin-icl.desktop;\n");

    // The old layout is set up again to check that DeleteKey also removes an entry under the old
    // name, while the unrelated vellorin-tool entry stays.
    fs::rename(data() / "applications/vellorin-icl.desktop", data() / "applications/vellorin.desktop");
    Spit(config() / "mimeapps.list",
         "[Default Applications]\napplication/x-vellorin-icl=vellorin.desktop;\n");
    ASSERT_TRUE(root_->DeleteKey(".icl"));
    EXPECT_FALSE(fs::exists(data() / "applications/vellorin.desktop"));
    EXPECT_EQ(Slurp(config() / "mimeapps.list").find("vellorin"), std::string::npos);
    EXPECT_TRUE(fs::exists(data() / "applications/vellorin-tool.desktop"));
}

// A desktop with a few programs for icon files, under both names of the type.
class IcoPrograms : public XdgHome {
  protected:
    void SetUp() override {
        XdgHome::SetUp();
        // image/x-icon is an alias of image/vnd.microsoft.icon, so entries naming either name
        // count for .ico; the German comment is passed over for the plain one, as Description
        // shows.
        Spit(sys() / "mime/globs2", "# generated\n50:image/vnd.microsoft.icon:*.ico\n50:image/png:*.png\n");
        Spit(sys() / "mime/aliases", "image/x-icon image/vnd.microsoft.icon\n");
        Spit(sys() / "mime/image/vnd.microsoft.icon.xml",
             "<?xml version=\"1.0\"?>\n<mime-type xmlns=\"x\" type=\"image/vnd.microsoft.icon\">\n"
             "  <comment xml:lang=\"de\">Windows-Symbol</comment>\n  <comment>Windows icon</comment>\n"
             "</mime-type>\n");
        auto app = [&](const fs::path& file, const std::string& name, const std::string& exec,
                       const std::string& extra) {
            // Each entry also carries a German Name; captions are expected in the plain Name.
            Spit(file, "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=Anders\nExec=" + exec +
                           "\n" + extra);
        };
        app(sys() / "applications/viewer.desktop", "Image Viewer", "/usr/bin/viewer %U",
            "MimeType=image/vnd.microsoft.icon;image/png;\n");
        // painter has a bare command and %F; the expected verb resolves it through PATH and turns
        // %F into a quoted %1.
        app(sys() / "applications/painter.desktop", "Painter", "painter --new-window %F",
            "MimeType=image/x-icon;\n");
        // This Hidden=true entry appears in none of the verb lists expected below.
        app(sys() / "applications/hidden.desktop", "Hidden", "/usr/bin/hidden %f",
            "MimeType=image/x-icon;\nHidden=true\n");
        // An entry in a subfolder gets the desktop ID kde-iconedit.desktop.
        app(sys() / "applications/kde/iconedit.desktop", "Icon Edit", "/usr/bin/iconedit %f",
            "MimeType=image/vnd.microsoft.icon;\n");
        app(sys() / "applications/unrelated.desktop", "Text", "/usr/bin/text %f", "MimeType=text/plain;\n");
        // drawer names no MIME type and is linked only through Added Associations; its %i is
        // dropped from the command.
        app(data() / "applications/drawer.desktop", "Drawer", "\"/opt/Draw It/drawer\" %i %f", "");
        // gone.desktop is not installed, iconedit.desktop is not a valid ID, and painter is
        // removed for the alias.
        Spit(config() / "mimeapps.list", "[Default Applications]\n"
                                         "image/vnd.microsoft.icon=gone.desktop;iconedit.desktop;\n"
                                         "[Added Associations]\nimage/x-icon=drawer.desktop;\n"
                                         "[Removed Associations]\nimage/x-icon=painter.desktop;\n");
        Spit(sys() / "applications/mimeapps.list",
             "[Default Applications]\nimage/vnd.microsoft.icon=viewer.desktop;\n");
        // painter is found through PATH, as a launcher finds it.
        Spit(dir_ / "bin/painter", "#!/bin/sh\n");
        fs::permissions(dir_ / "bin/painter", fs::perms::owner_all);
        env_.Set("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
    }
};

TEST_F(IcoPrograms, DefaultProgramIsTheOpenCommandAndTheOthersAreVerbs) {
    // A desktop ID in a subfolder is named with a dash, and the first installed default counts.
    Spit(config() / "mimeapps.list", "[Default Applications]\n"
                                     "image/vnd.microsoft.icon=gone.desktop;kde-iconedit.desktop;\n"
                                     "[Added Associations]\nimage/x-icon=drawer.desktop;\n");
    // With kde-iconedit.desktop as a valid second default and no removed associations, iconedit
    // gives the open command and painter returns as a verb.
    TFileAssign ico("ico", *root_);
    ASSERT_TRUE(ico.Read()) << ico.LastError();
    EXPECT_EQ(ico.TypeName, "image/vnd.microsoft.icon");
    EXPECT_EQ(ico.Description, "Windows icon");
    // DefaultIcon is the MIME type with its slash turned into a dash.
    EXPECT_EQ(ico.DefaultIcon, "image-vnd.microsoft.icon");
    EXPECT_EQ(ico.OpenCommand, "\"/usr/bin/iconedit\" \"%1\"");
    // Of the five entries for the type, iconedit is the open command and hidden is skipped,
    // leaving three verbs.
    ASSERT_EQ(ico.VerbCount(), 3);
    // Added associations first, then the entries that name the type, by ID.
    EXPECT_EQ(ico.Verbs(0).Verb, "drawer");
    EXPECT_EQ(ico.Verbs(0).Caption, "Drawer");
    EXPECT_EQ(ico.Verbs(0).Command, "\"/opt/Draw It/drawer\" \"%1\"");
    EXPECT_EQ(ico.Verbs(1).Verb, "painter");
    EXPECT_EQ(ico.Verbs(1).Command, "\"" + (dir_ / "bin/painter").string() + "\" --new-window \"%1\"");
    EXPECT_EQ(ico.Verbs(2).Verb, "viewer");
    EXPECT_EQ(ico.Verbs(2).Caption, "Image Viewer");
    EXPECT_EQ(ico.Verbs(2).Command, "\"/usr/bin/viewer\" \"%1\"");
}

TEST_F(IcoPrograms, RemovedAssociationsAndMissingDefaultsAreSkipped) {
    // Capitals and a leading dot in the extension still find the type.
    TFileAssign ico(".ICO", *root_);
    ASSERT_TRUE(ico.Read()) << ico.LastError();
    // gone.desktop is not installed and iconedit's ID is kde-iconedit.desktop: the system list decides.
    EXPECT_EQ(ico.OpenCommand, "\"/usr/bin/viewer\" \"%1\"");
    std::vector<std::string> verbs;
    for (int i = 0; i < ico.VerbCount(); ++i)
        verbs.push_back(ico.Verbs(i).Verb);
    // viewer is the open command and painter is removed, so only drawer and kde-iconedit stay.
    EXPECT_EQ(verbs, (std::vector<std::string>{"drawer", "kde-iconedit"}));
}

std::vector<std::string> VerbNames(const TFileAssign& type) {
    std::vector<std::string> verbs;
    for (int i = 0; i < type.VerbCount(); ++i)
        verbs.push_back(type.Verbs(i).Verb);
    return verbs;
}

TEST_F(IcoPrograms, AProgramNamingTheTypeLastInALongMimeTypeLineIsFound) {
    Spit(sys() / "applications/gallery.desktop", "[Desktop Entry]\nType=Application\nName=Gallery\n"
                                                 "Exec=/usr/bin/gallery %U\n" +
                                                     LongMimeTypeLine() + "\n");
    TFileAssign ico("ico", *root_);
    ASSERT_TRUE(ico.Read()) << ico.LastError();
    // gallery sorts between drawer, which comes first as an added association, and kde-iconedit.
    EXPECT_EQ(VerbNames(ico), (std::vector<std::string>{"drawer", "gallery", "kde-iconedit"}));
}

TEST_F(IcoPrograms, EachReadSeesTheProgramsInstalledSinceTheLastOne) {
    TFileAssign before("ico", *root_);
    ASSERT_TRUE(before.Read()) << before.LastError();
    // The new entry lands in the user's folder between two reads on the same backend.
    Spit(data() / "applications/newer.desktop",
         "[Desktop Entry]\nType=Application\nName=Newer\nExec=/usr/bin/newer %f\nMimeType=image/x-icon;\n");
    TFileAssign after("ico", *root_);
    ASSERT_TRUE(after.Read()) << after.LastError();
    // The first object's verbs do not change, so a TFileAssign keeps what its own Read found.
    EXPECT_EQ(VerbNames(before), (std::vector<std::string>{"drawer", "kde-iconedit"}));
    EXPECT_EQ(VerbNames(after), (std::vector<std::string>{"drawer", "kde-iconedit", "newer"}));
}

TEST_F(IcoPrograms, LinkedEntryKeepsTheIdOfItsLinkName) {
    Spit(dir_ / "elsewhere/real.desktop",
         "[Desktop Entry]\nType=Application\nName=Linked\nExec=/usr/bin/linked %f\nMimeType=image/x-icon;\n");
    // The link's name, not the target's, gives the ID zlinked, which sorts after kde-iconedit.
    fs::create_symlink(dir_ / "elsewhere/real.desktop", sys() / "applications/zlinked.desktop");
    TFileAssign ico("ico", *root_);
    ASSERT_TRUE(ico.Read()) << ico.LastError();
    ASSERT_EQ(ico.VerbCount(), 3);
    EXPECT_EQ(ico.Verbs(2).Verb, "zlinked");
    EXPECT_EQ(ico.Verbs(2).Caption, "Linked");
}

TEST_F(IcoPrograms, WithoutAnyProgramTheTypeHasNoOpenCommand) {
    // The system mimeapps.list goes with the applications folder, so no default and no program
    // remain; Read still succeeds from the glob.
    fs::remove_all(sys() / "applications");
    fs::remove_all(data() / "applications");
    fs::remove(config() / "mimeapps.list");
    TFileAssign ico("ico", *root_);
    ASSERT_TRUE(ico.Read()) << ico.LastError();
    EXPECT_EQ(ico.OpenCommand, "");
    EXPECT_EQ(ico.VerbCount(), 0);
}

TEST_F(IcoPrograms, UnknownExtensionHasNoKey) {
    // No glob matches the extension, so Read fails with the generic open error.
    TFileAssign none("nosuchext", *root_);
    EXPECT_FALSE(none.Read());
    EXPECT_EQ(none.LastError(), "Open key failed");
}

} // namespace
