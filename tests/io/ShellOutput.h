// The standard output of a shell command, for tests that ask a peer tool (ImageMagick) what it
// reads in our files.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace fixtures {

inline std::string ShellOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    return out;
}

} // namespace fixtures
