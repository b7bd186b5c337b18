// vellorin-cli thumbnail: the picture a file manager shows for an icon library.
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliIconIO.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/FileChecks.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "icon/uThumbnail.h"
#include "io/ISee.h"
#include "io/uIconIO.h"
#include "io/uPlugIn.h"

namespace vellorin::cli {

namespace {

constexpr const char* kHelp =
    "Usage: vellorin-cli thumbnail [-s SIZE] IN OUT.png\n"
    "Draws the first four icons of IN, each at its best image page, in the quarters of a\n"
    "transparent square (a file with one icon fills the square alone) and saves the square as\n"
    "a PNG image OUT, whatever OUT's extension: the thumbnail a file manager shows for an icon\n"
    "library. IN is any file 'vellorin-cli info' reads; of a library only the icons drawn are\n"
    "read. A file that cannot be read, or has no icon to draw, writes nothing.\n\n"
    "Options:\n"
    "  -s, --size SIZE  the square's side in pixels, 8 to 2048 (default 128)\n"
    "  --help           show this help\n\n"
    "Exit status: 0 when the thumbnail was written, 1 when IN could not be drawn or OUT\n"
    "written, 2 for a usage error.\n";

constexpr int kDefaultSize = 128, kMinSize = 8, kMaxSize = 2048;

// Reads the icons a thumbnail needs. Libraries and program files stop after the icons drawn,
// so a library of any size costs little more than a small one; other kinds go through the
// importer their extension selects.
bool ReadIcons(const std::string& file, TQvIconList& list, std::string& error) {
    // The extension alone, in capitals, picks the reader, so ".icl" and ".ICL" take the same path.
    const std::string ext = UpperCase(ExtractExt(file));
    int count = 0;
    if (ext == "ICL" || ext == "EXE" || ext == "DLL") {
        // WhyUnreadable is consulted first, and a non-empty reason ends the read before the
        // library reader opens the file.
        if (std::string why = WhyUnreadable(file); !why.empty()) {
            error = AboutFile(file, why);
            return false;
        }
        TQvIcl reader;
        // Caps the reader at the number of icons a thumbnail draws, so the rest of the library is
        // never read.
        reader.MaxIcons = kThumbnailIcons;
        if (reader.LoadFromFile(file, list, count)) return true;
        error = AboutFile(file, reader.LastError);
        return false;
    }
    TIconIO& io = SharedIconIO();
    if (io.ImportFile(list, file, count)) return true;
    // The importer's message is combined with whatever WhyUnreadable finds about the file.
    error = AboutFile(file, WithReason(io.LastError, WhyUnreadable(file)));
    return false;
}

// Parses the size and exactly two names, then reads, draws and saves in that order. Each failing
// step writes one message on stderr and returns the failure status before the next step.
int Run(const std::vector<std::string>& args) {
    int size = kDefaultSize;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        } else if (a == "-s" || a == "--size") {
            // An -s at the end of the arguments yields an empty value, which the check below
            // rejects.
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            // At most five digits keeps std::stoi from overflowing before the range check. For
            // example, "00064" passes as 64, while "4096" fails as above 2048.
            if (value.empty() || value.size() > 5 ||
                value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) < kMinSize ||
                std::stoi(value) > kMaxSize)
                return UsageError("thumbnail", "-s needs a size from 8 to 2048");
            size = std::stoi(value);
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("thumbnail", "unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    // Both names are positional, so options may stand before, between or after them, but one or
    // three names are a usage error.
    if (files.size() != 2) return UsageError("thumbnail", "needs an input file and an output file");
    const std::string& in = files[0];
    const std::string& out = files[1];

    TQvIconList list;
    std::string error;
    if (!ReadIcons(in, list, error)) {
        std::cerr << error << '\n';
        return kExitFailed;
    }
    TISeeBitmap picture;
    if (!DrawThumbnail(list, size, picture)) {
        std::cerr << AboutFile(in, "no icon to draw") << '\n';
        return kExitFailed;
    }
    // SaveAs is given the format explicitly instead of deriving it from OUT's name.
    if (!picture.SaveAs("png", out)) {
        std::cerr << AboutFile(out, WithReason(picture.LastError, WhyUnwritable(out))) << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

CliCommandRegistrar registrar({"thumbnail", "draw a library's first icons as a PNG thumbnail", Run});

} // namespace
} // namespace vellorin::cli
