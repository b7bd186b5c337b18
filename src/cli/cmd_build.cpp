// vellorin-cli build: gathers the icons of several sources into one icon library.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/IconSources.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"

namespace vellorin::cli {

namespace {

const char* const kHelp =
    "Usage: vellorin-cli build -o OUT.icl [--dedupe] SOURCE...\n"
    "Reads every source (ICO, CUR, ICL, EXE, DLL, ILB) in order into one icon library and saves\n"
    "it as OUT.icl. A source that cannot be read is skipped with 'SOURCE: message' on stderr.\n\n"
    "  -o, --output OUT  the library to write (replaced only once it is complete)\n"
    "  --dedupe          remove later copies of icons whose pages are byte for byte the same\n"
    "  --help            show this help\n\n"
    "Exit status: 0 when every source was read and the library written, 1 when anything failed,\n"
    "2 for a usage error.\n";

int RunBuild(const std::vector<std::string>& args) {
    std::string out;
    bool dedupe = false;
    std::vector<std::string> sources;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--help") {
            std::cout << kHelp;
            return kExitOk;
        }
        if (options && (a == "-o" || a == "--output")) {
            if (i + 1 >= args.size()) return UsageError("build", "option '" + a + "' needs a file name");
            out = args[++i];
        } else if (options && a == "--dedupe") {
            dedupe = true;
        } else if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return UsageError("build", "unknown option '" + a + "'");
        } else {
            sources.push_back(a);
        }
    }
    if (out.empty()) return UsageError("build", "no output library given (-o OUT.icl)");
    if (sources.empty()) return UsageError("build", "no source given");

    int status = kExitOk;
    TQvIconList list;
    for (const auto& source : sources) {
        int count = 0;
        std::string error;
        if (!ReadIconSource(source, list, count, error)) {
            std::cerr << source << ": " << error << '\n';
            status = kExitFailed;
        }
    }
    if (dedupe) list.RemoveDuplicates();
    TQvIcl icl;
    if (!icl.SaveToFile(out, list)) {
        std::cerr << icl.LastError << '\n';
        return kExitFailed;
    }
    // The writer leaves out icons without pages; count what it wrote.
    int icons = 0, images = 0;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Items(i).PageCount() == 0) continue;
        ++icons;
        images += list.Items(i).PageCount();
    }
    std::cout << icons << " icons, " << images << " images written to " << out << '\n';
    return status;
}

CliCommandRegistrar registrar({"build", "gather icons from files into one icon library", RunBuild});

} // namespace

} // namespace vellorin::cli
