// Questions vellorin-cli asks about files before and after it reads or writes them: why a file
// cannot be read or written (the system's own text, to add to a message that lacks it), whether
// two names are one file, whether a name is a library's.
#pragma once

#include <string>

namespace vellorin::cli {

// Why `path` cannot be read as a file ("No such file or directory", "Is a directory",
// "Permission denied", "not a regular file"), or empty when it can. Never blocks on a pipe.
std::string WhyUnreadable(const std::string& path);

// Why a file cannot be written as `path` (its folder missing or not writable, the name taken by
// a folder or something other than a regular file), or empty when nothing speaks against it.
std::string WhyUnwritable(const std::string& path);

// Why nothing can be written into the folder `dir` (missing, not a folder, not writable), or
// empty when files can be made there.
std::string WhyNotWritableFolder(const std::string& dir);

// True when both names exist and are the same file (links followed).
bool SameFile(const std::string& a, const std::string& b);

// True when the name ends in ".icl", in any letter case.
bool HasLibraryExtension(const std::string& path);

} // namespace vellorin::cli
