// The pixel memory of a bitmap: one block from malloc, so a decoder that allocated an image
// with malloc can hand it over without copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vellorin {

class TPixelBuffer {
  public:
    TPixelBuffer() = default;
    // `size` bytes, not initialised; throws std::bad_alloc when memory runs out.
    static TPixelBuffer Allocate(std::size_t size) {
        TPixelBuffer b;
        if (size == 0) return b;
        b.data_ = static_cast<std::uint8_t*>(std::malloc(size));
        if (!b.data_) throw std::bad_alloc();
        b.size_ = size;
        return b;
    }
    // Takes over a block of at least `size` bytes that malloc gave; it is released with free.
    static TPixelBuffer Adopt(void* block, std::size_t size) {
        TPixelBuffer b;
        b.data_ = static_cast<std::uint8_t*>(block);
        b.size_ = block ? size : 0;
        return b;
    }

    TPixelBuffer(const TPixelBuffer& other) : TPixelBuffer(Allocate(other.size_)) {
        if (size_) std::memcpy(data_, other.data_, size_);
    }
    TPixelBuffer& operator=(const TPixelBuffer& other) {
        if (this != &other) *this = TPixelBuffer(other);
        return *this;
    }
    TPixelBuffer(TPixelBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    TPixelBuffer& operator=(TPixelBuffer&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ~TPixelBuffer() { std::free(data_); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { *this = TPixelBuffer(); }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vellorin
