// Random access to outside bytes for readers that jump about a large file (the library readers):
// bytes in memory, or a file read piece by piece through a small cache of blocks. The file is
// read, not mapped: another program may cut a file short or rewrite it while we read it, and a
// mapping would then fault on the missing pages; a read sees the change and the read fails.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ByteReader.h"
#include "platform/Files.h"

namespace vellorin {

class TByteSource {
  public:
    virtual ~TByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // The bytes [offset, offset + length) in `out`, valid only until the next Read of this
    // source. False when they leave the bytes, or when the file could not be read (Failed()).
    virtual bool Read(std::uint64_t offset, std::uint64_t length, std::span<const std::uint8_t>& out) = 0;
    // True once a read failed for another reason than its range; every later read fails too.
    virtual bool Failed() const { return false; }
};

class TMemorySource final : public TByteSource {
  public:
    explicit TMemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool Read(std::uint64_t offset, std::uint64_t length, std::span<const std::uint8_t>& out) override;

  private:
    std::span<const std::uint8_t> bytes_;
};

class TFileSource final : public TByteSource {
  public:
    // Blocks of `blockSize` bytes (rounded up to a power of two), at most 255 of them held at
    // once. Tests pass tiny blocks so that every block changes hands often.
    explicit TFileSource(std::size_t blockSize = 64 * 1024, std::size_t blockCount = 16);
    ~TFileSource() override;
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    // Opens a regular file without blocking (a pipe or a device is refused) and measures it.
    TReadOutcome Open(const std::string& path);
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, std::uint64_t length, std::span<const std::uint8_t>& out) override;
    bool Failed() const override { return !failure_.empty(); }
    // Call after the last Read: a read that failed, or a file whose size or modification time
    // differ from those at Open, is a ReadFailed outcome. Closes the file.
    TReadOutcome Finish();

  private:
    static constexpr std::uint64_t kNoBlock = ~std::uint64_t(0);
    struct TBlock {
        std::uint64_t Index = kNoBlock; // which block of the file the slot holds
        std::uint64_t LastUse = 0;
        std::size_t Length = 0;
        std::unique_ptr<std::uint8_t[]> Bytes;
    };
    const TBlock* Block(std::uint64_t index);
    bool ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into);
    void Close();

    unsigned shift_; // a block is 1 << shift_ bytes
    std::vector<TBlock> blocks_;
    std::vector<std::uint8_t> slotOf_;       // per block of the file: its slot + 1, or 0 when not held
    std::unique_ptr<std::uint8_t[]> joined_; // a range that crosses blocks, gathered in one piece
    std::size_t joinedCapacity_ = 0;
    std::uint64_t clock_ = 0;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    timespec modified_{};
    std::string failure_;
};

// A bounds-checked reader over [offset, offset + length) of `source`, valid until the source's
// next Read; empty when that range is not there or cannot be read.
inline ByteReader ReadPiece(TByteSource& source, std::uint64_t offset, std::uint64_t length) {
    std::span<const std::uint8_t> bytes;
    source.Read(offset, length, bytes);
    return ByteReader(bytes);
}

} // namespace vellorin
