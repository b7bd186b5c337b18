// vellorin-cli: the icon-library manager's work in batch.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/Commands.h"
#include "platform/TempFiles.h"

namespace vellorin::cli {

std::vector<CliCommand>& CommandRegistry() {
    // A function-local static is built on first use, so registrars in other files can add commands
    // during static initialization, whatever the order of those files.
    static std::vector<CliCommand> commands;
    return commands;
}

// Every command reports usage errors through here: a message naming the command, a pointer to its
// help, and the usage exit status.
int UsageError(const std::string& command, const std::string& message) {
    std::cerr << "vellorin-cli " << command << ": " << message << "\n"
              << "Try 'vellorin-cli " << command << " --help'.\n";
    return kExitUsage;
}

} // namespace vellorin::cli

namespace {

void PrintHelp() {
    using namespace vellorin::cli;
    // Sorts a copy, so the registry itself keeps its order of registration.
    auto commands = CommandRegistry();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand& a, const CliCommand& b) { return a.Name < b.Name; });
    std::cout << "Usage: vellorin-cli COMMAND [OPTIONS] [ARGS...]\n"
                 "The icon-library manager Vellorin 4.0 from the command line.\n\n"
                 "Commands:\n";
    for (const auto& c : commands)
        std::printf("  %-10s %s\n", c.Name.c_str(), c.Summary.c_str());
    std::cout << "\nOptions:\n"
                 "  --help     show this help\n"
                 "  --version  show the version\n\n"
                 "'vellorin-cli COMMAND --help' describes one command.\n"
                 "Exit status: 0 when everything was read or written, 1 when anything failed,\n"
                 "2 for a usage error.\n";
}

} // namespace

int main(int argc, char** argv) {
    vellorin::InstallTempFileCleanup(); // a save stopped by Ctrl+C or kill leaves no temporary file
    using namespace vellorin::cli;
    // With no command at all the help is printed, but the exit status is the usage error.
    if (argc < 2) {
        PrintHelp();
        return kExitUsage;
    }
    std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        PrintHelp();
        return kExitOk;
    }
    if (first == "--version" || first == "-V") {
        std::cout << "vellorin-cli (Vellorin 4.0)\n";
        return kExitOk;
    }
    for (const auto& c : CommandRegistry()) {
        // The first registered command with that exact name runs, and the arguments after the
        // command name are passed as they stand.
        if (c.Name == first) return c.Run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::cerr << "vellorin-cli: unknown command '" << first << "'\nTry 'vellorin-cli --help'.\n";
    return kExitUsage;
}
