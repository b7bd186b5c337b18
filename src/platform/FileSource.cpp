// Byte sources over memory and over a file read through a small least-recently-used block cache.
// The library readers go back and forth between the directories at the start of a section and
// the pages further on; the cache keeps the directories while the pages stream past, and reading
// in blocks costs far less than first copying a whole large file into fresh memory.
#include "platform/FileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/ByteReader.h"

namespace vellorin {

bool TMemorySource::Read(std::uint64_t offset, std::uint64_t length, std::span<const std::uint8_t>& out) {
    out = {};
    if (!RangeFits(offset, length, bytes_.size())) return false;
    out = bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    return true;
}

TFileSource::TFileSource(std::size_t blockSize, std::size_t blockCount)
    : blockSize_(std::max<std::size_t>(blockSize, 1)),
      blocks_(std::max<std::size_t>(blockCount, 1)),
      held_(blocks_.size(), kNoBlock) {}

TFileSource::~TFileSource() { Close(); }

void TFileSource::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

TReadOutcome TFileSource::Open(const std::string& path) {
    Close();
    std::fill(held_.begin(), held_.end(), kNoBlock);
    failure_.clear();
    size_ = 0;
    const TOpenedFile file = OpenMeasuredFile(path);
    if (file.Fd < 0) return {TReadOutcome::OpenFailed, file.Reason};
    fd_ = file.Fd;
    size_ = file.Size;
    modified_ = file.Modified;
    return {};
}

bool TFileSource::ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into) {
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd_, into + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The file was measured at this size: ending sooner means it was cut short meanwhile.
            failure_ = n < 0 ? std::strerror(errno) : kChangedWhileRead;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

const TFileSource::TBlock* TFileSource::Block(std::uint64_t index) {
    std::size_t slot = recent_; // most reads stay in one block
    if (held_[slot] != index) slot = static_cast<std::size_t>(std::find(held_.begin(), held_.end(), index) - held_.begin());
    if (slot == held_.size()) {
        slot = 0;
        for (std::size_t i = 1; i < blocks_.size(); ++i)
            if (blocks_[i].LastUse < blocks_[slot].LastUse) slot = i;
        TBlock& b = blocks_[slot];
        if (!b.Bytes) b.Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(blockSize_);
        const std::uint64_t start = index * blockSize_;
        held_[slot] = kNoBlock;
        b.Length = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, size_ - start));
        if (!ReadAt(start, b.Length, b.Bytes.get())) return nullptr;
        held_[slot] = index;
    }
    recent_ = slot;
    blocks_[slot].LastUse = ++clock_;
    return &blocks_[slot];
}

bool TFileSource::Read(std::uint64_t offset, std::uint64_t length, std::span<const std::uint8_t>& out) {
    out = {};
    if (fd_ < 0 || Failed() || !RangeFits(offset, length, size_)) return false;
    if (length == 0) return true;
    const std::uint64_t first = offset / blockSize_, last = (offset + length - 1) / blockSize_;
    if (first == last) {
        const TBlock* b = Block(first);
        if (!b) return false;
        out = {b->Bytes.get() + (offset - first * blockSize_), static_cast<std::size_t>(length)};
        return true;
    }
    joined_.resize(static_cast<std::size_t>(length));
    if (last - first >= blocks_.size() / 2) {
        // A large range is read straight through, keeping the cache for the directories.
        if (!ReadAt(offset, joined_.size(), joined_.data())) return false;
    } else {
        for (std::uint64_t i = first, at = offset; i <= last; ++i) {
            const TBlock* b = Block(i);
            if (!b) return false;
            const std::size_t from = static_cast<std::size_t>(at - i * blockSize_);
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(b->Length - from, offset + length - at));
            std::memcpy(joined_.data() + (at - offset), b->Bytes.get() + from, n);
            at += n;
        }
    }
    out = joined_;
    return true;
}

TReadOutcome TFileSource::Finish() {
    TReadOutcome outcome;
    if (fd_ >= 0 && !Failed() && !StillAsMeasured({fd_, size_, modified_, {}})) failure_ = kChangedWhileRead;
    if (Failed()) outcome = {TReadOutcome::ReadFailed, failure_};
    Close();
    return outcome;
}

} // namespace vellorin
