// Reading and converting the desktop's file-type files for the XDG classes root.
#include "platform/ClassesRootXdgFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ClassesRoot.h"
#include "platform/DesktopFile.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

// The environment block is passed to posix_spawnp below, so the child sees this process's PATH and
// XDG variables.
extern char** environ;

namespace vellorin::xdg {

namespace {

// Desktop and database files are small; anything bigger is not one of them.
constexpr std::uintmax_t kMaxFileSize = 4u << 20;

// An unset variable and an empty one both come back as "".
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Empty fields are dropped: "a::b:" split on ':' gives {"a", "b"}.
std::vector<std::string> SplitList(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    for (char c : s) {
        if (c == sep) {
            if (!part.empty()) out.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) out.push_back(part);
    return out;
}

// A string of only blanks, tabs and CRs becomes empty; other whitespace is kept.
std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The size is checked before reading, so an oversized file is never loaded, and a missing file
// already fails at file_size.
bool ReadText(const std::string& path, std::string& text) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileSize) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// Handles both LF and CRLF files. Blank lines vanish because SplitList drops empty parts.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = SplitList(text, '\n');
    for (auto& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return lines;
}

// A program named without a folder, looked up in PATH as the launcher would.
std::string ResolveProgram(const std::string& program) {
    // A name containing a slash, or an empty name, is returned as given. Otherwise the first PATH
    // folder holding an executable file of that name wins, and an unresolved name is returned
    // unchanged.
    if (program.empty() || program.find('/') != std::string::npos) return program;
    for (const auto& dir : SplitList(Env("PATH"), ':')) {
        std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return program;
}

// The arguments of an Exec value (string escapes already undone), quotes removed.
std::vector<std::string> SplitExec(const std::string& exec) {
    // Inside quotes a backslash takes the next character literally. An opening quote starts an
    // argument even if nothing follows, so "" yields one empty argument.
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                arg += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                arg += c;
            }
        } else if (c == '"') {
            quoted = true;
            inArg = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg) args.push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(arg);
    return args;
}

// A non-empty argument without blanks or quotes is returned bare. Anything else is wrapped in
// quotes with inner quotes backslashed: a b"c becomes "a b\"c".
std::string QuoteCommandArg(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// An Exec argument: quoted when it holds a reserved character, and '%' doubled.
std::string QuoteExecArg(const std::string& arg) {
    // Percent signs are doubled first, so a literal % is not read as a field code: 50% becomes
    // 50%%, and "50% off" is then quoted as "50%% off" because of the blank.
    std::string body;
    for (char c : arg) {
        if (c == '%') body += '%';
        body += c;
    }
    if (!body.empty() && body.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return body;
    std::string out = "\"";
    for (char c : body) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

// Relative or empty XDG_DATA_HOME and XDG_CONFIG_HOME fall back to the folders under HOME. The
// user's own folder goes first in each search list, so it shadows the system folders. Desktop
// names are lower-cased to build per-desktop mimeapps.list names.
TXdgDirs ReadXdgDirs() {
    TXdgDirs d;
    std::string home = Env("HOME");
    d.dataHome = Env("XDG_DATA_HOME");
    if (d.dataHome.empty() || d.dataHome.front() != '/') d.dataHome = home + "/.local/share";
    d.configHome = Env("XDG_CONFIG_HOME");
    if (d.configHome.empty() || d.configHome.front() != '/') d.configHome = home + "/.config";
    std::string dataDirs = Env("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share/:/usr/share/";
    std::string configDirs = Env("XDG_CONFIG_DIRS");
    if (configDirs.empty()) configDirs = "/etc/xdg";
    d.dataDirs.push_back(d.dataHome);
    for (auto& dir : SplitList(dataDirs, ':'))
        if (dir.front() == '/') d.dataDirs.push_back(dir);
    d.configDirs.push_back(d.configHome);
    for (auto& dir : SplitList(configDirs, ':'))
        if (dir.front() == '/') d.configDirs.push_back(dir);
    for (auto& name : SplitList(Env("XDG_CURRENT_DESKTOP"), ':'))
        d.desktops.push_back(LowerAscii(name));
    return d;
}

// A type name must have exactly one slash with text on both sides, no "..", and only letters,
// digits and /.+-_. It is later built into file paths such as <dir>/mime/<type>.xml, so
// "image/png" passes while "../x" or "a/b/c" fail.
bool IsMimeTypeName(const std::string& mime) {
    auto slash = mime.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == mime.size()) return false;
    if (mime.find('/', slash + 1) != std::string::npos || mime.find("..") != std::string::npos) return false;
    return std::all_of(mime.begin(), mime.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/.+-_").find(c) != std::string_view::npos;
    });
}

// Each data folder is tried in order, and the first one with a valid match wins. globs2 lines are
// weight:type:glob[:flags], and the highest weight wins within a file. Without the cs flag the
// glob is compared lower-cased, so ext "PNG" matches "50:image/png:*.png".
std::optional<std::string> MimeTypeForExtension(const TXdgDirs& dirs, const std::string& ext) {
    std::string want = "*." + LowerAscii(ext);
    for (const auto& dir : dirs.dataDirs) {
        std::string text;
        int bestWeight = -1;
        std::string best;
        if (ReadText(dir + "/mime/globs2", text)) {
            for (const auto& line : Lines(text)) {
                if (line.empty() || line[0] == '#') continue;
                auto f = SplitList(line, ':');
                if (f.size() < 3) continue;
                bool caseSensitive = f.size() > 3 && f[3].find("cs") != std::string::npos;
                bool match = caseSensitive ? f[2] == "*." + ext : LowerAscii(f[2]) == want;
                int weight = std::atoi(f[0].c_str());
                // The comparison is strict, so among equal weights the earlier line keeps its
                // place.
                if (match && weight > bestWeight) {
                    bestWeight = weight;
                    best = f[1];
                }
            }
        } else if (ReadText(dir + "/mime/globs", text)) {
            for (const auto& line : Lines(text)) {
                if (line.empty() || line[0] == '#') continue;
                auto colon = line.find(':');
                if (colon != std::string::npos && LowerAscii(line.substr(colon + 1)) == want) {
                    best = line.substr(0, colon);
                    break;
                }
            }
        }
        // A folder whose match is not a valid type name does not stop the search; the next folder
        // is tried.
        if (!best.empty() && IsMimeTypeName(best)) return best;
    }
    // Without an installed database, icons are still known under their registered type.
    if (LowerAscii(ext) == "ico") return std::string("image/vnd.microsoft.icon");
    return std::nullopt;
}

// The result starts with the asked type, then its canonical type, then every alias of the
// canonical type, with case-insensitive duplicates skipped. One built-in pair always applies:
// "image/x-icon" gives {"image/x-icon", "image/vnd.microsoft.icon"}.
std::vector<std::string> MimeTypeAndAliases(const TXdgDirs& dirs, const std::string& mime) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"image/x-icon", "image/vnd.microsoft.icon"}};
    for (const auto& dir : dirs.dataDirs) {
        std::string text;
        if (!ReadText(dir + "/mime/aliases", text)) continue;
        for (const auto& line : Lines(text)) {
            auto f = SplitList(line, ' ');
            // Only lines with exactly two space-separated fields count as alias pairs.
            if (f.size() == 2) pairs.emplace_back(f[0], f[1]);
        }
    }
    std::string canonical = mime;
    // Later pairs overwrite earlier ones, so the last alias line naming the type decides its
    // canonical type.
    for (const auto& [alias, target] : pairs)
        if (SameTextAscii(alias, mime)) canonical = target;
    std::vector<std::string> out = {mime};
    auto add = [&](const std::string& t) {
        for (const auto& o : out)
            if (SameTextAscii(o, t)) return;
        out.push_back(t);
    };
    add(canonical);
    for (const auto& [alias, target] : pairs)
        if (SameTextAscii(target, canonical)) add(alias);
    return out;
}

std::string MimeComment(const TXdgDirs& dirs, const std::string& mime) {
    if (!IsMimeTypeName(mime)) return {};
    for (const auto& dir : dirs.dataDirs) {
        std::string text;
        // Each data folder's mime/<lower-case type>.xml is tried in order, and the first
        // untranslated comment found is returned.
        if (!ReadText(dir + "/mime/" + LowerAscii(mime) + ".xml", text)) continue;
        // The untranslated comment is the <comment> element without an xml:lang attribute.
        std::size_t at = 0;
        while ((at = text.find("<comment", at)) != std::string::npos) {
            auto close = text.find('>', at);
            if (close == std::string::npos) break;
            std::string tag = text.substr(at, close - at);
            auto end = text.find("</comment>", close);
            if (end == std::string::npos) break;
            // A tag length of 8 means exactly "<comment>", and a blank at index 8 means attributes
            // follow; this rejects longer tag names such as "<commentary". Entities are decoded
            // with &amp; last, so "&amp;lt;" ends as "&lt;" rather than "<".
            if (tag.find("xml:lang") == std::string::npos && (tag.size() == 8 || tag[8] == ' ')) {
                std::string body = text.substr(close + 1, end - close - 1);
                static const std::pair<const char*, const char*> entities[] = {
                    {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
                for (const auto& [from, to] : entities)
                    for (std::size_t p; (p = body.find(from)) != std::string::npos;)
                        body.replace(p, std::string_view(from).size(), to);
                return body;
            }
            // The search resumes after this element, so translated comments are skipped one by
            // one.
            at = end;
        }
    }
    return {};
}

// A type counts as known when it has an alias, when some folder has its XML file, or when a glob
// line names it. In a globs2 line the type sits between colons; in a globs line it starts the
// line.
bool MimeTypeKnown(const TXdgDirs& dirs, const std::string& mime) {
    if (!IsMimeTypeName(mime)) return false;
    if (MimeTypeAndAliases(dirs, mime).size() > 1) return true;
    for (const auto& dir : dirs.dataDirs) {
        std::error_code ec;
        if (std::filesystem::exists(dir + "/mime/" + LowerAscii(mime) + ".xml", ec)) return true;
        std::string text;
        if (ReadText(dir + "/mime/globs2", text) || ReadText(dir + "/mime/globs", text))
            for (const auto& line : Lines(text))
                if (line.find(":" + mime + ":") != std::string::npos || line.starts_with(mime + ":"))
                    return true;
    }
    return false;
}

// An application's ID is its path below applications with slashes turned into dashes:
// kde/foo.desktop becomes kde-foo.desktop. Earlier folders win, and an ID is marked seen before
// any filtering, so a hidden or unreadable user entry also hides the system entry with the same
// ID.
std::map<std::string, TDesktopApp> ScanDesktopApps(const TXdgDirs& dirs) {
    std::map<std::string, TDesktopApp> apps;
    std::set<std::string> seen; // IDs of earlier directories, hidden ones included
    const std::string g = "Desktop Entry";
    for (const auto& dir : dirs.dataDirs) {
        std::string root = dir + "/applications";
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(root, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".desktop") continue;
            // Lexically, so that a symbolic link keeps the ID of its own name.
            std::string rel = it->path().lexically_relative(root).string();
            std::replace(rel.begin(), rel.end(), '/', '-');
            if (!seen.insert(rel).second) continue;
            // An entry the desktop cannot read is one it does not offer either.
            TDesktopFile entry;
            if (!entry.Load(it->path().string())) continue;
            if (entry.String(g, "Type") != "Application" || entry.String(g, "Hidden") == "true") continue;
            TDesktopApp app;
            app.id = rel;
            app.path = it->path().string();
            app.name = entry.String(g, "Name");
            app.exec = entry.String(g, "Exec");
            app.icon = entry.String(g, "Icon");
            app.mimeTypes = entry.List(g, "MimeType");
            // Entries without Exec are skipped, but their IDs stay in seen.
            if (app.exec.empty()) continue;
            apps.emplace(rel, std::move(app));
        }
    }
    return apps;
}

// Files are searched in priority order: in each folder the per-desktop list comes before the
// generic one, and the config folders come before the applications folders of the data folders.
// With desktops {"gnome"} the list starts with <configHome>/gnome-mimeapps.list, then
// <configHome>/mimeapps.list.
std::vector<std::string> MimeAppsListFiles(const TXdgDirs& dirs) {
    std::vector<std::string> files;
    auto addFolder = [&](const std::string& folder) {
        for (const auto& desktop : dirs.desktops)
            files.push_back(folder + "/" + desktop + "-mimeapps.list");
        files.push_back(folder + "/mimeapps.list");
    };
    for (const auto& dir : dirs.configDirs)
        addFolder(dir);
    for (const auto& dir : dirs.dataDirs)
        addFolder(dir + "/applications");
    return files;
}

// The lists are read in priority order. A Removed Associations entry hides additions read after
// it, along with applications that merely list the type; it does not hide additions read before
// it, nor defaults.
TMimeHandlers HandlersFor(const TXdgDirs& dirs, const std::map<std::string, TDesktopApp>& apps,
                          const std::vector<std::string>& mimeTypes) {
    std::vector<std::string> defaults, added;
    std::set<std::string> removed;
    for (const auto& file : MimeAppsListFiles(dirs)) {
        TDesktopFile list;
        if (!list.Load(file)) continue;
        for (const auto& type : mimeTypes) {
            for (auto& id : list.List("Default Applications", type))
                defaults.push_back(Trim(id));
            for (auto& id : list.List("Added Associations", type))
                if (!removed.count(Trim(id))) added.push_back(Trim(id));
            for (auto& id : list.List("Removed Associations", type))
                removed.insert(Trim(id));
        }
    }
    std::vector<std::string> listing; // applications whose entry names the type
    for (const auto& [id, app] : apps)
        for (const auto& t : app.mimeTypes)
            if (std::any_of(mimeTypes.begin(), mimeTypes.end(),
                            [&](const std::string& m) { return SameTextAscii(Trim(t), m); })) {
                if (!removed.count(id)) listing.push_back(id);
                break;
            }

    TMimeHandlers h;
    // The first default, in list order, that names an installed application wins.
    for (const auto& id : defaults)
        if (apps.count(id)) {
            h.defaultApp = id;
            break;
        }
    // Added associations come first, then the listing applications in ID order. If no default was
    // found, the first installed candidate becomes the default and the rest become others, each ID
    // at most once.
    std::vector<std::string> candidates = added;
    candidates.insert(candidates.end(), listing.begin(), listing.end());
    for (const auto& id : candidates) {
        if (!apps.count(id)) continue;
        if (!h.defaultApp) {
            h.defaultApp = id;
            continue;
        }
        if (id != *h.defaultApp && std::find(h.others.begin(), h.others.end(), id) == h.others.end())
            h.others.push_back(id);
    }
    return h;
}

// Splits a command line in the quoted-argument style: a quote toggles quoting, \" inside quotes
// gives a literal quote, and blanks outside quotes separate arguments. For example, "/opt/my
// app/run" "%1" -v gives {/opt/my app/run, %1, -v}.
std::vector<std::string> SplitCommandLine(const std::string& command) {
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (quoted && c == '\\' && i + 1 < command.size() && command[i + 1] == '"') {
            arg += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) args.push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(arg);
    return args;
}

// Turns an Exec value into a command line. %f, %F, %u and %U become the placeholder %1, %% becomes
// %, and any other field code is removed. An argument made only of removed codes disappears
// entirely, and a lone trailing % is kept. With gimp found in /usr/bin, "gimp %U" becomes
// "/usr/bin/gimp" "%1".
std::string ExecToCommand(const std::string& exec) {
    std::vector<std::string> out;
    for (const auto& raw : SplitExec(exec)) {
        // Field codes: the file ones become the placeholder, the others are dropped.
        std::string arg;
        bool dropped = false, placeholder = false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '%' || i + 1 == raw.size()) {
                arg += raw[i];
                continue;
            }
            char code = raw[++i];
            if (code == '%') {
                arg += '%';
            } else if (std::string_view("fFuU").find(code) != std::string_view::npos) {
                arg += "%1";
                placeholder = true;
            } else {
                dropped = true;
            }
        }
        if (dropped && arg.empty()) continue;
        if (out.empty()) {
            // The program is always quoted and resolved through PATH.
            out.push_back("\"" + ResolveProgram(arg) + "\"");
        } else {
            // A bare placeholder is always quoted, so a file path with blanks stays one argument.
            out.push_back(placeholder && arg == "%1" ? "\"%1\"" : QuoteCommandArg(arg));
        }
    }
    std::string command;
    for (const auto& a : out)
        command += (command.empty() ? "" : " ") + a;
    return command;
}

std::string CommandToExec(const std::string& command) {
    std::string exec;
    bool first = true;
    for (const auto& arg : SplitCommandLine(command)) {
        std::string piece;
        if (arg == "%1") {
            piece = "%f";
        } else if (first) {
            // The program always in quotes, so a path with blanks stays one argument.
            piece = "\"";
            for (char c : arg) {
                if (c == '"' || c == '`' || c == '$' || c == '\\') piece += '\\';
                if (c == '%') piece += '%';
                piece += c;
            }
            piece += "\"";
        } else {
            piece = QuoteExecArg(arg);
        }
        exec += (exec.empty() ? "" : " ") + piece;
        first = false;
    }
    return exec;
}

// Success is judged by the folder existing afterwards, so a folder that already exists counts as
// success even if create_directories reports an error.
bool MakeFolders(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

bool RunUpdateMimeDatabase(const std::string& mimeFolder, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's output goes to /dev/null, so it does not appear in this program's terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "update-mime-database";
    // argv needs mutable char pointers, so the program name comes from a non-const string.
    std::vector<char*> argv = {program.data(), const_cast<char*>(mimeFolder.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks the tool up in PATH.
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = "Cannot run update-mime-database";
        return false;
    }
    int status = 0;
    // The wait is retried when a signal interrupts it; any other wait error fails the call.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "update-mime-database failed";
            return false;
        }
    }
    // Only a normal exit with status 0 counts as success; a crash or any non-zero status fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "update-mime-database failed";
        return false;
    }
    return true;
}

} // namespace vellorin::xdg
