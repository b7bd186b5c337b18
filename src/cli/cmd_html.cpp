// vellorin-cli html: publishes the icons of a library as linked HTML pages with one image per
// icon, as the program's HTML generator does, taking its defaults from the settings file.
#include <csignal>
#include <cstdio>
#include <iostream>

#include "cli/CliIconIO.h"
#include "cli/Commands.h"
#include "cli/IconSelection.h"
#include "cli/ProgressLine.h"
#include "html/uHTMLGenThread.h"
#include "html/uHTMLText.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"
#include "io/uPlugIn.h"
#include "settings/uConf.h"
#include "view/uIconView2.h"

namespace vellorin::cli {

namespace {

constexpr const char* kHelp =
    "Usage: vellorin-cli html LIBRARY -o FOLDER [OPTIONS]\n"
    "Publishes the icons of LIBRARY (any file the program can import) as a small web site in\n"
    "FOLDER: one image file per icon (Icon<number>.<EXT>) and pages LIBRARY_1.htm, LIBRARY_2.htm, ...\n"
    "of COLS x ROWS pictures with their names, linked by a page index and Prev/Next. Links name\n"
    "the files alone, so the folder can be moved or put on a web server as it is. Existing files\n"
    "are never overwritten; a run that fails or is interrupted deletes what it wrote.\n\n"
    "Options (defaults from the [HTMLGen] section of the settings file):\n"
    "  -o FOLDER       the existing folder to write into (required)\n"
    "  --format EXT    image format, one that 'vellorin-cli formats' lists as writable\n"
    "  --size W[xH]    chooses each icon's image page, 16 to 128; the image keeps the page's size\n"
    "  --cols N        pictures per row, 1 to 32\n"
    "  --rows N        rows per page, 1 to 32\n"
    "  --title TEXT    the pages' title (default: the library's name)\n"
    "  --icons LIST    only these icons, numbered from 1 as 'vellorin-cli info' shows them,\n"
    "                  e.g. 1,3-5 (default: all)\n"
    "  -q, --quiet     no progress line (it is shown only when stderr is a terminal)\n"
    "  --help          show this help\n";

// Set only by OnInterrupt. A volatile sig_atomic_t is the type a signal handler may write and
// ordinary code may read.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

// The generator's status on the progress line; Ctrl+C cancels.
class TerminalProgress : public THTMLGenProgress {
  public:
    explicit TerminalProgress(bool quiet) : line_(quiet) {}
    // Hands the generator's position, total and status text to the progress line, which turns them
    // into a percentage.
    void UpdateProgress(const THTMLGenStatus& status) override {
        line_.ShowPercent(status.ProgressPosition, status.ProgressTotal, status.StatusText);
    }
    // Polled by the generator. Once Ctrl+C has set the flag, it stays set for the rest of the run,
    // so the cancel request is not lost between polls.
    bool CancelRequested() override { return g_interrupted != 0; }

  private:
    TProgressLine line_;
};

bool ParseNumber(const std::string& text, int& out) {
    // At most nine digits, so std::stoi cannot overflow: 999999999 is below the largest 32-bit
    // int. Signs, blanks and an empty text are rejected, and ranges are left to
    // CheckHTMLGenInputs.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoi(text);
    return true;
}

bool ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    // A single number gives both sides, so "32" yields 32x32. "48x64" splits at the first x or X
    // into 48 and 64. Either half failing, as in "48x", fails the whole size.
    if (x == std::string::npos) return ParseNumber(text, width) && ParseNumber(text, height);
    return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height);
}

// The settings' values kept within the dialog's ranges, as its fields keep them.
THTMLGenInputs DefaultsFromSettings() {
    TConfig config;
    config.SaveOnDestroy = false;
    config.Load();
    // Each value is pulled into its range, e.g. clamp(40, 1, 32) gives 32 and clamp(0, 1, 32)
    // gives 1, so odd settings still give usable defaults. The format is only trimmed here and is
    // checked later with the other inputs.
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    THTMLGenInputs in;
    in.ImageFormat = TrimBlanks(config.GetString("HTMLGen", "Format"));
    in.PixelWidth = clamp(config.GetInteger("HTMLGen", "PixelWidth"), kHTMLMinPixels, kHTMLMaxPixels);
    in.PixelHeight = clamp(config.GetInteger("HTMLGen", "PixelHeight"), kHTMLMinPixels, kHTMLMaxPixels);
    in.Cols = clamp(config.GetInteger("HTMLGen", "Cols"), kHTMLMinCells, kHTMLMaxCells);
    in.Rows = clamp(config.GetInteger("HTMLGen", "Rows"), kHTMLMinCells, kHTMLMaxCells);
    return in;
}

// Settings defaults come first, so each option on the command line overrides them. Checking,
// import, selection and generation then follow in that order, and each failure returns before the
// next step.
int Run(const std::vector<std::string>& args) {
    THTMLGenInputs in = DefaultsFromSettings();
    std::string library, selection, title;
    bool titleGiven = false, quiet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as this option's value and advances i past it, so the value is
        // not read again as an option or as the library. It returns false when the option is the
        // last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        } else if (a == "-o") {
            if (!value(in.OutputFolder)) return UsageError("html", "-o needs a folder");
        } else if (a == "--format") {
            if (!value(in.ImageFormat)) return UsageError("html", "--format needs an extension");
        } else if (a == "--size") {
            if (!value(v) || !ParseSize(v, in.PixelWidth, in.PixelHeight))
                return UsageError("html", "--size needs W or WxH, e.g. 32 or 48x48");
        } else if (a == "--cols" || a == "--rows") {
            // One branch serves both counts. The option's name picks which field ParseNumber
            // writes.
            if (!value(v) || !ParseNumber(v, a == "--cols" ? in.Cols : in.Rows))
                return UsageError("html", a + " needs a number");
        } else if (a == "--title") {
            if (!value(title)) return UsageError("html", "--title needs a text");
            titleGiven = true;
        } else if (a == "--icons") {
            if (!value(selection)) return UsageError("html", "--icons needs a list such as 1,3-5");
        } else if (IsQuietOption(a)) {
            quiet = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("html", "unknown option '" + a + "'");
        } else if (library.empty()) {
            library = a;
        } else {
            return UsageError("html", "takes one library");
        }
    }
    if (library.empty()) return UsageError("html", "no library given");
    // A folder given as blanks only counts as missing.
    if (TrimBlanks(in.OutputFolder).empty()) return UsageError("html", "-o FOLDER is required");
    in.LibraryFileName = library;
    // Without --title the pages are titled after the library's base name. Either way, surrounding
    // blanks are trimmed.
    in.Title = TrimBlanks(titleGiven ? title : ExtractBaseName(library));
    // The whole input set, defaults and overrides alike, is checked once here, before the library
    // is read.
    if (std::string problem = CheckHTMLGenInputs(in); !problem.empty()) return UsageError("html", problem);

    TIconIO& io = SharedIconIO();
    TQvIconList list;
    int count = 0;
    if (!io.ImportFile(list, library, count)) {
        std::cerr << library << ": " << io.LastError << "\n";
        return kExitFailed;
    }
    TIconViewList view;
    view.SetIconList(&list);
    // Icon numbers are checked against the imported count, so the selection can only be parsed
    // after the import. Marking the icons selected in the view and setting the scope to hsSelected
    // limits the generator to them.
    if (!selection.empty()) {
        std::string error;
        auto chosen = ParseIconSelection(selection, list.Count(), error);
        if (!chosen) return UsageError("html", error);
        for (int index : *chosen)
            view.SetSelected(index, true);
        in.Scope = hsSelected;
    }

    // The handler is installed only around the generator, so an interrupt during parsing or import
    // still ends the process the usual way.
    auto previous = std::signal(SIGINT, OnInterrupt);
    bool ok = false;
    {
        TerminalProgress progress(quiet);
        THTMLGenerator run(view, in, &progress);
        ok = run.Execute();
        if (ok) {
            std::cout << run.ImageFiles().size() << " icons published to " << run.Inputs().OutputFolder
                      << "; first page: " << run.PageFiles().front() << "\n";
        } else {
            // A cancelled run is reported as an interruption instead of the generator's last
            // error.
            std::cerr << "vellorin-cli html: "
                      << (run.Cancelled() ? "interrupted; nothing was kept" : run.LastError()) << "\n";
        }
    }
    std::signal(SIGINT, previous);
    return ok ? kExitOk : kExitFailed;
}

CliCommandRegistrar registrar({"html", "publish icons as linked HTML pages with one image per icon", Run});

} // namespace

} // namespace vellorin::cli
