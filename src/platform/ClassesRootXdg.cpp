// The XDG classes root: the registry's key layout of file types mapped onto the desktop's files.
//   ".ext"                          -> the MIME type whose glob is *.ext (its type key's name)
//   type                            -> the type's comment
//   type\DefaultIcon                -> the type's icon
//   type\Shell                      -> "Open" when a default application exists
//   type\Shell\Open[\Command]       -> the default application: Name, Exec as a command line
//   type\Shell\<app>[\Command]      -> each other application for the type, by desktop ID
// A type this program registers (".icl") is written as a shared-mime-info package with the glob,
// a desktop entry whose Exec is the open command, and the default in mimeapps.list; the values
// the desktop has no place for (type name, icon, default verb) ride along in X-Vellorin keys.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <span>

#include "platform/ClassesRoot.h"
#include "platform/ClassesRootXdgFiles.h"
#include "platform/DesktopFile.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace vellorin {

namespace {

using namespace xdg;

const std::string kEntry = "Desktop Entry";
const std::string kDefaults = "Default Applications";
constexpr const char* kCreateFailed = "Create key failed";

// An extension becomes part of file names and of a glob: letters, digits and a few marks only.
bool IsSafeExtension(const std::string& ext) {
    return !ext.empty() && ext.size() <= 32 && std::all_of(ext.begin(), ext.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '+';
    });
}

std::string XmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A file type this program registered, as its desktop entry keeps it.
struct TOwnType {
    std::string ext; // lower case, no dot
    std::string typeName, description, defaultIcon, defaultVerb, openCaption, openCommand;

    // Where the entry was found: earlier versions wrote the .icl registration as vellorin.desktop,
    // which hid the installed program's menu entry; the next write moves it to its own name.
    std::string foundAs;

    std::string Mime() const { return "application/x-vellorin-" + ext; }
    std::string DesktopId() const { return "vellorin-" + ext + ".desktop"; }
    bool FoundUnderOldName() const { return !foundAs.empty() && foundAs != DesktopId(); }
};

constexpr const char* kOldIclDesktopId = "vellorin.desktop";

// What one key path resolves to.
struct TNode {
    std::string value;
    std::vector<std::string> subKeys;
};

// What the desktop's files say about one MIME type.
struct TMimeInfo {
    bool known = false;
    std::string comment;
    TMimeHandlers handlers;
};

// The desktop's files as one operation reads them: each folder and file at most once.
struct TSnapshot {
    TXdgDirs dirs = ReadXdgDirs();
    std::optional<std::vector<TOwnType>> own;
    std::optional<std::map<std::string, TDesktopApp>> apps;
    std::map<std::string, std::optional<std::string>> mimeOfExtension;
    std::map<std::string, TMimeInfo> mimes;
};

class TXdgClassesRoot final : public TClassesRoot {
  public:
    bool OpenKey(const std::string& key) override {
        TClassesRootOperation operation(*this);
        return Resolve(key).has_value();
    }

    bool CreateKey(const std::string& key, std::string& error) override {
        TClassesRootOperation operation(*this);
        if (Resolve(key) || Writable(SplitKeyPath(key))) return true;
        error = kCreateFailed;
        return false;
    }

    bool ReadValue(const std::string& key, const std::string& name, std::string& value) override {
        if (!name.empty()) return false; // the desktop's files hold default values only
        TClassesRootOperation operation(*this);
        auto node = Resolve(key);
        if (!node) return false;
        value = node->value;
        return true;
    }

    bool WriteValue(const std::string& key, const std::string& name, const std::string& value,
                    std::string& error) override {
        TClassesRootOperation operation(*this);
        auto parts = SplitKeyPath(key);
        if (!name.empty() || !Writable(parts)) {
            error = kCreateFailed;
            return false;
        }
        TOwnType* own = nullptr;
        if (parts.size() == 1 && parts[0].front() == '.') {
            std::string ext = LowerAscii(parts[0].substr(1));
            own = FindOwnByExt(ext);
            if (!own) {
                Own().push_back(TOwnType{});
                own = &Own().back();
                own->ext = ext;
            }
        } else {
            own = FindOwnByType(parts[0]);
        }
        // Writable() found the registration in this operation's reading of the files.
        if (!own) {
            error = kCreateFailed;
            return false;
        }
        TOwnType changed = *own;
        std::string p = parts.size() > 1 ? LowerAscii(parts[1]) : "";
        if (parts[0].front() == '.')
            changed.typeName = value;
        else if (parts.size() == 1)
            changed.description = value;
        else if (parts.size() == 2 && p == "defaulticon")
            changed.defaultIcon = value;
        else if (parts.size() == 2)
            changed.defaultVerb = value;
        else if (parts.size() == 3)
            changed.openCaption = value;
        else
            changed.openCommand = value;
        const bool stored = Store(changed, error);
        if (stored) {
            *own = changed;
            own->foundAs = own->DesktopId();
        }
        FilesChanged(!stored);
        return stored;
    }

    std::vector<std::string> SubKeys(const std::string& key) override {
        TClassesRootOperation operation(*this);
        auto node = Resolve(key);
        return node ? node->subKeys : std::vector<std::string>{};
    }

    bool DeleteKey(const std::string& key) override {
        // Only a registration of our own can go, as a whole, through its extension key.
        auto parts = SplitKeyPath(key);
        if (parts.size() != 1 || parts[0].front() != '.') return false;
        TClassesRootOperation operation(*this);
        TOwnType* own = FindOwnByExt(LowerAscii(parts[0].substr(1)));
        if (!own) return false;
        const TXdgDirs& dirs = Dirs();
        std::error_code ec;
        std::filesystem::remove(dirs.dataHome + "/applications/" + own->DesktopId(), ec);
        if (own->FoundUnderOldName())
            std::filesystem::remove(dirs.dataHome + "/applications/" + own->foundAs, ec);
        std::filesystem::remove(dirs.dataHome + "/mime/packages/vellorin-" + own->ext + ".xml", ec);
        std::string error;
        RunUpdateMimeDatabase(dirs.dataHome + "/mime", error);
        const std::string listFile = dirs.configHome + "/mimeapps.list";
        TDesktopFile list;
        const std::string listed = list.Load(listFile) ? list.String(kDefaults, own->Mime()) : "";
        if (listed == own->DesktopId() + ";" || (own->FoundUnderOldName() && listed == own->foundAs + ";")) {
            list.Remove(kDefaults, own->Mime());
            list.Save(listFile);
        }
        Own().erase(Own().begin() + (own - Own().data()));
        FilesChanged(false);
        return true;
    }

    void BeginOperation() override {
        if (depth_++ == 0) snapshot_.emplace();
    }

    void EndOperation() override {
        if (--depth_ == 0) snapshot_.reset();
    }

  private:
    // Every public call is an operation of its own at least, so a snapshot exists while it runs.
    TSnapshot& Snapshot() { return *snapshot_; }
    const TXdgDirs& Dirs() { return Snapshot().dirs; }

    // Our registrations, read from their desktop entries once per operation, since another copy
    // of the program may have written them meanwhile.
    std::vector<TOwnType>& Own() {
        auto& own = Snapshot().own;
        if (own) return *own;
        own.emplace();
        std::error_code ec;
        std::filesystem::directory_iterator it(Dirs().dataHome + "/applications", ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string file = it->path().filename().string();
            if (!file.starts_with("vellorin") || !file.ends_with(".desktop")) continue;
            TDesktopFile entry;
            if (!entry.Load(it->path().string())) continue;
            TOwnType t;
            t.ext = LowerAscii(entry.String(kEntry, "X-Vellorin-Extension"));
            if (!IsSafeExtension(t.ext)) continue;
            if (file != t.DesktopId() && !(t.ext == "icl" && file == kOldIclDesktopId)) continue;
            t.foundAs = file;
            t.typeName = entry.String(kEntry, "X-Vellorin-TypeName");
            t.description = entry.String(kEntry, "Comment");
            t.defaultIcon = entry.String(kEntry, "X-Vellorin-DefaultIcon");
            t.defaultVerb = entry.String(kEntry, "X-Vellorin-DefaultVerb");
            t.openCaption = entry.String(kEntry, "X-Vellorin-OpenCaption");
            std::string exec = entry.String(kEntry, "Exec");
            t.openCommand = exec.empty() ? "" : ExecToCommand(exec);
            own->push_back(std::move(t));
        }
        // An entry under its own name wins over one under the old name.
        std::erase_if(*own, [&](const TOwnType& t) {
            return t.FoundUnderOldName() && std::any_of(own->begin(), own->end(), [&](const TOwnType& u) {
                       return u.ext == t.ext && !u.FoundUnderOldName();
                   });
        });
        return *own;
    }

    const std::map<std::string, TDesktopApp>& Apps() {
        auto& apps = Snapshot().apps;
        if (!apps) apps = ScanDesktopApps(Dirs());
        return *apps;
    }

    const std::optional<std::string>& MimeOfExtension(const std::string& ext) {
        auto [it, fresh] = Snapshot().mimeOfExtension.try_emplace(ext);
        if (fresh) it->second = MimeTypeForExtension(Dirs(), ext);
        return it->second;
    }

    const TMimeInfo& MimeInfo(const std::string& mime) {
        auto [it, fresh] = Snapshot().mimes.try_emplace(mime);
        if (fresh) {
            it->second.handlers = HandlersFor(Dirs(), Apps(), MimeTypeAndAliases(Dirs(), mime));
            it->second.known = MimeTypeKnown(Dirs(), mime);
            it->second.comment = MimeComment(Dirs(), mime);
        }
        return it->second;
    }

    // After a write the desktop's view of applications and types is read again when next asked;
    // our registrations too when the write failed halfway.
    void FilesChanged(bool forgetOwn) {
        TSnapshot& s = Snapshot();
        s.apps.reset();
        s.mimeOfExtension.clear();
        s.mimes.clear();
        if (forgetOwn) s.own.reset();
    }

    TOwnType* FindOwnByExt(const std::string& ext) {
        for (auto& t : Own())
            if (t.ext == ext) return &t;
        return nullptr;
    }

    TOwnType* FindOwnByType(const std::string& typeName) {
        for (auto& t : Own())
            if (!t.typeName.empty() && SameTextAscii(t.typeName, typeName)) return &t;
        return nullptr;
    }

    // The keys of the registry layout a registration of ours can hold.
    bool Writable(const std::vector<std::string>& parts) {
        if (parts.empty()) return false;
        if (parts.size() == 1 && parts[0].front() == '.') return IsSafeExtension(parts[0].substr(1));
        if (!FindOwnByType(parts[0])) return false;
        if (parts.size() == 1) return true;
        if (parts.size() == 2)
            return SameTextAscii(parts[1], "DefaultIcon") || SameTextAscii(parts[1], "Shell");
        if (!SameTextAscii(parts[1], "Shell") || !SameTextAscii(parts[2], "Open")) return false;
        return parts.size() == 3 || (parts.size() == 4 && SameTextAscii(parts[3], "Command"));
    }

    // Writes the registration's desktop entry, MIME package and default; each file only when
    // its text changes, so writing the same registration again runs nothing.
    bool Store(const TOwnType& t, std::string& error) {
        const TXdgDirs& dirs = Dirs();
        std::string apps = dirs.dataHome + "/applications";
        std::string packages = dirs.dataHome + "/mime/packages";
        if (!MakeFolders(apps) || !MakeFolders(packages) || !MakeFolders(dirs.configHome)) {
            error = kCreateFailed;
            return false;
        }

        const std::string entryFile = apps + "/" + t.DesktopId();
        TDesktopFile entry;
        if (!entry.Load(entryFile, &error)) return false;
        std::string before = entry.Text();
        auto put = [&](const char* k, const std::string& v) { entry.SetString(kEntry, k, v); };
        put("Type", "Application");
        put("Name", "Vellorin");
        put("Comment", t.description);
        if (t.openCommand.empty())
            entry.Remove(kEntry, "Exec");
        else
            put("Exec", CommandToExec(t.openCommand));
        put("MimeType", t.Mime() + ";");
        put("Terminal", "false");
        // The entry exists for the file type only: the menu shows the installed program's entry.
        put("NoDisplay", "true");
        put("Icon", "vellorin");
        put("X-Vellorin-Extension", t.ext);
        put("X-Vellorin-TypeName", t.typeName);
        put("X-Vellorin-DefaultIcon", t.defaultIcon);
        put("X-Vellorin-DefaultVerb", t.defaultVerb);
        put("X-Vellorin-OpenCaption", t.openCaption);
        if (entry.Text() != before && !entry.Save(entryFile, &error)) return false;

        std::string comment = t.description.empty() ? t.typeName : t.description;
        std::string package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                              "  <mime-type type=\"" +
                              t.Mime() +
                              "\">\n"
                              "    <comment>" +
                              XmlEscape(comment) +
                              "</comment>\n"
                              "    <glob pattern=\"*." +
                              t.ext +
                              "\"/>\n"
                              "  </mime-type>\n"
                              "</mime-info>\n";
        std::string packageFile = packages + "/vellorin-" + t.ext + ".xml";
        std::vector<std::uint8_t> old;
        if (!ReadFileBytes(packageFile, old) || std::string(old.begin(), old.end()) != package) {
            if (!WriteFileAtomically(
                    packageFile,
                    std::span(reinterpret_cast<const std::uint8_t*>(package.data()), package.size()), &error))
                return false;
            if (!RunUpdateMimeDatabase(dirs.dataHome + "/mime", error)) return false;
        }

        if (!t.openCommand.empty()) {
            // A list the desktop cannot read is not rewritten: its other entries would be lost.
            const std::string listFile = dirs.configHome + "/mimeapps.list";
            TDesktopFile list;
            if (!list.Load(listFile, &error)) return false;
            std::string listBefore = list.Text();
            list.SetString(kDefaults, t.Mime(), t.DesktopId() + ";");
            if (list.Text() != listBefore && !list.Save(listFile, &error)) return false;
        }
        if (t.FoundUnderOldName()) {
            std::error_code ec;
            std::filesystem::remove(apps + "/" + t.foundAs, ec);
        }
        return true;
    }

    std::optional<TNode> Resolve(const std::string& key) {
        auto parts = SplitKeyPath(key);
        if (parts.empty()) return std::nullopt;
        if (parts[0].front() == '.') {
            if (parts.size() != 1) return std::nullopt;
            std::string ext = LowerAscii(parts[0].substr(1));
            if (TOwnType* own = FindOwnByExt(ext)) return TNode{own->typeName, {}};
            const auto& mime = MimeOfExtension(ext);
            if (!mime) return std::nullopt;
            for (const auto& t : Own())
                if (SameTextAscii(t.Mime(), *mime)) return TNode{t.typeName, {}};
            return TNode{*mime, {}};
        }
        if (TOwnType* own = FindOwnByType(parts[0])) return ResolveOwn(*own, parts);
        return ResolveMime(parts);
    }

    std::optional<TNode> ResolveOwn(const TOwnType& t, const std::vector<std::string>& parts) {
        if (parts.size() == 1) return TNode{t.description, {"DefaultIcon", "Shell"}};
        if (parts.size() == 2 && SameTextAscii(parts[1], "DefaultIcon")) return TNode{t.defaultIcon, {}};
        if (!SameTextAscii(parts[1], "Shell")) return std::nullopt;
        bool hasOpen = !t.openCommand.empty() || !t.openCaption.empty();
        if (parts.size() == 2)
            return TNode{t.defaultVerb,
                         hasOpen ? std::vector<std::string>{"Open"} : std::vector<std::string>{}};
        if (!hasOpen || !SameTextAscii(parts[2], "Open")) return std::nullopt;
        if (parts.size() == 3) return TNode{t.openCaption, {"Command"}};
        if (parts.size() == 4 && SameTextAscii(parts[3], "Command")) return TNode{t.openCommand, {}};
        return std::nullopt;
    }

    std::optional<TNode> ResolveMime(const std::vector<std::string>& parts) {
        const std::string& mime = parts[0];
        if (!IsMimeTypeName(mime)) return std::nullopt;
        const TMimeInfo& info = MimeInfo(mime);
        const TMimeHandlers& handlers = info.handlers;
        if (!info.known && !handlers.defaultApp) return std::nullopt;
        if (parts.size() == 1)
            return TNode{info.comment.empty() ? mime : info.comment, {"DefaultIcon", "Shell"}};
        if (parts.size() == 2 && SameTextAscii(parts[1], "DefaultIcon")) {
            std::string icon = LowerAscii(mime);
            std::replace(icon.begin(), icon.end(), '/', '-');
            return TNode{icon, {}};
        }
        if (!SameTextAscii(parts[1], "Shell")) return std::nullopt;
        // Verb keys are the desktop IDs without ".desktop"; the default application is Open.
        auto verbOf = [](const std::string& id) { return id.substr(0, id.size() - 8); };
        if (parts.size() == 2) {
            TNode shell{handlers.defaultApp ? "Open" : "", {}};
            if (handlers.defaultApp) shell.subKeys.emplace_back("Open");
            for (const auto& id : handlers.others)
                shell.subKeys.push_back(verbOf(id));
            return shell;
        }
        // The handlers were found among these applications in this same operation.
        const auto& apps = Apps();
        auto find = [&](const std::string& id) {
            auto it = apps.find(id);
            return it == apps.end() ? nullptr : &it->second;
        };
        const TDesktopApp* app = nullptr;
        if (SameTextAscii(parts[2], "Open") && handlers.defaultApp) app = find(*handlers.defaultApp);
        for (const auto& id : handlers.others)
            if (!app && verbOf(id) == parts[2]) app = find(id);
        if (!app) return std::nullopt;
        if (parts.size() == 3) return TNode{app->name, {"Command"}};
        if (parts.size() == 4 && SameTextAscii(parts[3], "Command"))
            return TNode{ExecToCommand(app->exec), {}};
        return std::nullopt;
    }

    int depth_ = 0;
    std::optional<TSnapshot> snapshot_;
};

} // namespace

std::unique_ptr<TClassesRoot> MakeXdgClassesRoot() {
    return std::make_unique<TXdgClassesRoot>();
}

} // namespace vellorin
