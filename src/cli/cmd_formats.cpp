// vellorin-cli formats: the table of image formats read and written through the codec bridge.
#include <cstdio>
#include <iostream>

#include "cli/Commands.h"
#include "io/ISee.h"

namespace vellorin::cli {

namespace {

constexpr const char* kHelp =
    "Usage: vellorin-cli formats\n"
    "Lists the image formats, in the order of the format table: extension, description,\n"
    "other extensions, whether the format is read and written, and the depths (bits per\n"
    "pixel) it writes.\n";

// Joins the first ExtraCount entries of ExtraExts with commas, e.g. two extras give "a,b". An
// entry with none shows a dash, so the column is never blank.
std::string OtherExtensions(const TISeeImageIO& f) {
    std::string s;
    for (int i = 0; i < f.ExtraCount; ++i)
        s += (i ? "," : "") + f.ExtraExts[static_cast<std::size_t>(i)];
    return s.empty() ? "-" : s;
}

// Tries every depth index from 0 to kISeeDepthCount - 1. It lists, in index order, the bits per
// pixel of those in the entry's save set. An empty set shows a dash, as with OtherExtensions.
std::string SaveDepths(const TISeeImageIO& f) {
    std::string s;
    for (int i = 0; i < kISeeDepthCount; ++i)
        if (DepthInSet(f.SaveDepths, i)) s += (s.empty() ? "" : ",") + std::to_string(BitsOfDepth(i));
    return s.empty() ? "-" : s;
}

int Run(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        }
        // Only a help flag is accepted, so the first other argument ends the command with a usage
        // error.
        return UsageError("formats", "unexpected argument '" + a + "'");
    }
    TISeeBitmap bridge;
    std::printf("%-5s %-30s %-17s %-4s %-5s %s\n", "EXT", "DESCRIPTION", "OTHER EXTENSIONS", "READ", "WRITE",
                "SAVE DEPTHS");
    // Rows follow the bridge's format table in its order. READ and WRITE say only whether the
    // entry has a load or a save procedure.
    for (int i = 0; i < bridge.FormatCount(); ++i) {
        const TISeeImageIO& f = bridge.Formats(i);
        std::printf("%-5s %-30s %-17s %-4s %-5s %s\n", f.Ext.c_str(), f.Description.c_str(),
                    OtherExtensions(f).c_str(), f.LoadProc ? "yes" : "no", f.SaveProc ? "yes" : "no",
                    SaveDepths(f).c_str());
    }
    return kExitOk;
}

const CliCommandRegistrar kRegistrar({"formats", "list the image formats read and written", Run});

} // namespace

} // namespace vellorin::cli
