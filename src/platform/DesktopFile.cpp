// Desktop entries and mimeapps.list files over GLib's key-file parser.
#include "platform/DesktopFile.h"

#include <cerrno>
#include <cstdint>
#include <span>
#include <utility>

#include <glib.h>
#include <sys/stat.h>

#include "platform/Files.h"

namespace vellorin::xdg {

namespace {

// Desktop entries and mimeapps.list files are small; anything bigger is not one of them.
constexpr std::uint64_t kMaxFileSize = 4u << 20;

// Comments and translations stay in the document, so that saving an edited file keeps them.
constexpr auto kLoadFlags = GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);

// Frees a GError that GLib handed back, so an error object is released on every path out of the
// function that received it.
struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
// Frees strings that GLib returns as newly allocated, such as the values from g_key_file_get_value
// and the text from g_key_file_to_data.
struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

// `error` is optional: callers that pass null get only the false result, and the reason is
// dropped.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

} // namespace

// file_ always points at a live key file. The move constructor leaves a fresh empty one behind,
// and move assignment swaps, so the destructor never meets a null pointer.
TDesktopFile::TDesktopFile() : file_(g_key_file_new()) {}

TDesktopFile::~TDesktopFile() {
    g_key_file_free(file_);
}

// A moved-from document is an empty one.
TDesktopFile::TDesktopFile(TDesktopFile&& other) noexcept
    : file_(std::exchange(other.file_, g_key_file_new())) {}

// Swapping hands this object's old document to `other`, which frees it when it is destroyed.
TDesktopFile& TDesktopFile::operator=(TDesktopFile&& other) noexcept {
    std::swap(file_, other.file_);
    return *this;
}

// The document is emptied first, so every false return below leaves it empty. When stat fails for
// a reason other than ENOENT, `st` stays zeroed, S_ISREG is false, and ReadFileBytes reports the
// failure instead. The size is checked before reading so that an oversized file is never loaded
// into memory.
bool TDesktopFile::Load(const std::string& path, std::string* error) {
    LoadFromText({});
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        SetError(error, path + ": the file is too large");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ReadFileBytes(path, bytes, &why)) {
        SetError(error, why);
        return false;
    }
    if (bytes.size() > kMaxFileSize) { // grown since it was measured
        SetError(error, path + ": the file is too large");
        return false;
    }
    // The bytes go to GLib unchanged; its reason is prefixed with the path to give "PATH: reason".
    if (!LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why)) {
        SetError(error, path + ": " + why);
        return false;
    }
    return true;
}

// Parses into a fresh key file and only then replaces file_. On success the new document takes
// over. On failure an empty one takes over, so no half-parsed state remains.
bool TDesktopFile::LoadFromText(std::string_view text, std::string* error) {
    GKeyFile* fresh = g_key_file_new();
    GError* raw = nullptr;
    // GLib reads an empty text as an empty document; data() of an empty view may be null.
    const bool ok =
        g_key_file_load_from_data(fresh, text.empty() ? "" : text.data(), text.size(), kLoadFlags, &raw);
    // Owns GLib's error until the function returns, so failure->message stays valid while SetError
    // copies it.
    GErrorPtr failure(raw);
    if (!ok) {
        g_key_file_free(fresh);
        fresh = g_key_file_new();
        SetError(error, failure ? failure->message : "the file cannot be read");
    }
    g_key_file_free(file_);
    file_ = fresh;
    return ok;
}

// g_key_file_get_value gives the value exactly as written, with no unescaping and no UTF-8 check,
// or null when the group or key is missing. `found` tells that case apart from a present but empty
// value.
std::string TDesktopFile::Raw(const std::string& group, const std::string& key, bool& found) const {
    GCharPtr value(g_key_file_get_value(file_, group.c_str(), key.c_str(), nullptr));
    found = value != nullptr;
    return found ? std::string(value.get()) : std::string();
}

bool TDesktopFile::HasKey(const std::string& group, const std::string& key) const {
    bool found = false;
    Raw(group, key, found);
    return found;
}

std::string TDesktopFile::String(const std::string& group, const std::string& key) const {
    bool found = false;
    return UnescapeDesktopString(Raw(group, key, found));
}

// Splits the raw text before unescaping, so "\;" can mark a semicolon inside an element. For
// example, "a\;b;x\sy;;" gives "a;b" and "x y", and the empty element between the last two
// semicolons is dropped. A lone trailing backslash is kept as it stands.
std::vector<std::string> TDesktopFile::List(const std::string& group, const std::string& key) const {
    bool found = false;
    const std::string raw = Raw(group, key, found);
    std::vector<std::string> items;
    std::string item;
    auto flush = [&] {
        if (!item.empty()) items.push_back(UnescapeDesktopString(item));
        item.clear();
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            // "\;" is a semicolon inside an element; other escapes are undone with the element.
            if (raw[i + 1] != ';') item += '\\';
            item += raw[++i];
        } else if (raw[i] == ';') {
            flush();
        } else {
            item += raw[i];
        }
    }
    flush();
    return items;
}

// g_key_file_set_value stores the text unchanged, so the escaping has to be done here first.
void TDesktopFile::SetString(const std::string& group, const std::string& key, const std::string& value) {
    g_key_file_set_value(file_, group.c_str(), key.c_str(), EscapeDesktopString(value).c_str());
}

// A missing group or key is ignored, because the error argument is null.
void TDesktopFile::Remove(const std::string& group, const std::string& key) {
    g_key_file_remove_key(file_, group.c_str(), key.c_str(), nullptr);
}

// When GLib returns no data, the result is an empty string.
std::string TDesktopFile::Text() const {
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(file_, &length, nullptr));
    return data ? std::string(data.get(), length) : std::string();
}

bool TDesktopFile::Save(const std::string& path, std::string* error) const {
    const std::string text = Text();
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

// Only the first leading space becomes "\s", because readers strip leading blanks; the later ones
// are kept. For example, "  a" with a newline after it becomes "\s a\n". Semicolons are not
// escaped here.
std::string EscapeDesktopString(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
    return out;
}

// A trailing lone backslash, and any escape not listed, are copied through. For example, "\;"
// stays as those two characters.
std::string UnescapeDesktopString(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (char c = s[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += c;
        }
    }
    return out;
}

} // namespace vellorin::xdg
