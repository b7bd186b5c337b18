// A read-only mapping of a whole file (mmap), released by Close or the destructor.
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellorin {

TMappedFile::TStatus TMappedFile::Open(const std::string& fileName) {
    Close();
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return TStatus::CannotOpen;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return TStatus::CannotMap;
    if (!S_ISREG(st.st_mode)) return TStatus::CannotOpen; // a folder or a device is not a file to read
    if (st.st_size == 0) return TStatus::Mapped;          // mmap refuses length 0; the view stays empty
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) return TStatus::CannotMap;
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = static_cast<std::size_t>(st.st_size);
    mapped_ = true;
    return TStatus::Mapped;
}

void TMappedFile::Close() {
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    mapped_ = false;
    data_ = nullptr;
    size_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace vellorin
