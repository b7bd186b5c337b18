// vellorin-cli info: lists the icons and pages of icon files, libraries and program files.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/CliIconIO.h"
#include "formats/Sha256.h"
#include "icon/uIconList.h"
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
    "Names are shown as UTF-8 when they are valid UTF-8, else read as Windows-1252.\n"
    "Exit status: 0 when every file was read, 1 when one could not be (its message on stderr),\n"
    "2 for a usage error.\n";

bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4;
        else
            return false;
        if (len > s.size() - i) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        // Overlong forms, UTF-16 surrogates and code points above U+10FFFF.
        const unsigned char d = static_cast<unsigned char>(s[i + 1]);
        if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
            (c == 0xF4 && d > 0x8F))
            return false;
        i += len;
    }
    return true;
}

void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined stay C1 controls.
const unsigned short kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A stored name as UTF-8 for display.
std::string DisplayName(const std::string& name) {
    if (IsValidUtf8(name)) return name;
    std::string out;
    for (unsigned char c : name)
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
    return out;
}

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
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
            if (c < 0x20) {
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

void PrintText(const TQvIconList& list) {
    for (int i = 0; i < list.Count(); ++i) {
        const TQvIcon& icon = list.Items(i);
        std::cout << i + 1 << '\t' << DisplayName(icon.Name()) << '\t' << icon.PageCount() << '\n';
        for (int k = 0; k < icon.PageCount(); ++k) {
            const TPageInfo info = icon.PageInfo(static_cast<std::uint16_t>(k));
            std::cout << "  " << info.Width << 'x' << info.HeightTruncated() << '\t' << info.BitCount << '\t'
                      << icon.PageSize(static_cast<std::uint16_t>(k)) << '\n';
        }
    }
}

void PrintJson(const std::string& file, bool ok, const std::string& error, const TQvIconList& list) {
    std::string line = "{\"file\": " + JsonString(DisplayName(file)) +
                       ", \"ok\": " + (ok ? "true" : "false") +
                       ", \"error\": " + JsonString(DisplayName(error)) + ", \"icons\": [";
    for (int i = 0; i < list.Count(); ++i) {
        const TQvIcon& icon = list.Items(i);
        line += (i ? ", " : "") + std::string("{\"name\": ") + JsonString(DisplayName(icon.Name())) +
                ", \"pages\": [";
        for (int k = 0; k < icon.PageCount(); ++k) {
            const auto index = static_cast<std::uint16_t>(k);
            const TPageInfo info = icon.PageInfo(index);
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

int RunInfo(const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> files;
    bool options = true;
    for (const auto& a : args) {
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
        const std::string error = ok ? std::string() : io.LastError;
        if (!ok) {
            std::cerr << file << ": " << error << '\n';
            status = kExitFailed;
        }
        if (json) {
            PrintJson(file, ok, ok ? "" : error, list);
        } else {
            if (files.size() > 1) std::cout << "==> " << file << " <==\n";
            PrintText(list);
        }
    }
    return status;
}

CliCommandRegistrar registrar({"info", "list the icons and pages of icon files and libraries", RunInfo});

} // namespace

} // namespace vellorin::cli
