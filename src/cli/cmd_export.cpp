// vellorin-cli export: writes icons of a library as ICO files, their pages as image files or all
// of them as a new library, into one folder, named as the program names exported icons.
#include <filesystem>
#include <iostream>

#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/FileChecks.h"
#include "cli/IconSelection.h"
#include "cli/ProgressLine.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"
#include "settings/uConf.h"

namespace vellorin::cli {

namespace {

constexpr const char* kHelp =
    "Usage: vellorin-cli export --as EXT [-o DIR] [--icons LIST] [--keep-alpha] LIBRARY\n"
    "Writes the icons of LIBRARY (any file the program can import) as ICO files (EXT ico), each\n"
    "of their image pages as an image file (EXT bmp, jpg, png, or another writable format listed\n"
    "by 'vellorin-cli formats'), or all of them as one new icon library (EXT icl), always into DIR.\n"
    "Files are named after the icons (letters of every script are kept, written as UTF-8; spaces,\n"
    "control characters, \\ / : * ? ' \" < > | and leading dots are dropped; a long name is cut so\n"
    "that the file name fits 255 bytes); an icon without a usable name is named after the library\n"
    "and its number, a library after LIBRARY. Existing files are never overwritten: the name gets\n"
    "_1, _2, ... instead.\n\n"
    "Options:\n"
    "  --as EXT       the format to write\n"
    "  -o DIR         the folder to write into (default: the current folder); made when missing\n"
    "  --icons LIST   only these icons, numbered from 1 as 'vellorin-cli info' shows them,\n"
    "                 e.g. 1,3-5 (default: all)\n"
    "  --keep-alpha   write 32-bit pages as PNG, TGA and uncompressed TIF files with their alpha\n"
    "                 channel (without it every page is drawn on white); an image read as\n"
    "                 LIBRARY keeps its partly transparent pixels in a 32-bit page\n"
    "  -q, --quiet    no progress line (it is shown only when stderr is a terminal)\n"
    "  --help         show this help\n\n"
    "The last line says how many icons were exported and how many files were written; an export\n"
    "that fails part-way stops at the first error (named with its icon and file on stderr) and\n"
    "keeps the files written before it.\n"
    "Exit status: 0 when every icon was written, 1 when anything failed, 2 for a usage error.\n";

// The message of a failed export: the icon it stopped at (none for a library, which is written
// as a whole), the file it was writing, the exporter's message and the system's reason.
std::string ExportFailure(const TIconExport& exporter, const TQvIconList& list,
                          const std::vector<int>& indices, int exported, bool wholeLibrary) {
    // The message is built from the inside out: the exporter's message, then the file and reason,
    // then the icon, e.g. icon 3 "Star": DIR/Star.png: message (reason).
    std::string message = exporter.LastError;
    if (!exporter.FailedFile.empty())
        message = AboutFile(exporter.FailedFile, WithReason(message, WhyUnwritable(exporter.FailedFile)));
    // `exported` icons were finished, so indices[exported] is the one that failed; when the count
    // is out of range no icon is named.
    if (!wholeLibrary && exported >= 0 && static_cast<std::size_t>(exported) < indices.size()) {
        const int index = indices[static_cast<std::size_t>(exported)];
        // index + 1 turns the index back into the 1-based number that info and --icons use.
        message = "icon " + std::to_string(index + 1) + " \"" + PrintableName(list.Items(index).Name()) +
                  "\": " + message;
    }
    return message;
}

int Run(const std::vector<std::string>& args) {
    std::string ext, dir = ".", selection, library;
    bool quiet = false, keepAlpha = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it; false when the option
        // is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        } else if (a == "--as") {
            // A repeated option replaces the earlier value.
            if (!value(ext)) return UsageError("export", "--as needs an extension");
        } else if (a == "-o") {
            if (!value(dir)) return UsageError("export", "-o needs a folder");
        } else if (a == "--icons") {
            if (!value(selection)) return UsageError("export", "--icons needs a list such as 1,3-5");
        } else if (IsQuietOption(a)) {
            quiet = true;
        } else if (a == "--keep-alpha") {
            keepAlpha = true;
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
    // Its own importer, set up from the settings file path, rather than the shared one build uses;
    // keep-alpha applies both to reading LIBRARY and to what the exporters write.
    TIconIO io;
    io.Initialize(SettingsFilePath());
    io.SetKeepAlpha(keepAlpha);
    // An extension no exporter handles is a usage error, raised before any folder is made or file
    // read.
    TIconExport* exporter = io.FindExporter(ext);
    if (!exporter)
        return UsageError("export", "cannot write '" + ext + "' files (see 'vellorin-cli formats')");
    std::error_code made;
    // Errors of exists and create_directories are only caught in `made`; WhyNotWritableFolder then
    // reports a folder that is still missing or cannot be written.
    if (!std::filesystem::exists(dir, made)) std::filesystem::create_directories(dir, made);
    if (std::string reason = WhyNotWritableFolder(dir); !reason.empty()) {
        std::cerr << "vellorin-cli export: "
                  << AboutFile(dir, WithReason("cannot write into this folder", reason)) << "\n";
        return kExitFailed;
    }
    TQvIconList list;
    int count = 0;
    if (!io.ImportFile(list, library, count)) {
        std::cerr << AboutFile(library, WithReason(io.LastError, WhyUnreadable(library))) << "\n";
        return kExitFailed;
    }
    std::vector<int> indices;
    // Without --icons every icon is exported in order. A selection is parsed only after the
    // import, since its numbers are checked against the number of icons read.
    if (selection.empty()) {
        for (int i = 0; i < list.Count(); ++i)
            indices.push_back(i);
    } else {
        std::string error;
        // A bad selection is a usage error, though the library was read already; nothing has been
        // written yet.
        auto parsed = ParseIconSelection(selection, list.Count(), error);
        if (!parsed) return UsageError("export", error);
        indices = *parsed;
    }
    // Icons without a usable name take the library's own name, without folder and extension. The
    // library exporter takes the whole name of the file to write, which goes into DIR as well.
    std::string baseName = ExtractBaseName(library);
    // Whether the library exporter was chosen, compared against the exporter's own extension name.
    const bool wholeLibrary = exporter->Ext == "ICL";
    if (wholeLibrary) {
        // A base name of nothing but dots would give a hidden or empty file name.
        if (baseName.find_first_not_of('.') == std::string::npos)
            baseName = "library"; // "..icl" and the like
        // For a library, baseName becomes a whole file name not yet taken in dir, so an existing
        // file is never overwritten.
        baseName = FreeExportFileName(dir, baseName, "", "icl");
    }
    TProgressLine progress(quiet);
    // Captures progress and dir by reference; both outlive the Export call that invokes it.
    exporter->OnIconExported = [&](int done, int total) {
        progress.ShowPercent(done, total,
                             Counted(static_cast<std::size_t>(done), "icon") + " exported to " + dir);
    };
    // Drawn at 0% before the first icon, so the line appears at once even when the first icon is
    // slow.
    progress.ShowPercent(0, static_cast<long long>(indices.size()), "exporting to " + dir);
    int exported = 0;
    const bool ok = exporter->Export(list, indices, false, 0, 0, dir, baseName, exported);
    progress.Clear();
    // The library exporter counts its icons before it writes; without a file none were exported.
    if (wholeLibrary && exporter->WrittenFiles.empty()) exported = 0;
    // A failure still reaches the summary, which reports what was written before the error, and
    // then exits with 1.
    if (!ok)
        std::cerr << "vellorin-cli export: "
                  << ExportFailure(*exporter, list, indices, exported, wholeLibrary) << "\n";
    // The file count can differ from the icon count: image formats write one file per page, and a
    // library is one file for all icons.
    std::cout << Counted(exported, "icon") << " exported to " << EscapeControls(dir) << " ("
              << Counted(exporter->WrittenFiles.size(), "file") << ")\n";
    return ok ? kExitOk : kExitFailed;
}
CliCommandRegistrar registrar({"export", "write icons as ICO files or their pages as image files", Run});

} // namespace

} // namespace vellorin::cli
