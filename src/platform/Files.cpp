// Whole-file reads that never block and notice a file changing under them, and atomic writes
// (temporary file in the folder of the file replaced, then rename).
#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PathNames.h"
#include "platform/TempFiles.h"

namespace vellorin {

namespace {

std::atomic<TBeforeReadHook> g_beforeRead{nullptr};

// Opens `path` for reading; -1 with the reason when it cannot be opened or is no regular file.
int OpenRegular(const std::string& path, struct stat& st, std::string& reason) {
    // O_NONBLOCK lets open() return at once on a pipe without a writer; a regular file ignores it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "not a regular file";
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Reads a whole regular file into the buffer `allocate(size)` gives. A file that turns out
// shorter or longer than measured, or whose time changed, is being rewritten by another program:
// what we hold would be half of one version and half of another, so the read is refused.
template <typename Allocate> TReadOutcome ReadWholeFile(const std::string& path, Allocate allocate) {
    TReadOutcome outcome;
    const TOpenedFile file = OpenMeasuredFile(path);
    if (file.Fd < 0) {
        outcome.Stage = TReadOutcome::OpenFailed;
        outcome.Reason = file.Reason;
        return outcome;
    }
    try {
        const auto size = static_cast<std::size_t>(file.Size);
        std::uint8_t beyond = 0;
        if (!ReadExactlyAt(file.Fd, 0, allocate(size), size, outcome.Reason)) {
            outcome.Stage = TReadOutcome::ReadFailed;
        } else if (::pread(file.Fd, &beyond, 1, static_cast<off_t>(size)) != 0 || !StillAsMeasured(file)) {
            outcome.Stage = TReadOutcome::ReadFailed;
            outcome.Reason = kChangedWhileRead;
        }
    } catch (const std::bad_alloc&) {
        outcome.Stage = TReadOutcome::ReadFailed;
        outcome.Reason = "Out of memory";
    }
    ::close(file.Fd);
    return outcome;
}

} // namespace

int OpenRegularFileForReading(const std::string& path, std::string* error) {
    struct stat st {};
    std::string reason;
    const int fd = OpenRegular(path, st, reason);
    if (fd < 0 && error) *error = path + ": " + reason;
    return fd;
}

TOpenedFile OpenMeasuredFile(const std::string& path) {
    TOpenedFile file;
    struct stat st {};
    file.Fd = OpenRegular(path, st, file.Reason);
    if (file.Fd < 0) return file;
    file.Size = static_cast<std::uint64_t>(st.st_size);
    file.Modified = st.st_mtim;
    if (const TBeforeReadHook hook = g_beforeRead.load()) hook(path);
    return file;
}

bool StillAsMeasured(const TOpenedFile& file) {
    struct stat st {};
    return ::fstat(file.Fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == file.Size &&
           st.st_mtim.tv_sec == file.Modified.tv_sec && st.st_mtim.tv_nsec == file.Modified.tv_nsec;
}

void SetBeforeReadHook(TBeforeReadHook hook) {
    g_beforeRead.store(hook);
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) {
    out.clear();
    const TReadOutcome outcome = ReadWholeFile(path, [&out](std::size_t size) {
        out.resize(size);
        return out.data();
    });
    if (outcome) return true;
    out.clear();
    if (error) {
        *error = outcome.Stage == TReadOutcome::OpenFailed ? "Cannot open file " : "Cannot read file ";
        *error += path + ": " + outcome.Reason;
    }
    return false;
}

namespace {

// Where a write to `path` lands: the path itself or, when it is a symbolic link, the file at the
// end of its chain of links (which need not exist yet). Empty when the links loop.
std::string FollowLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    for (int hops = 0; hops < 40; ++hops) { // the kernel's own limit for a path
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
        fs::path next = fs::read_symlink(p, ec);
        if (ec) return p.string(); // creating the temporary file will give the reason
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return {};
}

// Numbers for temporary names: random from the first one on, so other processes do not follow
// the same sequence, then counted (a random device for every save costs more than writing a
// small image). O_EXCL still settles any clash.
unsigned NextTempNumber() {
    static std::atomic<unsigned> next{static_cast<unsigned>(std::random_device()())};
    return next.fetch_add(0x9E3779B9u); // an odd step visits every 32-bit value
}

// ".NAME.XXXXXXXX.tmp" fits a file name's 255 bytes only when NAME leaves room for it.
constexpr std::size_t kTempNameExtra = 1 + 1 + 8 + 4;
constexpr std::size_t kMaxFileName = 255;

} // namespace

TAtomicFile::TAtomicFile(std::string target) : target_(std::move(target)) {}

TAtomicFile::~TAtomicFile() {
    Abandon();
}

bool TAtomicFile::Open() {
    Abandon();
    systemError_.clear();
    replaced_ = FollowLinks(target_);
    if (replaced_.empty()) {
        systemError_ = std::strerror(ELOOP);
        return false;
    }
    const std::string folder = FolderPart(replaced_);
    std::string base = FileNamePart(replaced_);
    if (base.size() > kMaxFileName - kTempNameExtra) base.resize(kMaxFileName - kTempNameExtra);
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", NextTempNumber());
        std::string candidate = folder + "/." + base + suffix;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(candidate);
            cleanupSlot_ = RegisterTempFile(temp_.c_str());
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
    // Keep what an in-place write would have kept of the file being replaced. The owner goes
    // first: changing it clears the set-ID bits, which the mode then puts back. Only a privileged
    // process may give a file away; anyone may keep a group they belong to.
    struct stat st {};
    const bool replacing = ::stat(replaced_.c_str(), &st) == 0;
    if (replacing) {
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0 && errno == EPERM)
            (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
        ::fchmod(fd_, st.st_mode & 07777);
    }
    // The new bytes reach the disk before the rename only when an existing file is replaced:
    // there a crash between the two could otherwise leave an empty file where the user's was.
    // A new file has nothing to lose, and syncing each of the thousands of files an export or
    // a web-page run writes would cost milliseconds apiece.
    bool ok = !replacing || ::fsync(fd_) == 0;
    if (!ok) systemError_ = std::strerror(errno);
    if (::close(fd_) != 0 && ok) {
        systemError_ = std::strerror(errno);
        ok = false;
    }
    fd_ = -1;
    if (ok) {
        // Off the signal list first: after the rename the name may be someone else's file.
        UnregisterTempFile(cleanupSlot_);
        cleanupSlot_ = -1;
        if (::rename(temp_.c_str(), replaced_.c_str()) != 0) {
            systemError_ = std::strerror(errno);
            ok = false;
        } else {
            temp_.clear();
        }
    }
    ForgetTemp();
    return ok;
}

void TAtomicFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    ForgetTemp();
}

void TAtomicFile::ForgetTemp() {
    UnregisterTempFile(cleanupSlot_);
    cleanupSlot_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    TAtomicFile f(path);
    if (!f.Open()) {
        if (error) *error = "Cannot create file " + path + ": " + f.SystemError();
        return false;
    }
    if (!f.Write(bytes) || !f.Commit()) {
        if (error) *error = "Write file failed. " + path + ": " + f.SystemError();
        return false;
    }
    return true;
}

bool ReadExactlyAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t size, std::string& reason) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : kChangedWhileRead;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace vellorin
