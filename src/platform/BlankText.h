// Blank text by the trimming rule used throughout: spaces and control characters (every byte up
// to and including the space) are blank.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace vellorin {

inline bool IsBlankChar(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// True for text that is empty or holds blank characters only.
inline bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsBlankChar);
}

// The text without its leading and trailing blanks.
inline std::string TrimBlanks(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlankChar(text[first]))
        ++first;
    while (last > first && IsBlankChar(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

} // namespace vellorin
