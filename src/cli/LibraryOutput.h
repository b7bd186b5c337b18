// The icon library that build and dedupe write: which names may take it, and writing it with a
// message that names the file and the reason.
#pragma once

#include <string>
#include <vector>

namespace vellorin {
class TQvIconList;
}

namespace vellorin::cli {

// What is wrong with `out` as the name of the library to write, for a usage error: it must end
// in .icl (any other name would give a file of another kind a library's content) and must not be
// one of `inputs`. Empty when it may be used.
std::string LibraryOutputProblem(const std::string& out, const std::vector<std::string>& inputs);

struct TWrittenCounts {
    int Icons = 0;
    int Images = 0;
};

// What the library writer writes of `list`: it leaves out icons without pages.
TWrittenCounts CountWritable(const TQvIconList& list);

// Writes `list` as a library (the file is replaced only once the new one is complete). On a
// failure prints "OUT: message (reason)" on stderr and returns false.
bool WriteLibrary(const std::string& out, const TQvIconList& list);

} // namespace vellorin::cli
