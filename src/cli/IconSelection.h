// Parsing of icon selections such as "1,3-5" (1-based, as shown by 'vellorin-cli info').
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellorin::cli {

// The 0-based indexes a selection names, in the order given, for a list of `count` icons;
// nothing when the text is malformed or names an icon outside 1..count.
std::optional<std::vector<int>> ParseIconSelection(const std::string& text, int count, std::string& error);

} // namespace vellorin::cli
