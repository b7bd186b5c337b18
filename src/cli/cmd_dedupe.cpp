// vellorin-cli dedupe: removes icons that repeat an earlier icon byte for byte and saves the library.
#include <iostream>

#include "cli/Commands.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"

namespace vellorin::cli {

namespace {

constexpr const char* kHelp =
    "Usage: vellorin-cli dedupe [-o OUT] LIBRARY\n"
    "Removes every icon whose image pages repeat those of an earlier icon (names do not count),\n"
    "keeping the first of each, and saves the library, over LIBRARY or as OUT.\n\n"
    "Options:\n"
    "  -o OUT   write the result to OUT instead of replacing LIBRARY\n"
    "  --help   show this help\n";

int Run(const std::vector<std::string>& args) {
    std::string out, library;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        } else if (a == "-o") {
            if (i + 1 >= args.size()) return UsageError("dedupe", "-o needs a file name");
            out = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("dedupe", "unknown option '" + a + "'");
        } else if (library.empty()) {
            library = a;
        } else {
            return UsageError("dedupe", "takes one library");
        }
    }
    if (library.empty()) return UsageError("dedupe", "no library given");
    if (out.empty()) out = library;

    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    if (!icl.LoadFromFile(library, list, count)) {
        std::cerr << library << ": " << icl.LastError << "\n";
        return kExitFailed;
    }
    int removed = list.RemoveDuplicates();
    if (!icl.SaveToFile(out, list)) {
        std::cerr << out << ": " << icl.LastError << "\n";
        return kExitFailed;
    }
    std::cout << removed << " duplicate icons deleted, " << list.Count() << " icons written to " << out << "\n";
    return kExitOk;
}

CliCommandRegistrar registrar({"dedupe", "remove duplicate icons from a library", Run});

} // namespace

} // namespace vellorin::cli
