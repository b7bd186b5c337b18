// Runs vellorin-cli from the build and captures its exit status, stdout and stderr.
#pragma once

#include <string>
#include <vector>

struct CliResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs vellorin-cli with `args`, in the folder `cwd` when one is given.
CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd = "");
