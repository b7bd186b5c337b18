// Runs vellorin-cli from the build and captures its exit status, stdout and stderr.
#pragma once

#include <string>
#include <vector>

struct CliResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

CliResult RunCli(const std::vector<std::string>& args);
