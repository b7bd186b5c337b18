// vellorin-cli convert: loads an image file through the codec bridge and saves it in the format
// the output's extension names, at the depth the image exporters would choose.
#include <cerrno>
#include <cstring>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/FileChecks.h"
#include "io/ISee.h"
#include "io/uPlugInImp.h"
#include "platform/Files.h"
#include "platform/PathNames.h"

namespace vellorin::cli {

namespace {

constexpr const char* kHelp =
    "Usage: vellorin-cli convert [--depth BITS] IN OUT\n"
    "Reads the image file IN and writes it as OUT, in the format OUT's extension names\n"
    "(see 'vellorin-cli formats'). The depth written is the image's own when the format can\n"
    "write it, else the format's default depth.\n"
    "Note: inputs must be regular files; a named pipe or a device is refused.\n\n"
    "Options:\n"
    "  --depth BITS  write at BITS bits per pixel (1, 4, 8, 16 or 24; others write 24)\n"
    "  --help        show this help\n";

// Why a file could not be written as `out`: its folder missing or closed to us, else what the
// system said last (a full disk, a read-only file system).
std::string WhyNotWritten(const std::string& out, int savedErrno) {
    if (std::string why = WhyNotWritableFolder(FolderPart(out)); !why.empty()) return why;
    return savedErrno ? std::strerror(savedErrno) : "";
}

int Run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    int depthBits = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        }
        if (a == "--depth" || a.rfind("--depth=", 0) == 0) {
            std::string value;
            if (a == "--depth") {
                if (i + 1 >= args.size()) return UsageError("convert", "--depth needs a value");
                value = args[++i];
            } else {
                value = a.substr(8);
            }
            int bits = 0;
            try {
                std::size_t used = 0;
                bits = std::stoi(value, &used);
                if (used != value.size()) bits = 0;
            } catch (...) {
                bits = 0;
            }
            if (DepthOfBits(bits) < 0)
                return UsageError("convert", "--depth takes 1, 2, 4, 8, 16, 24 or 32, not '" + value + "'");
            depthBits = bits;
        } else if (a == "--") {
            files.insert(files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("convert", "unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return UsageError("convert", "needs an input and an output file");
    const std::string& in = files[0];
    const std::string& out = files[1];

    TISeeBitmap image;
    const std::string fileError = ISeeErrorText(ER_FILERWERR);
    if (const TISeeImageIO* format = image.FindFormat(ExtractExt(in)); format && format->LoadProc) {
        // Only a regular file goes to the codec: a pipe or a device would block it or never end.
        if (const std::string reason = WhyUnreadable(in); !reason.empty()) {
            std::cerr << "vellorin-cli convert: " << in << ": " << WithReason(fileError, reason) << "\n";
            return kExitFailed;
        }
    }
    image.LoadFromFile(in);
    if (image.Empty()) {
        std::cerr << "vellorin-cli convert: " << in << ": " << image.LastError << "\n";
        return kExitFailed;
    }
    std::string ext = ExtractExt(out);
    TISeeDepthSet depths = 0;
    std::uint8_t defaultDepth = 0;
    if (depthBits && image.GetSaveInfo(ext, depths, defaultDepth)) {
        const int index = DepthOfBits(depthBits);
        if (!DepthInSet(depths, index)) {
            std::string list;
            for (int i = 0; i < kISeeDepthCount; ++i)
                if (DepthInSet(depths, i))
                    list += (list.empty() ? "" : ", ") + std::to_string(BitsOfDepth(i));
            return UsageError("convert", "the " + image.FindFormat(ext)->Ext + " format cannot write " +
                                             std::to_string(depthBits) + " bits per pixel" +
                                             (list.empty() ? "" : " (it writes " + list + ")"));
        }
        image.SetPixelFormat(PixelFormatForDepth(index));
    } else if (TPixelFormat pf; !depthBits && ChooseExportPixelFormat(image, ext, image.BitCount, pf)) {
        // The depth the image exporters would write: the image's own when the format can, else its default.
        image.SetPixelFormat(pf);
    }
    // An extension without a writable format is refused by SaveAs with the bridge's message.
    errno = 0;
    if (!image.SaveAs(ext, out)) {
        const int savedErrno = errno;
        const std::string reason = image.LastError == fileError ? WhyNotWritten(out, savedErrno) : "";
        std::cerr << "vellorin-cli convert: " << out << ": " << WithReason(image.LastError, reason) << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

const CliCommandRegistrar kRegistrar({"convert", "convert an image file to another format", Run});

} // namespace

} // namespace vellorin::cli
