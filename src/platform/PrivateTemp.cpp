// The private temporary folder and link-safe file creation.
#include "platform/PrivateTemp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellorin {

namespace {

// Only the fallback path takes this lock. The fixed name needs no shared state, because mkdir and
// the checks work the same on every call.
std::mutex fallbackLock;
std::string fallbackFolder; // the random folder, once the fixed name turned out to be taken

// A folder of ours that no one else may enter; a folder of ours with looser rights is tightened.
bool IsOurPrivateFolder(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a link planted under our name is not a folder here. The
    // owner must be the effective user.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // No rights for the group or for others.
    if ((st.st_mode & 077) == 0) return true;
    return ::chmod(path.c_str(), 0700) == 0;
}

} // namespace

std::string UserTempFolder() {
    const char* env = std::getenv("TMPDIR");
    struct stat st {};
    // TMPDIR is used only when it is absolute and names a folder. stat follows links, so a link to
    // a folder is accepted.
    if (env && env[0] == '/' && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string folder = env;
        // Trailing slashes are removed, but a bare "/" is kept as "/".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    return "/tmp";
}

std::string PrivateTempFolder(std::string& error) {
    const std::string base = UserTempFolder();
    std::string fixed = base + "/vellorin-" + std::to_string(::geteuid());
    // EEXIST means some entry already has this name, and IsOurPrivateFolder decides whether it can
    // be used. Any other mkdir error goes on to the random folder.
    if (::mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsOurPrivateFolder(fixed)) return fixed;
    }
    std::lock_guard<std::mutex> hold(fallbackLock);
    // A random folder made earlier in the process is used again while it still passes the same
    // check.
    if (!fallbackFolder.empty() && IsOurPrivateFolder(fallbackFolder)) return fallbackFolder;
    std::string pattern = base + "/vellorin-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) {
        error = "Cannot create a temporary folder in " + base + ": " + std::strerror(errno);
        return {};
    }
    fallbackFolder = pattern;
    return fallbackFolder;
}

bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    // O_EXCL together with O_NOFOLLOW makes open fail when the name exists in any form, a symbolic
    // link included.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "Cannot create file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write broken by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 is reported as ENOSPC. The file is closed and removed, so no
            // partial file is left behind.
            error = "Cannot write file " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a write error that was held back, so a failed close also removes the file.
    if (::close(fd) != 0) {
        error = "Cannot write file " + path + ": " + std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

} // namespace vellorin
