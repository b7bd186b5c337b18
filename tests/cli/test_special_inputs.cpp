// vellorin-cli given named pipes: as a library, an icon file or the settings file it answers at
// once instead of waiting for a writer that never comes.
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliRunner.h"
#include "formats/Builders.h"
#include "formats/TempDir.h"

using namespace fixtures;
using ::testing::HasSubstr;

namespace {

// A blocking open would hang the run; the alarm ends it with a failure instead.
CliResult RunGuarded(const std::vector<std::string>& args) {
    ::alarm(60);
    CliResult r = RunCli(args);
    ::alarm(0);
    return r;
}

} // namespace

TEST(CliSpecialInputs, NamedPipeAsLibraryOrIconIsRefused) {
    TempDir dir;
    for (const char* name : {"pipe.icl", "pipe.ico"})
        ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
    const CliResult r = RunGuarded({"info", dir / "pipe.icl", dir / "pipe.ico"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr((dir / "pipe.icl") + ": not a regular file\n"));
    EXPECT_THAT(r.Err, HasSubstr((dir / "pipe.ico") + ": not a regular file\n"));
}

TEST(CliSpecialInputs, NamedPipeAsSettingsFileLeavesTheDefaults) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "settings.ini").c_str(), 0600), 0);
    WriteFile(dir / "one.ico", IcoFile({Page(16, 16, 4)}));
    ::mkdir((dir / "out").c_str(), 0700);
    ::setenv("VELLORIN_INI", (dir / "settings.ini").c_str(), 1);
    // Exporting pages reads the exporters' options from the settings file.
    const CliResult r = RunGuarded({"export", "--as", "png", "-o", dir / "out", dir / "one.ico"});
    ::unsetenv("VELLORIN_INI");
    EXPECT_EQ(r.Status, 0) << r.Err;
    struct stat st {};
    EXPECT_EQ(::stat((dir / "settings.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
