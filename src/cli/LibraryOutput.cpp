/*
 * Checks a name for the library to write, counts what the writer will put in it, and writes it,
 * printing a failure on stderr. Callers check the name before reading anything, count the list
 * once it is final, then write.
 */
#include "cli/LibraryOutput.h"

#include <iostream>

#include "cli/CliText.h"
#include "cli/FileChecks.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"

namespace vellorin::cli {

// The extension is checked first, so a wrong extension is reported even when the name also matches
// a source.
std::string LibraryOutputProblem(const std::string& out, const std::vector<std::string>& inputs) {
    if (!HasLibraryExtension(out))
        return "the output must be an icon library named *.icl, not '" + EscapeControls(out) + "'";
    for (const auto& input : inputs)
        if (SameFile(out, input))
            return "the output '" + EscapeControls(out) +
                   "' is also a source; write the library to another file";
    return "";
}

// Icons with no pages add nothing: three icons with 2, 0 and 4 pages give 2 icons and 6 images.
TWrittenCounts CountWritable(const TQvIconList& list) {
    TWrittenCounts counts;
    for (int i = 0; i < list.Count(); ++i) {
        const int pages = list.Items(i).PageCount();
        if (pages == 0) continue;
        ++counts.Icons;
        counts.Images += pages;
    }
    return counts;
}

bool WriteLibrary(const std::string& out, const TQvIconList& list) {
    TQvIcl icl;
    if (icl.SaveToFile(out, list)) return true;
    // The writer's own message is combined with what WhyUnwritable reports about the path, and
    // printed with the file's name.
    std::cerr << AboutFile(out, WithReason(icl.LastError, WhyUnwritable(out))) << '\n';
    return false;
}

} // namespace vellorin::cli
