// vellorin-cli info: lists the icons and pages of icon files, libraries and program files.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliIconIO.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/FileChecks.h"
#include "formats/Sha256.h"
#include "icon/uIconList.h"
#include "icon/uNameText.h"
#include "io/uIconIO.h"

namespace vellorin::cli {

namespace {

const char* const kHelp =
    "Usage: vellorin-cli info [--json] FILE...\n"
    "Lists the icons of ICO, CUR, ICL, EXE, DLL and ILB files (the reader is chosen by the\n"
    "extension).\n\n"
    "Text form: one line per icon, NUMBER<TAB>NAME<TAB>PAGES, then one indented line per page,\n"
    "WIDTHxHEIGHT<TAB>BITS<TAB>BYTES. With several files each list follows a line '==> FILE <=='.\n\n"
    "  --json   one JSON object per file and line:\n"
    "           {\"file\", \"ok\", \"error\", \"icons\": [{\"name\", \"pages\": [{\"width\", \"height\",\n"
    "           \"bits\", \"bytes\", \"sha256\"}]}]}\n"
    "  --help   show this help\n\n"
    "Names are shown as UTF-8 when they are valid UTF-8, else read as Windows-1252. In the text\n"
    "form their control characters are escaped (\\t, \\n, \\r, \\xHH, \\u0080 to \\u009f), so each\n"
    "icon keeps to one line; the JSON form escapes them as JSON does.\n"
    "Exit status: 0 when every file was read, 1 when one could not be (its message on stderr),\n"
    "2 for a usage error.\n";

// Wraps a UTF-8 text in quotes as a JSON string. Quote, backslash and the common controls get
// their short escapes.
std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    // Bytes are taken unsigned, so bytes from 0x80 up, which make up UTF-8 sequences, compare
    // above the controls and pass through unchanged.
    for (unsigned char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Icons are numbered from 1, the numbering the html command's --icons option takes. Each icon line
// is followed by one indented line per page.
void PrintText(const TQvIconList& list) {
    for (int i = 0; i < list.Count(); ++i) {
        const TQvIcon& icon = list.Items(i);
        std::cout << i + 1 << '\t' << PrintableName(icon.Name()) << '\t' << icon.PageCount() << '\n';
        for (int k = 0; k < icon.PageCount(); ++k) {
            const TPageInfo info = icon.PageInfo(static_cast<std::uint16_t>(k));
            std::cout << "  " << info.Width << 'x' << info.HeightTruncated() << '\t' << info.BitCount << '\t'
                      << icon.PageSize(static_cast<std::uint16_t>(k)) << '\n';
        }
    }
}

void PrintJson(const std::string& file, bool ok, const std::string& error, const TQvIconList& list) {
    // The whole object is built in one string and written with a single newline-ended write, so
    // each file stays on one line of output. File, error and icon names all pass through
    // NameToUtf8 before escaping.
    std::string line = "{\"file\": " + JsonString(NameToUtf8(file)) + ", \"ok\": " + (ok ? "true" : "false") +
                       ", \"error\": " + JsonString(NameToUtf8(error)) + ", \"icons\": [";
    for (int i = 0; i < list.Count(); ++i) {
        const TQvIcon& icon = list.Items(i);
        line += (i ? ", " : "") + std::string("{\"name\": ") + JsonString(NameToUtf8(icon.Name())) +
                ", \"pages\": [";
        for (int k = 0; k < icon.PageCount(); ++k) {
            const auto index = static_cast<std::uint16_t>(k);
            const TPageInfo info = icon.PageInfo(index);
            // A page's fingerprint is the SHA-256 of its stored bytes, the same bytes whose count
            // is reported as "bytes".
            line += (k ? ", " : "") + std::string("{\"width\": ") + std::to_string(info.Width) +
                    ", \"height\": " + std::to_string(info.HeightTruncated()) +
                    ", \"bits\": " + std::to_string(info.BitCount) +
                    ", \"bytes\": " + std::to_string(icon.PageSize(index)) + ", \"sha256\": \"" +
                    Sha256Hex(icon.Page(index)) + "\"}";
        }
        line += "]}";
    }
    std::cout << line << "]}\n";
}

// Files are handled one after another. A file that cannot be read is reported on stderr but still
// gets its listing or JSON object, and the loop goes on. The status turns to failure once any file
// fails.
int RunInfo(const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> files;
    bool options = true;
    for (const auto& a : args) {
        // Options are recognised only before "--". After it, every argument, even "--help" or one
        // starting with "-", is a file name.
        if (options && a == "--help") {
            std::cout << kHelp;
            return kExitOk;
        }
        if (options && a == "--json") {
            json = true;
        } else if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return UsageError("info", "unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return UsageError("info", "no file given");

    int status = kExitOk;
    for (const auto& file : files) {
        TQvIconList list;
        int count = 0;
        TIconIO& io = SharedIconIO();
        const bool ok = io.ImportFile(list, file, count);
        // LastError is copied before the next file is imported through the same shared importer.
        // For a readable file the error stays empty.
        const std::string error = ok ? std::string() : io.LastError;
        if (!ok) {
            std::cerr << AboutFile(file, WithReason(error, WhyUnreadable(file))) << '\n';
            status = kExitFailed;
        }
        if (json) {
            PrintJson(file, ok, ok ? "" : error, list);
        } else {
            // The "==> FILE <==" separator appears only with several files, so a single file's
            // listing holds nothing but icon lines.
            if (files.size() > 1) std::cout << "==> " << EscapeControls(file) << " <==\n";
            PrintText(list);
        }
    }
    return status;
}

CliCommandRegistrar registrar({"info", "list the icons and pages of icon files and libraries", RunInfo});

} // namespace

} // namespace vellorin::cli
