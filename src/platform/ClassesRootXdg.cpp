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
#include <optional>
#include <span>

#include "platform/ClassesRoot.h"
#include "platform/ClassesRootXdgFiles.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace vellorin {

namespace {

using namespace xdg;

constexpr const char* kEntry = "Desktop Entry";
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

    std::string Mime() const { return "application/x-vellorin-" + ext; }
    std::string DesktopId() const {
        return ext == "icl" ? "vellorin.desktop" : "vellorin-" + ext + ".desktop";
    }
};

// What one key path resolves to.
struct TNode {
    std::string value;
    std::vector<std::string> subKeys;
};

class TXdgClassesRoot final : public TClassesRoot {
  public:
    bool OpenKey(const std::string& key) override { return Resolve(key).has_value(); }

    bool CreateKey(const std::string& key, std::string& error) override {
        if (OpenKey(key) || Writable(SplitKeyPath(key))) return true;
        error = kCreateFailed;
        return false;
    }

    bool ReadValue(const std::string& key, const std::string& name, std::string& value) override {
        if (!name.empty()) return false; // the desktop's files hold default values only
        auto node = Resolve(key);
        if (!node) return false;
        value = node->value;
        return true;
    }

    bool WriteValue(const std::string& key, const std::string& name, const std::string& value,
                    std::string& error) override {
        auto parts = SplitKeyPath(key);
        if (!name.empty() || !Writable(parts)) {
            error = kCreateFailed;
            return false;
        }
        LoadOwnTypes();
        if (parts.size() == 1 && parts[0].front() == '.') {
            std::string ext = LowerAscii(parts[0].substr(1));
            TOwnType* own = FindOwnByExt(ext);
            if (!own) {
                own_.push_back(TOwnType{});
                own = &own_.back();
                own->ext = ext;
            }
            own->typeName = value;
            return Store(*own, error);
        }
        TOwnType& own = *FindOwnByType(parts[0]);
        std::string p = parts.size() > 1 ? LowerAscii(parts[1]) : "";
        if (parts.size() == 1)
            own.description = value;
        else if (parts.size() == 2 && p == "defaulticon")
            own.defaultIcon = value;
        else if (parts.size() == 2)
            own.defaultVerb = value;
        else if (parts.size() == 3)
            own.openCaption = value;
        else
            own.openCommand = value;
        return Store(own, error);
    }

    std::vector<std::string> SubKeys(const std::string& key) override {
        auto node = Resolve(key);
        return node ? node->subKeys : std::vector<std::string>{};
    }

    bool DeleteKey(const std::string& key) override {
        // Only a registration of our own can go, as a whole, through its extension key.
        auto parts = SplitKeyPath(key);
        if (parts.size() != 1 || parts[0].front() != '.') return false;
        LoadOwnTypes();
        TOwnType* own = FindOwnByExt(LowerAscii(parts[0].substr(1)));
        if (!own) return false;
        TXdgDirs dirs = ReadXdgDirs();
        std::error_code ec;
        std::filesystem::remove(dirs.dataHome + "/applications/" + own->DesktopId(), ec);
        std::filesystem::remove(dirs.dataHome + "/mime/packages/vellorin-" + own->ext + ".xml", ec);
        std::string error;
        RunUpdateMimeDatabase(dirs.dataHome + "/mime", error);
        TIniFile list(dirs.configHome + "/mimeapps.list");
        if (list.Load() && list.ReadString("Default Applications", own->Mime()) == own->DesktopId() + ";") {
            list.DeleteKey("Default Applications", own->Mime());
            list.Save();
        }
        own_.erase(own_.begin() + (own - own_.data()));
        return true;
    }

  private:
    // Our registrations, read from their desktop entries each time, since another copy of the
    // program may have written them.
    void LoadOwnTypes() {
        own_.clear();
        TXdgDirs dirs = ReadXdgDirs();
        std::error_code ec;
        std::filesystem::directory_iterator it(dirs.dataHome + "/applications", ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string file = it->path().filename().string();
            if (!file.starts_with("vellorin") || !file.ends_with(".desktop")) continue;
            TIniFile entry(it->path().string());
            if (!entry.Load()) continue;
            TOwnType t;
            t.ext = LowerAscii(entry.ReadString(kEntry, "X-Vellorin-Extension"));
            if (!IsSafeExtension(t.ext) || t.DesktopId() != file) continue;
            auto get = [&](const char* k) { return UnescapeDesktopString(entry.ReadString(kEntry, k)); };
            t.typeName = get("X-Vellorin-TypeName");
            t.description = get("Comment");
            t.defaultIcon = get("X-Vellorin-DefaultIcon");
            t.defaultVerb = get("X-Vellorin-DefaultVerb");
            t.openCaption = get("X-Vellorin-OpenCaption");
            std::string exec = get("Exec");
            t.openCommand = exec.empty() ? "" : ExecToCommand(exec);
            own_.push_back(std::move(t));
        }
    }

    TOwnType* FindOwnByExt(const std::string& ext) {
        for (auto& t : own_)
            if (t.ext == ext) return &t;
        return nullptr;
    }

    TOwnType* FindOwnByType(const std::string& typeName) {
        for (auto& t : own_)
            if (!t.typeName.empty() && SameTextAscii(t.typeName, typeName)) return &t;
        return nullptr;
    }

    // The keys of the registry layout a registration of ours can hold.
    bool Writable(const std::vector<std::string>& parts) {
        if (parts.empty()) return false;
        if (parts.size() == 1 && parts[0].front() == '.') return IsSafeExtension(parts[0].substr(1));
        LoadOwnTypes();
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
        TXdgDirs dirs = ReadXdgDirs();
        std::string apps = dirs.dataHome + "/applications";
        std::string packages = dirs.dataHome + "/mime/packages";
        if (!MakeFolders(apps) || !MakeFolders(packages) || !MakeFolders(dirs.configHome)) {
            error = kCreateFailed;
            return false;
        }

        TIniFile entry(apps + "/" + t.DesktopId());
        if (!entry.Load(&error)) return false;
        std::string before = entry.Text();
        auto put = [&](const char* k, const std::string& v) { entry.WriteString(kEntry, k, v); };
        put("Type", "Application");
        put("Name", "Vellorin");
        put("Comment", EscapeDesktopString(t.description));
        if (t.openCommand.empty())
            entry.DeleteKey(kEntry, "Exec");
        else
            put("Exec", EscapeDesktopString(CommandToExec(t.openCommand)));
        put("MimeType", t.Mime() + ";");
        put("Terminal", "false");
        put("X-Vellorin-Extension", t.ext);
        put("X-Vellorin-TypeName", EscapeDesktopString(t.typeName));
        put("X-Vellorin-DefaultIcon", EscapeDesktopString(t.defaultIcon));
        put("X-Vellorin-DefaultVerb", EscapeDesktopString(t.defaultVerb));
        put("X-Vellorin-OpenCaption", EscapeDesktopString(t.openCaption));
        if (entry.Text() != before && !entry.Save(&error)) return false;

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
            TIniFile list(dirs.configHome + "/mimeapps.list");
            if (!list.Load(&error)) return false;
            std::string listBefore = list.Text();
            list.WriteString("Default Applications", t.Mime(), t.DesktopId() + ";");
            if (list.Text() != listBefore && !list.Save(&error)) return false;
        }
        return true;
    }

    std::optional<TNode> Resolve(const std::string& key) {
        auto parts = SplitKeyPath(key);
        if (parts.empty()) return std::nullopt;
        LoadOwnTypes();
        TXdgDirs dirs = ReadXdgDirs();
        if (parts[0].front() == '.') {
            if (parts.size() != 1) return std::nullopt;
            std::string ext = LowerAscii(parts[0].substr(1));
            if (TOwnType* own = FindOwnByExt(ext)) return TNode{own->typeName, {}};
            auto mime = MimeTypeForExtension(dirs, ext);
            if (!mime) return std::nullopt;
            for (const auto& t : own_)
                if (SameTextAscii(t.Mime(), *mime)) return TNode{t.typeName, {}};
            return TNode{*mime, {}};
        }
        if (TOwnType* own = FindOwnByType(parts[0])) return ResolveOwn(*own, parts);
        return ResolveMime(dirs, parts);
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

    std::optional<TNode> ResolveMime(const TXdgDirs& dirs, const std::vector<std::string>& parts) {
        const std::string& mime = parts[0];
        if (!IsMimeTypeName(mime)) return std::nullopt;
        auto apps = ScanDesktopApps(dirs);
        auto handlers = HandlersFor(dirs, apps, MimeTypeAndAliases(dirs, mime));
        if (!MimeTypeKnown(dirs, mime) && !handlers.defaultApp) return std::nullopt;
        if (parts.size() == 1) {
            std::string comment = MimeComment(dirs, mime);
            return TNode{comment.empty() ? mime : comment, {"DefaultIcon", "Shell"}};
        }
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
            if (handlers.defaultApp) shell.subKeys.push_back("Open");
            for (const auto& id : handlers.others)
                shell.subKeys.push_back(verbOf(id));
            return shell;
        }
        const TDesktopApp* app = nullptr;
        if (SameTextAscii(parts[2], "Open") && handlers.defaultApp) app = &apps.at(*handlers.defaultApp);
        for (const auto& id : handlers.others)
            if (!app && verbOf(id) == parts[2]) app = &apps.at(id);
        if (!app) return std::nullopt;
        if (parts.size() == 3) return TNode{app->name, {"Command"}};
        if (parts.size() == 4 && SameTextAscii(parts[3], "Command"))
            return TNode{ExecToCommand(app->exec), {}};
        return std::nullopt;
    }

    std::vector<TOwnType> own_;
};

} // namespace

std::unique_ptr<TClassesRoot> MakeXdgClassesRoot() {
    return std::make_unique<TXdgClassesRoot>();
}

} // namespace vellorin
