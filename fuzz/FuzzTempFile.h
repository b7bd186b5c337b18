// The file a fuzz target hands its input to a reader that takes file names through: one per
// process, in memory-backed storage when there is one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace fuzz {

inline const std::string& TempBase(const char* target) {
    static const std::string base = [target] {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/" + target + "_" + std::to_string(::getpid());
    }();
    return base;
}

// Writes the bytes to `path`; false when the file cannot be written.
inline bool WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace fuzz
