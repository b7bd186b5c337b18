// A read-only mapping of a whole file, released when the object goes away. The mapping is
// private and read-only; a file cut short by another program while it is mapped would fault on
// access past its new end, as with any mapped reader, so the mapping is held only for one read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vellorin {

class TMappedFile {
  public:
    enum class TStatus { Closed, Mapped, CannotOpen, CannotMap };

    TMappedFile() = default;
    ~TMappedFile() { Close(); }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    // Opens the file for reading and maps all of it; an empty file maps to an empty view.
    TStatus Open(const std::string& fileName);
    void Close();

    std::span<const std::uint8_t> View() const { return {data_, size_}; }
    bool IsOpen() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

} // namespace vellorin
