// vellorin-cli build: gathers the icons of several sources into one icon library.
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliIconIO.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/FileChecks.h"
#include "cli/LibraryOutput.h"
#include "cli/ProgressLine.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"
#include "io/uSearchJob.h"

namespace vellorin::cli {

namespace {

const char* const kHelp =
    "Usage: vellorin-cli build -o OUT.icl [--dedupe] [--keep-alpha] [-r FOLDER]... [SOURCE...]\n"
    "Reads every source in order into one icon library and saves it as OUT.icl: icon and cursor\n"
    "files, libraries, program files and images in any readable format ('vellorin-cli formats').\n"
    "Each source or folder that cannot be read is reported as 'SOURCE: message' on stderr; then\n"
    "nothing is written. An existing OUT.icl is replaced only by a complete library of a build\n"
    "in which everything was read and at least one icon was found.\n\n"
    "  -o, --output OUT  the library to write; its name must end in .icl, and it must not be one\n"
    "                    of the sources\n"
    "  -r FOLDER         also search FOLDER and its sub-folders for icon, cursor, library and\n"
    "                    program files (hidden folders and links are not entered; images are not\n"
    "                    read, and damaged files found there are skipped), as the program's\n"
    "                    Search icons command does; a folder that cannot be searched is an error\n"
    "  --dedupe          remove later copies of icons whose pages are byte for byte the same\n"
    "  --keep-alpha      images with partly transparent pixels become 32-bit icons that keep\n"
    "                    their alpha (without it they become 24-bit icons whose mask hides the\n"
    "                    pixels that are less than half opaque)\n"
    "  -q, --quiet       no progress line (it is shown only when stderr is a terminal)\n"
    "  --help            show this help\n\n"
    "Exit status: 0 when everything was read and the library written, 1 when anything failed\n"
    "(nothing is written then), 2 for a usage error.\n";

// Shows a -r search on the progress line and reports each folder that could not be searched.
class FolderSearch : public TSearchProgress {
  public:
    // The line is held by reference, so the search must not outlive the TProgressLine it is given.
    explicit FolderSearch(TProgressLine& line) : line_(line) {}
    // Folders that could not be searched; RunBuild adds this to its failures, so a -r error also
    // blocks the write.
    int Problems = 0;
    void FileStep(const std::string& path, const TSearchCounts& counts) override {
        // Show limits its redraws, so most of these calls for quick files draw nothing.
        line_.Show(Counted(counts.Files, "file") + " searched, " + Counted(counts.Icons, "icon") +
                   " found:" + path);
    }
    void FolderFailed(const std::string& folder, const std::string& reason) override {
        // Clearing first starts the error on a fresh line instead of after the progress text.
        line_.Clear();
        std::cerr << AboutFile(folder, WithReason("cannot search this folder", reason)) << '\n';
        ++Problems;
    }

  private:
    TProgressLine& line_;
};

int RunBuild(const std::vector<std::string>& args) {
    std::string out;
    bool dedupe = false, quiet = false, keepAlpha = false;
    std::vector<std::string> sources, folders;
    // After "--" every argument, even one starting with '-', is taken as a source.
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
        } else if (options && a == "--keep-alpha") {
            keepAlpha = true;
        } else if (options && IsQuietOption(a)) {
            quiet = true;
        } else if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return UsageError("build", "unknown option '" + a + "'");
        } else {
            sources.push_back(a);
        }
    }
    // Usage errors are found before anything is read: no output, no source or folder, then a bad
    // output name.
    if (out.empty()) return UsageError("build", "no output library given (-o OUT.icl)");
    if (sources.empty() && folders.empty()) return UsageError("build", "no source given");
    // Only named sources are compared with the output; files found through -r are not in this
    // list.
    if (std::string problem = LibraryOutputProblem(out, sources); !problem.empty())
        return UsageError("build", problem);
    // Said before any source is read, which may take long.
    if (std::string reason = WhyUnwritable(out); !reason.empty()) {
        // This is a failure exit rather than a usage error, since the arguments themselves were
        // well formed.
        std::cerr << AboutFile(out, WithReason("cannot write the library", reason)) << '\n';
        return kExitFailed;
    }

    int failures = 0;
    TQvIconList list;
    // Keep-alpha is set on the importer before any read, so it applies to every named source and
    // every file found by -r.
    TIconIO& io = SharedIconIO();
    io.SetKeepAlpha(keepAlpha);
    TProgressLine progress(quiet);
    // The percentage counts sources started, not bytes: with 4 sources the second shows "[ 25%]".
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string& source = sources[i];
        progress.ShowPercent(static_cast<long long>(i), static_cast<long long>(sources.size()),
                             Counted(static_cast<std::size_t>(list.Count()), "icon") + " found: " + source);
        int count = 0;
        // A failed source does not stop the loop, so every unreadable source is reported before
        // the build gives up.
        if (!io.ImportFile(list, source, count)) {
            progress.Clear();
            std::cerr << AboutFile(source, WithReason(io.LastError, WhyUnreadable(source))) << '\n';
            ++failures;
        }
    }
    // Folders are searched after all named sources, so their icons follow in the list. A new
    // FolderSearch per folder starts Problems at zero, and each one's count is added.
    for (const auto& folder : folders) {
        FolderSearch search(progress);
        TSearchCounts counts;
        RunFolderJob(io, list, folder, true, search, counts);
        failures += search.Problems;
    }
    // Cleared before the final messages, so they do not run into the progress text.
    progress.Clear();
    if (failures > 0) {
        std::cerr << "vellorin-cli build: " << EscapeControls(out)
                  << " not written because of the errors above\n";
        return kExitFailed;
    }
    // Duplicates are removed only after everything was read, so a copy found in a -r folder gives
    // way to an earlier one from a named source.
    if (dedupe) list.RemoveDuplicates();
    // Counting after dedupe makes the numbers match the file; a list whose icons all lack pages
    // counts as no icons found.
    const TWrittenCounts written = CountWritable(list);
    if (written.Icons == 0) {
        std::cerr << "vellorin-cli build: no icons found; " << EscapeControls(out) << " not written\n";
        return kExitFailed;
    }
    // WriteLibrary prints its own message on failure.
    if (!WriteLibrary(out, list)) return kExitFailed;
    std::cout << Counted(written.Icons, "icon") << ", " << Counted(written.Images, "image") << " written to "
              << EscapeControls(out) << '\n';
    return kExitOk;
}

// Registered while static objects are initialized, which makes "build" available by name with its
// one-line description.
CliCommandRegistrar registrar({"build", "gather icons from files into one icon library", RunBuild});

} // namespace
} // namespace vellorin::cli
