// The commands of vellorin-cli. Each command lives in its own cmd_*.cpp file and registers
// itself here with a static CliCommandRegistrar, so adding a command touches no other file.
#pragma once

#include <string>
#include <vector>

namespace vellorin::cli {

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // something could not be read or written; message on stderr
constexpr int kExitUsage = 2;  // bad arguments

struct CliCommand {
    std::string Name;
    std::string Summary; // one line for the overview
    // Runs with the arguments after the command name; prints its own --help.
    int (*Run)(const std::vector<std::string>& args) = nullptr;
};

std::vector<CliCommand>& CommandRegistry();

struct CliCommandRegistrar {
    explicit CliCommandRegistrar(CliCommand command) { CommandRegistry().push_back(std::move(command)); }
};

// Prints "vellorin-cli NAME: message" and the hint to --help on stderr; returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

} // namespace vellorin::cli
