// The running program's path, as the kernel links it.
#include "platform/ExecutablePath.h"

#include <climits>

#include <unistd.h>

namespace vellorin {

std::string ExecutablePath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

} // namespace vellorin
