// Icon names are byte strings. Shown as UTF-8 when they are valid UTF-8, else read as
// Windows-1252; a typed name is stored as Windows-1252 when every character fits, else as UTF-8.
// Used by the view, the export file names and vellorin-cli alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin {

bool IsValidUtf8(std::string_view bytes);

// The stored name as UTF-8 text for display.
std::string NameToUtf8(std::string_view name);

// The bytes to store for a name typed as UTF-8 text (invalid UTF-8 is stored unchanged).
std::string NameFromUtf8(std::string_view text);

// Length of the well-formed UTF-8 sequence at bytes[i] (its code point in *cp), or 0 when the
// bytes there are not one: overlong forms, surrogates and values above U+10FFFF are refused.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i, char32_t* cp = nullptr);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

// Cuts a stored name to at most maxBytes bytes; a UTF-8 name is cut at a character boundary so
// that it stays valid UTF-8 (and keeps being shown as typed).
std::string CutName(std::string_view name, std::size_t maxBytes = 255);

} // namespace vellorin
