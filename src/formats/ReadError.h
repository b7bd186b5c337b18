// The failure that ends a library read inside the readers; the public entry points turn it
// into their Boolean result and LastError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vellorin {

struct TReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Caps the image bytes one read may copy out of a file. Pages may legitimately be shared by
// several icon groups, but a damaged file can point thousands of groups at its largest block;
// without a cap it would make a few kilobytes of input cost gigabytes of memory.
class TCopyBudget {
  public:
    explicit TCopyBudget(std::uint64_t fileSize) : left_(fileSize * 8 + (1u << 20)) {}
    void Take(std::uint64_t n) {
        if (n > left_) throw TReadError("The file claims more image data than it holds");
        left_ -= n;
    }

  private:
    std::uint64_t left_;
};

} // namespace vellorin
