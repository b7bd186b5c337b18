// vellorin-cli dedupe: removes icons that repeat an earlier icon byte for byte and saves the library.
#include <iostream>

#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/FileChecks.h"
#include "cli/LibraryOutput.h"
#include "cli/ProgressLine.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/ByteReader.h"
#include "platform/Files.h"

namespace vellorin::cli {

namespace {

constexpr const char* kHelp =
    "Usage: vellorin-cli dedupe [-o OUT.icl] LIBRARY\n"
    "Removes every icon whose image pages repeat those of an earlier icon (names do not count),\n"
    "keeping the first of each, and saves the result as a library.\n\n"
    "Without -o, LIBRARY itself is rewritten, and only when it is an icon library in the 32-bit\n"
    "(PE) form named *.icl and duplicates were found; anything else (a program file, a 16-bit\n"
    "library) is read but needs -o, since the result holds the icons and nothing else.\n\n"
    "Options:\n"
    "  -o OUT.icl  write the result to OUT.icl (always written; the name must end in .icl)\n"
    "  -q, --quiet no progress line (it is shown only when stderr is a terminal)\n"
    "  --help      show this help\n\n"
    "Exit status: 0 when the library was read and the result written (or nothing needed\n"
    "writing), 1 when a file could not be read or written, 2 for a usage error.\n";

// True for a file in the 32-bit (PE) form: "MZ", and "PE\0\0" where the DOS header points.
bool IsPeForm(const std::vector<std::uint8_t>& bytes) {
    // ok() after the reads rejects a file too short to hold the pointer or the signature, and a
    // pointer past the end fails at seek.
    ByteReader r(bytes);
    if (r.u16le() != 0x5A4D || !r.seek(0x3C)) return false;
    const std::uint32_t e_lfanew = r.u32le();
    return r.ok() && r.seek(e_lfanew) && r.u32le() == 0x00004550 && r.ok();
}

int Run(const std::vector<std::string>& args) {
    std::string out, library;
    bool quiet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        } else if (a == "-o") {
            if (i + 1 >= args.size()) return UsageError("dedupe", "-o needs a file name");
            out = args[++i];
        } else if (IsQuietOption(a)) {
            quiet = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("dedupe", "unknown option '" + a + "'");
        } else if (library.empty()) {
            library = a;
        } else {
            return UsageError("dedupe", "takes one library");
        }
    }
    if (library.empty()) return UsageError("dedupe", "no library given");
    const bool inPlace = out.empty();
    // Without -o the library itself would be overwritten with icons only, so a name not ending in
    // .icl is refused before anything is read.
    if (inPlace && !HasLibraryExtension(library))
        return UsageError("dedupe", "'" + EscapeControls(library) +
                                        "' is not an .icl library and would lose all but its icons; "
                                        "write the result elsewhere with -o OUT.icl");
    // No inputs are passed, so -o may name LIBRARY itself; its bytes are all read into memory
    // before anything is written.
    if (!inPlace)
        if (std::string problem = LibraryOutputProblem(out, {}); !problem.empty())
            return UsageError("dedupe", problem);

    TProgressLine progress(quiet);
    // force is set so each phase's message is drawn even when the previous one was drawn under 100
    // ms before.
    progress.Show("Reading " + library, true);
    // One read serves both the form check and the icons, so they describe the same bytes.
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(library, bytes, &error)) {
        progress.Clear();
        std::cerr << AboutFile(library, WithReason(error, WhyUnreadable(library))) << '\n';
        return kExitFailed;
    }
    // The form check applies only in place; with -o other forms go on to the loader and the result
    // is written as a new library.
    if (inPlace && !IsPeForm(bytes)) {
        progress.Clear();
        std::cerr << AboutFile(library, "not rewritten: it is not a library in the 32-bit form, which is "
                                        "all dedupe writes; write the result elsewhere with -o OUT.icl")
                  << '\n';
        return kExitFailed;
    }
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    // Loads from the bytes already read, so the form check and the icons come from the same
    // content even if the file changes meanwhile.
    if (!icl.LoadFromBytes(bytes, library, list, count)) {
        progress.Clear();
        std::cerr << AboutFile(library, icl.LastError) << '\n';
        return kExitFailed;
    }
    progress.Show("Looking for duplicates among " + Counted(static_cast<std::size_t>(list.Count()), "icon"),
                  true);
    // In place, zero removed means the file is left untouched and the command still succeeds.
    const int removed = list.RemoveDuplicates();
    if (inPlace && removed == 0) {
        progress.Clear();
        std::cout << "no duplicate icons found, " << EscapeControls(library) << " left as it was\n";
        return kExitOk;
    }
    // Only now, with duplicates found, does the library become the output.
    if (inPlace) out = library;
    progress.Show("Writing " + out, true);
    const bool written = WriteLibrary(out, list);
    progress.Clear();
    if (!written) return kExitFailed;
    // CountWritable leaves out icons without pages, so the count reported can be lower than
    // list.Count().
    std::cout << Counted(removed, "duplicate icon") << " deleted, "
              << Counted(CountWritable(list).Icons, "icon") << " written to " << EscapeControls(out) << "\n";
    return kExitOk;
}

CliCommandRegistrar registrar({"dedupe", "remove duplicate icons from a library", Run});

} // namespace
} // namespace vellorin::cli
