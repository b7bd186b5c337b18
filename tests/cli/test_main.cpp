// vellorin-cli's own options: help, version and unknown commands.
#include <gtest/gtest.h>

#include "cli/CliRunner.h"

// Help and version exit 0 on stdout; no command at all, or an unknown one, exits 2, and the
// unknown one is named on stderr.
TEST(CliMain, HelpVersionAndUsageErrors) {
    auto help = RunCli({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: vellorin-cli COMMAND"), std::string::npos);

    auto version = RunCli({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_NE(version.Out.find("Vellorin 4.0"), std::string::npos);

    auto none = RunCli({});
    EXPECT_EQ(none.Status, 2);

    auto unknown = RunCli({"frobnicate"});
    EXPECT_EQ(unknown.Status, 2);
    EXPECT_NE(unknown.Err.find("unknown command 'frobnicate'"), std::string::npos);
}
