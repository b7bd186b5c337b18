// vellorin-cli build: gathers the icons of several sources into one icon library.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "app/uSearchJob.h"
#include "cli/CliIconIO.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"

namespace vellorin::cli {

namespace {

const char* const kHelp =
    "Usage: vellorin-cli build -o OUT.icl [--dedupe] [-r FOLDER]... [SOURCE...]\n"
    "Reads every source in order into one icon library and saves it as OUT.icl: icon and cursor\n"
    "files, libraries, program files and images in any readable format ('vellorin-cli formats').\n"
    "A source that cannot be read is skipped with 'SOURCE: message' on stderr.\n\n"
    "  -o, --output OUT  the library to write (replaced only once it is complete)\n"
    "  -r FOLDER         also search FOLDER and its sub-folders for icon, cursor, library and\n"
    "                    program files (hidden folders and links are not entered; images are not\n"
    "                    read), as the program's Search icons command does\n"
    "  --dedupe          remove later copies of icons whose pages are byte for byte the same\n"
    "  --help            show this help\n\n"
    "Exit status: 0 when every source was read and the library written, 1 when anything failed,\n"
    "2 for a usage error.\n";

int RunBuild(const std::vector<std::string>& args) {
    std::string out;
    bool dedupe = false;
    std::vector<std::string> sources, folders;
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
        } else if (options && a == "-r") {
            if (i + 1 >= args.size()) return UsageError("build", "option '-r' needs a folder");
            folders.push_back(args[++i]);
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
    if (sources.empty() && folders.empty()) return UsageError("build", "no source given");

    int status = kExitOk;
    TQvIconList list;
    TIconIO& io = SharedIconIO();
    for (const auto& source : sources) {
        int count = 0;
        if (!io.ImportFile(list, source, count)) {
            std::cerr << source << ": " << io.LastError << '\n';
            status = kExitFailed;
        }
    }
    for (const auto& folder : folders) {
        TSearchProgress quiet;
        TSearchCounts counts;
        RunFolderJob(io, list, folder, true, quiet, counts);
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
