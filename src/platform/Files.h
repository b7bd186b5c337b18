// Opening and reading files without blocking or being fooled by a file changing meanwhile, and
// writing files the user owns without ever leaving them half-written.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "platform/ByteWriter.h" // file images are built in one, then written whole

namespace vellorin {

// Opens `path` for reading without ever blocking: a named pipe or a device would make a plain
// open() or read() wait forever or never end, so anything that is not a regular file is refused.
// Gives the descriptor (close it yourself) or -1 with "PATH: reason" in `error`, the reason being
// the system's own text or "not a regular file".
int OpenRegularFileForReading(const std::string& path, std::string* error = nullptr);

// What became of reading a file: done, or the stage that failed and why.
struct TReadOutcome {
    enum TStage { Done, OpenFailed, ReadFailed };
    TStage Stage = Done;
    std::string Reason; // the system's text, "not a regular file" or kChangedWhileRead
    explicit operator bool() const { return Stage == Done; }
};

inline constexpr const char* kChangedWhileRead = "the file changed while it was read";

// A regular file opened for reading as OpenRegularFileForReading does, with its size and
// modification time at that moment, so that a reader can tell whether it changed meanwhile.
struct TOpenedFile {
    int Fd = -1; // -1 when it could not be opened; the reason is in Reason
    std::uint64_t Size = 0;
    timespec Modified{};
    std::string Reason;
};
TOpenedFile OpenMeasuredFile(const std::string& path);
// True while the open file still has the size and modification time it had when measured.
bool StillAsMeasured(const TOpenedFile& file);

// Reads exactly `size` bytes at `offset` of an open file measured at least that long. False when
// it fails (the system's reason) or ends sooner, which means it was cut short meanwhile
// (kChangedWhileRead); the reason goes into `reason`.
bool ReadExactlyAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t size, std::string& reason);

// Reads the whole file; a file that changes while it is read is refused. False with "Cannot
// open file PATH: reason" or "Cannot read file PATH: reason" in `error` when it cannot.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error = nullptr);

// Tests only: runs inside OpenMeasuredFile once the file is open and measured, before any of its
// bytes are read, so that a test can change the file at that very moment.
using TBeforeReadHook = void (*)(const std::string& path);
void SetBeforeReadHook(TBeforeReadHook hook);

// Writes to a temporary file beside the target and renames it over the target on Commit().
// Until then the target is untouched; a failed or abandoned write removes the temporary file,
// and so does a SIGINT, SIGTERM or SIGHUP once InstallTempFileCleanup() has run.
// A target that is a symbolic link stays one: the file it points to is replaced. A replaced
// file keeps its permissions, and its owner and group where the process may set them.
class TAtomicFile {
  public:
    explicit TAtomicFile(std::string target);
    ~TAtomicFile(); // abandons the write unless committed
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool Open(); // creates the temporary file; false when the folder is not writable
    bool Write(const void* data, std::size_t size); // false on a short write
    bool Write(std::span<const std::uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
    bool Commit();  // closes and renames over the target, flushed to disk first when it replaces a file
    void Abandon(); // closes and removes the temporary file

    const std::string& Target() const { return target_; }
    // The temporary file while open, for a writer that takes a path rather than our Write: it
    // must write into this very file (open it with truncation, as fopen's "wb" does).
    const std::string& TempPath() const { return temp_; }
    const std::string& SystemError() const { return systemError_; }

  private:
    void ForgetTemp();

    std::string target_;
    std::string replaced_; // the file the rename replaces: the target, or where its link leads
    std::string temp_;
    int fd_ = -1;
    int cleanupSlot_ = -1;
    std::string systemError_;
};

// Writes `bytes` to `path` through a TAtomicFile. The reason of a failure ("Cannot create file
// PATH: reason", "Write file failed. PATH: reason") is left in `error`.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string* error = nullptr);

} // namespace vellorin
