// The one growing byte buffer in which file images are built: libraries, icon files, DIB pages
// and the codecs' own formats, in little- or big-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vellorin {

// Fields are only ever appended; bytes already written change only through the patch calls or the
// buffer reference.
class ByteWriter {
  public:
    void u8(std::uint8_t v) { buf_.push_back(v); }
    // Little-endian means low byte first: u16le(0x1234) appends 0x34 then 0x12, and u32le writes
    // its low half first.
    void u16le(std::uint16_t v) {
        u8(std::uint8_t(v));
        u8(std::uint8_t(v >> 8));
    }
    void u32le(std::uint32_t v) {
        u16le(std::uint16_t(v));
        u16le(std::uint16_t(v >> 16));
    }
    void i32le(std::int32_t v) { u32le(static_cast<std::uint32_t>(v)); }
    // Big-endian means high byte first.
    void u16be(std::uint16_t v) {
        u8(std::uint8_t(v >> 8));
        u8(std::uint8_t(v));
    }
    void u32be(std::uint32_t v) {
        u16be(std::uint16_t(v >> 16));
        u16be(std::uint16_t(v));
    }
    void bytes(std::span<const std::uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    void bytes(const void* p, std::size_t n) {
        auto* c = static_cast<const std::uint8_t*>(p);
        buf_.insert(buf_.end(), c, c + n);
    }
    void text(std::string_view s) { bytes(s.data(), s.size()); }
    void zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }
    // This fills in a value, such as a size or offset, that is known only after later data has
    // been written. at() throws std::out_of_range for bytes not yet written instead of growing the
    // buffer.
    void patch32le(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            buf_.at(at + i) = std::uint8_t(v >> (8 * i));
    }
    void patch16le(std::size_t at, std::uint16_t v) {
        buf_.at(at) = std::uint8_t(v);
        buf_.at(at + 1) = std::uint8_t(v >> 8);
    }
    // Zeros are appended until the size is a multiple of n; for example, size 13 with align(4)
    // adds three zeros.
    void align(std::size_t n) {
        while (buf_.size() % n)
            buf_.push_back(0);
    }
    std::size_t size() const { return buf_.size(); }
    // The non-const reference lets a caller move the finished bytes out, as SaveToBmpBytes does.
    std::vector<std::uint8_t>& buffer() { return buf_; }
    const std::vector<std::uint8_t>& buffer() const { return buf_; }

  private:
    std::vector<std::uint8_t> buf_;
};

} // namespace vellorin
