// Reading whole files, and writing files the user owns without ever leaving them half-written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellorin {

// Opens `path` for reading without ever blocking: a named pipe or a device would make a plain
// open() or read() wait forever or never end, so anything that is not a regular file is refused.
// Gives the descriptor (close it yourself) or -1 with "PATH: reason" in `error`, the reason being
// the system's own text or "not a regular file".
int OpenRegularFileForReading(const std::string& path, std::string* error = nullptr);

// Reads the whole file. False with a message ("Cannot open file %s" style) when it cannot.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error = nullptr);

// Writes to a temporary file beside the target and renames it over the target on Commit().
// Until then the target is untouched; a failed or abandoned write removes the temporary file.
class TAtomicFile {
public:
    explicit TAtomicFile(std::string target);
    ~TAtomicFile(); // abandons the write unless committed
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool Open();        // creates the temporary file; false when the folder is not writable
    bool Write(const void* data, std::size_t size); // false on a short write
    bool Write(std::span<const std::uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
    bool Commit();      // flushes, closes and renames over the target
    void Abandon();     // closes and removes the temporary file

    const std::string& Target() const { return target_; }
    const std::string& SystemError() const { return systemError_; }

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::string systemError_;
};

// Writes `bytes` to `path` through a TAtomicFile. The reason of a failure is left in `error`.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string* error = nullptr);

// A growing little-endian byte buffer for building file images.
class ByteWriter {
public:
    void u8(std::uint8_t v) { buf_.push_back(v); }
    void u16le(std::uint16_t v) { u8(std::uint8_t(v)); u8(std::uint8_t(v >> 8)); }
    void u32le(std::uint32_t v) { u16le(std::uint16_t(v)); u16le(std::uint16_t(v >> 16)); }
    void i32le(std::int32_t v) { u32le(static_cast<std::uint32_t>(v)); }
    void bytes(std::span<const std::uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    void bytes(const void* p, std::size_t n) {
        auto* c = static_cast<const std::uint8_t*>(p);
        buf_.insert(buf_.end(), c, c + n);
    }
    void zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }
    void patch32le(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) buf_.at(at + i) = std::uint8_t(v >> (8 * i));
    }
    void patch16le(std::size_t at, std::uint16_t v) {
        buf_.at(at) = std::uint8_t(v);
        buf_.at(at + 1) = std::uint8_t(v >> 8);
    }
    void align(std::size_t n) { while (buf_.size() % n) buf_.push_back(0); }
    std::size_t size() const { return buf_.size(); }
    std::vector<std::uint8_t>& buffer() { return buf_; }
    const std::vector<std::uint8_t>& buffer() const { return buf_; }

private:
    std::vector<std::uint8_t> buf_;
};

} // namespace vellorin
