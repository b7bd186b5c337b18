// vellorin-cli export: writes icons of a library as ICO files or their pages as image files,
// named as the program names exported icons.
#include <iostream>
#include <sys/stat.h>

#include "app/uConf.h"
#include "cli/Commands.h"
#include "cli/IconSelection.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"

namespace vellorin::cli {

namespace {

constexpr const char* kHelp =
    "Usage: vellorin-cli export --as EXT [-o DIR] [--icons LIST] LIBRARY\n"
    "Writes the icons of LIBRARY (any file the program can import) as ICO files (EXT ico), or\n"
    "each of their image pages as an image file (EXT bmp, jpg, png, or another writable format\n"
    "listed by 'vellorin-cli formats'). Files are named after the icons; an icon without a usable\n"
    "name is named after the library and its number. Existing files are never overwritten.\n\n"
    "Options:\n"
    "  --as EXT       the format to write\n"
    "  -o DIR         the folder to write into (default: the current folder)\n"
    "  --icons LIST   only these icons, numbered from 1 as 'vellorin-cli info' shows them,\n"
    "                 e.g. 1,3-5 (default: all)\n"
    "  --help         show this help\n";

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int Run(const std::vector<std::string>& args) {
    std::string ext, dir = ".", selection, library;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        } else if (a == "--as") {
            if (!value(ext)) return UsageError("export", "--as needs an extension");
        } else if (a == "-o") {
            if (!value(dir)) return UsageError("export", "-o needs a folder");
        } else if (a == "--icons") {
            if (!value(selection)) return UsageError("export", "--icons needs a list such as 1,3-5");
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("export", "unknown option '" + a + "'");
        } else if (library.empty()) {
            library = a;
        } else {
            return UsageError("export", "takes one library");
        }
    }
    if (ext.empty()) return UsageError("export", "--as EXT is required");
    if (library.empty()) return UsageError("export", "no library given");

    TIconIO io;
    io.Initialize(SettingsFilePath());
    TIconExport* exporter = io.FindExporter(ext);
    if (!exporter) return UsageError("export", "cannot write '" + ext + "' files (see 'vellorin-cli formats')");
    if (!IsFolder(dir)) {
        std::cerr << "vellorin-cli export: " << dir << ": not a folder\n";
        return kExitFailed;
    }

    TQvIconList list;
    int count = 0;
    if (!io.ImportFile(list, library, count)) {
        std::cerr << library << ": " << io.LastError << "\n";
        return kExitFailed;
    }
    std::vector<int> indices;
    if (selection.empty()) {
        for (int i = 0; i < list.Count(); ++i) indices.push_back(i);
    } else {
        std::string error;
        auto parsed = ParseIconSelection(selection, list.Count(), error);
        if (!parsed) return UsageError("export", error);
        indices = *parsed;
    }
    // Icons without a usable name take the library's own name, without folder and extension.
    int exported = 0;
    bool ok = exporter->Export(list, indices, false, 0, 0, dir, ExtractBaseName(library), exported);
    std::cout << exported << " icons exported to " << dir << "\n";
    if (!ok) {
        std::cerr << "vellorin-cli export: " << exporter->LastError << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

CliCommandRegistrar registrar({"export", "write icons as ICO files or their pages as image files", Run});

} // namespace

} // namespace vellorin::cli
