// Reads any file the library formats know (ICO, CUR, ICL, EXE, DLL, ILB), chosen by extension.
#pragma once

#include <string>

namespace vellorin {

class TQvIconList;

// True when the extension names a format read here.
bool IsIconSource(const std::string& fileName);
// Appends the file's icons; false with the reader's message when the file could not be read
// (icons read before a failure in the middle of a file stay in the list).
bool ReadIconSource(const std::string& fileName, TQvIconList& list, int& count, std::string& error);

} // namespace vellorin
