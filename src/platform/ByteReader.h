// Bounds-checked little-endian cursor over outside bytes. Every read past the end sets the
// reader's failed state and yields zero; callers check ok() at the points where it matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace vellorin {

// True when [off, off + len) lies inside a buffer of `size` bytes; overflow-safe.
inline bool RangeFits(std::uint64_t off, std::uint64_t len, std::uint64_t size) {
    return off <= size && len <= size - off;
}

class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
    ByteReader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data), size) {}

    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    std::span<const std::uint8_t> data() const { return data_; }

    // Moves to an absolute offset; the end itself is a valid position.
    bool seek(std::uint64_t off) {
        if (off > data_.size()) return fail();
        pos_ = static_cast<std::size_t>(off);
        return true;
    }
    // Moves n bytes on; a count past the end fails and leaves the position where it was (a count
    // near 2^64 must not wrap around to an earlier offset).
    bool skip(std::uint64_t n) {
        if (!RangeFits(pos_, n, data_.size())) return fail();
        pos_ += static_cast<std::size_t>(n);
        return true;
    }

    std::uint8_t u8() { return static_cast<std::uint8_t>(readLE(1)); }
    std::uint16_t u16le() { return static_cast<std::uint16_t>(readLE(2)); }
    std::uint32_t u32le() { return static_cast<std::uint32_t>(readLE(4)); }
    std::uint64_t u64le() { return readLE(8); }
    std::int16_t i16le() { return static_cast<std::int16_t>(u16le()); }
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }
    std::uint16_t u16be() { return static_cast<std::uint16_t>(readBE(2)); }
    std::uint32_t u32be() { return static_cast<std::uint32_t>(readBE(4)); }

    // The next n bytes as a view; empty (and failed) when fewer remain.
    std::span<const std::uint8_t> bytes(std::uint64_t n) {
        if (!RangeFits(pos_, n, data_.size())) {
            fail();
            return {};
        }
        auto out = data_.subspan(pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return out;
    }
    // Copies n bytes into dst; on a short buffer nothing is copied.
    bool read(void* dst, std::uint64_t n) {
        auto b = bytes(n);
        if (b.size() != n) return false;
        if (n) std::memcpy(dst, b.data(), b.size());
        return true;
    }
    // n bytes as a string, cut at the first zero byte.
    std::string cstring(std::uint64_t n) {
        auto b = bytes(n);
        std::string s(reinterpret_cast<const char*>(b.data()), b.size());
        if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
        return s;
    }

    // A reader over [off, off + len) with its own local offsets; failed and empty when out of range.
    ByteReader sub(std::uint64_t off, std::uint64_t len) const {
        if (!RangeFits(off, len, data_.size())) {
            ByteReader r;
            r.ok_ = false;
            return r;
        }
        return ByteReader(data_.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len)));
    }

    // Reads at an absolute offset without moving the cursor.
    std::uint16_t u16At(std::uint64_t off) const { return static_cast<std::uint16_t>(peekLE(off, 2)); }
    std::uint32_t u32At(std::uint64_t off) const { return static_cast<std::uint32_t>(peekLE(off, 4)); }

  private:
    bool fail() {
        ok_ = false;
        return false;
    }
    std::uint64_t peekLE(std::uint64_t off, int n) const {
        if (!RangeFits(off, static_cast<std::uint64_t>(n), data_.size())) return 0;
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | data_[static_cast<std::size_t>(off) + i];
        return v;
    }
    std::uint64_t readLE(int n) {
        if (!RangeFits(pos_, static_cast<std::uint64_t>(n), data_.size())) {
            fail();
            pos_ = data_.size();
            return 0;
        }
        std::uint64_t v = peekLE(pos_, n);
        pos_ += n;
        return v;
    }
    std::uint64_t readBE(int n) {
        if (!RangeFits(pos_, static_cast<std::uint64_t>(n), data_.size())) {
            fail();
            pos_ = data_.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | data_[pos_ + i];
        pos_ += n;
        return v;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace vellorin
