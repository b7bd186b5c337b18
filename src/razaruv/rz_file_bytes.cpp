// Reading whole files for the codecs: straight into the destination block with one read per
// chunk, and a per-thread block that successive loads share.
#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rz_common.h"

namespace razaruv {

namespace {

// Reads the file into `block`, growing it when the file is larger than the block, and gives the
// number of bytes read in `length`. The block keeps its size otherwise, so a block that is
// reused is neither cleared nor refilled with zeros.
int ReadInto(const char* filename, std::vector<std::uint8_t>& block, std::size_t& length) {
    length = 0;
    if (!filename || !*filename) return ER_FILERWERR;
    const int fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ER_FILERWERR;
    int rc = ER_SUCCESS;
    try {
        struct stat st {};
        // One byte more than the size, so the end of the file is seen without another block.
        std::size_t want = 65536;
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
        if (regular && std::uint64_t(st.st_size) > kMaxInputBytes) {
            ::close(fd);
            return ER_MEMORYERR;
        }
        if (regular) want = static_cast<std::size_t>(st.st_size) + 1;
        if (block.size() < want) block.resize(want);
        for (;;) {
            if (length == block.size()) { // the file grew, or is a pipe: read on up to the bound
                if (length > kMaxInputBytes) {
                    rc = ER_MEMORYERR;
                    break;
                }
                block.resize(std::min<std::size_t>(block.size() * 2, kMaxInputBytes + 1));
            }
            const ssize_t n = ::read(fd, block.data() + length, block.size() - length);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                rc = ER_FILERWERR;
                break;
            }
            if (n == 0) break;
            length += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        rc = ER_MEMORYERR;
    } catch (const std::length_error&) {
        rc = ER_MEMORYERR;
    }
    ::close(fd);
    if (rc != ER_SUCCESS) length = 0;
    return rc;
}

struct ThreadBlock {
    std::vector<std::uint8_t> bytes;
    bool busy = false;
};

ThreadBlock& TheThreadBlock() {
    thread_local ThreadBlock block;
    return block;
}

constexpr std::size_t kKeptBlockBytes = std::size_t(16) << 20;

} // namespace

FileBytes::FileBytes() : block_(&own_) {
    ThreadBlock& shared = TheThreadBlock();
    if (!shared.busy) {
        shared.busy = true;
        borrowed_ = true;
        block_ = &shared.bytes;
    }
}

FileBytes::~FileBytes() {
    if (!borrowed_) return;
    ThreadBlock& shared = TheThreadBlock();
    if (shared.bytes.capacity() > kKeptBlockBytes) std::vector<std::uint8_t>().swap(shared.bytes);
    shared.busy = false;
}

int FileBytes::Read(const char* filename) {
    return ReadInto(filename, *block_, size_);
}

} // namespace razaruv
