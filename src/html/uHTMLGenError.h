// How a run of the HTML generator stops early inside: a failure with its message, or a cancel.
#pragma once

#include <stdexcept>
#include <string>

namespace vellorin {

class THTMLGenError : public std::runtime_error {
  public:
    explicit THTMLGenError(const std::string& message) : std::runtime_error(message) {}
};

struct THTMLGenCancel {};

} // namespace vellorin
