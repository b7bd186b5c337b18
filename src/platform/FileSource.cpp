// Byte sources over memory and over a file read through a small least-recently-used block cache.
// The library readers go back and forth between the directories at the start of a section and
// the pages further on; the cache keeps the directories while the pages stream past, and reading
// in blocks costs far less than first copying a whole large file into fresh memory.
#include "platform/FileSource.h"

#include <algorithm>
#include <bit>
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
    : shift_(static_cast<unsigned>(std::bit_width(std::max<std::size_t>(blockSize, 1) - 1))),
      blocks_(std::clamp<std::size_t>(blockCount, 1, 255)) {}

TFileSource::~TFileSource() {
    Close();
}

void TFileSource::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

TReadOutcome TFileSource::Open(const std::string& path) {
    Close();
    for (auto& b : blocks_)
        b.Index = kNoBlock;
    slotOf_.clear();
    failure_.clear();
    size_ = 0;
    const TOpenedFile file = OpenMeasuredFile(path);
    if (file.Fd < 0) return {TReadOutcome::OpenFailed, file.Reason};
    fd_ = file.Fd;
    size_ = file.Size;
    modified_ = file.Modified;
    try {
        slotOf_.assign(static_cast<std::size_t>((size_ >> shift_) + 1), 0);
    } catch (const std::bad_alloc&) {
        Close();
        return {TReadOutcome::ReadFailed, "Out of memory"};
    }
    return {};
}

bool TFileSource::ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into) {
    // The file was measured at least this long: ending sooner means it was cut short meanwhile.
    return ReadExactlyAt(fd_, offset, into, length, failure_);
}

const TFileSource::TBlock* TFileSource::Block(std::uint64_t index) {
    std::size_t slot = slotOf_[index];
    if (slot-- == 0) { // not held: the least recently used slot takes it
        slot = 0;
        for (std::size_t i = 1; i < blocks_.size(); ++i)
            if (blocks_[i].LastUse < blocks_[slot].LastUse) slot = i;
        TBlock& b = blocks_[slot];
        if (b.Index != kNoBlock) slotOf_[b.Index] = 0;
        b.Index = kNoBlock;
        if (!b.Bytes) b.Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(1) << shift_);
        const std::uint64_t start = index << shift_;
        b.Length =
            static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t(1) << shift_, size_ - start));
        if (!ReadAt(start, b.Length, b.Bytes.get())) return nullptr;
        b.Index = index;
        slotOf_[index] = static_cast<std::uint8_t>(slot + 1);
    }
    blocks_[slot].LastUse = ++clock_;
    return &blocks_[slot];
}

bool TFileSource::Read(std::uint64_t offset, std::uint64_t length, std::span<const std::uint8_t>& out) {
    out = {};
    if (fd_ < 0 || Failed() || !RangeFits(offset, length, size_)) return false;
    if (length == 0) return true;
    const std::uint64_t first = offset >> shift_, last = (offset + length - 1) >> shift_;
    if (first == last) {
        const TBlock* b = Block(first);
        if (!b) return false;
        out = {b->Bytes.get() + (offset - (first << shift_)), static_cast<std::size_t>(length)};
        return true;
    }
    if (length > joinedCapacity_) {
        joined_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(length));
        joinedCapacity_ = static_cast<std::size_t>(length);
    }
    if (last - first >= blocks_.size() / 2) {
        // A large range is read straight through, keeping the cache for the directories.
        if (!ReadAt(offset, static_cast<std::size_t>(length), joined_.get())) return false;
    } else {
        for (std::uint64_t i = first, at = offset; i <= last; ++i) {
            const TBlock* b = Block(i);
            if (!b) return false;
            const std::size_t from = static_cast<std::size_t>(at - (i << shift_));
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(b->Length - from, offset + length - at));
            std::memcpy(joined_.get() + (at - offset), b->Bytes.get() + from, n);
            at += n;
        }
    }
    out = {joined_.get(), static_cast<std::size_t>(length)};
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
