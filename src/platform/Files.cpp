// Whole-file reads and atomic writes (temporary file in the target's folder, then rename).
#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vellorin {

int OpenRegularFileForReading(const std::string& path, std::string* error) {
    // O_NONBLOCK lets open() return at once on a pipe without a writer; a regular file ignores it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = path + (S_ISDIR(st.st_mode) ? ": is a folder, not a file" : ": not a regular file");
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) {
    out.clear();
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0) {
        if (error) *error = "Cannot open file " + path;
        return false;
    }
    struct stat st {};
    ::fstat(fd, &st);
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            out.clear();
            if (error) *error = "Cannot read file " + path;
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

TAtomicFile::TAtomicFile(std::string target) : target_(std::move(target)) {}

TAtomicFile::~TAtomicFile() { Abandon(); }

bool TAtomicFile::Open() {
    Abandon();
    auto slash = target_.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash);
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
        std::string candidate = folder + "/." + base + suffix;
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = candidate;
            return true;
        }
        if (errno != EEXIST) {
            systemError_ = std::strerror(errno);
            return false;
        }
    }
    systemError_ = "no free temporary name";
    return false;
}

bool TAtomicFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0) return false;
    auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            systemError_ = n < 0 ? std::strerror(errno) : "short write";
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool TAtomicFile::Commit() {
    if (fd_ < 0) return false;
    // Keep the permissions of the file being replaced, as an in-place write would.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
    bool ok = ::fsync(fd_) == 0;
    if (!ok) systemError_ = std::strerror(errno);
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        systemError_ = std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void TAtomicFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    TAtomicFile f(path);
    if (!f.Open()) {
        if (error) *error = "Cannot create file " + path;
        return false;
    }
    if (!f.Write(bytes) || !f.Commit()) {
        if (error) *error = "Write file failed.";
        return false;
    }
    return true;
}

} // namespace vellorin
