// The export naming rule and the upper-casing of extensions.
#include "io/uPlugIn.h"

#include <algorithm>
#include <string_view>

#include <sys/stat.h>

#include "icon/uIcon.h"
#include "icon/uNameText.h"

namespace vellorin {

namespace {

// lstat does not follow links, so a link whose target is gone still counts as taken and its name
// is not reused; any lstat failure counts as free.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string UpperCase(std::string s) {
    // Bytes outside a to z, including those of UTF-8 sequences, pass unchanged.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

namespace {

// Characters a file name cannot hold on one system or another: \ / : * ? " < > |.
bool ReservedInFileNames(char32_t c) {
    return c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
           c == '|';
}

bool ControlCharacter(char32_t c) {
    // C0 controls, DEL and the C1 controls.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Characters that show nothing: bidirectional and joiner controls, the soft hyphen, the byte
// order mark and the other format characters, the line and paragraph separators.
bool InvisibleCharacter(char32_t c) {
    return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xFFFE || c == 0xFFFF;
}

bool SpaceCharacter(char32_t c) {
    return c == ' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

struct CodePoint {
    // Value is tested against the rules; Bytes is the code point's original UTF-8, copied to the
    // output as it stands.
    char32_t Value;
    std::string_view Bytes;
};

} // namespace

std::string CleanFileNamePart(const std::string& name, TNameCleaning how) {
    const bool exported = how == TNameCleaning::Export;
    const std::string text = NameToUtf8(name); // valid UTF-8 from here on
    std::vector<CodePoint> kept;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        // Each step reads one code point, and its byte length moves i on.
        const std::size_t n = Utf8SequenceLength(text, i, &c);
        const std::string_view bytes(text.data() + i, n);
        i += n;
        if (ControlCharacter(c) || InvisibleCharacter(c) || ReservedInFileNames(c)) continue;
        if (exported && (SpaceCharacter(c) || c == '\'')) continue;
        kept.push_back({c, bytes});
    }
    // Leading dots would hide the file; a dragged name also loses the spaces at both ends.
    std::size_t first = 0, last = kept.size();
    // Dots and spaces go in any mix at the start, only spaces at the end, so trailing dots stay:
    // "..My Icon " becomes "MyIcon" for Export and "My Icon" for DragOut.
    while (first < last && (kept[first].Value == '.' || SpaceCharacter(kept[first].Value)))
        ++first;
    while (first < last && SpaceCharacter(kept[last - 1].Value))
        --last;
    std::string out;
    for (std::size_t k = first; k < last; ++k)
        out += kept[k].Bytes;
    return out;
}

std::string CleanExportName(const std::string& name) {
    return CleanFileNamePart(name, TNameCleaning::Export);
}

std::string ExportColorText(int bitCount) {
    switch (bitCount) {
    case 1:
        return "Mono";
    case 4:
        return "16";
    case 8:
        return "256";
    case 15:
        return "15b";
    case 16:
        return "16b";
    case 24:
        return "24b";
    case 32:
        return "XP";
    default:
        return "Unknown";
    }
}

std::string FreeExportFileName(const std::string& dir, std::string name, const std::string& tail,
                               const std::string& ext) {
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string extension = (!ext.empty() && ext.front() == '.') ? ext : "." + ext;
    // find_first_not_of gives npos for a name of dots only; min clamps it, so the whole name is
    // erased.
    name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
    // n 0 adds no number, then _1, _2, ...; the loop ends only at a free name.
    for (int n = 0;; ++n) {
        const std::string end = tail + (n == 0 ? "" : "_" + std::to_string(n)) + extension;
        // room is what the name may use: tail "_32_32_XP" with ".ico" is 13 bytes, leaving 242. An
        // end of 255 bytes or more leaves 0 and the name drops out.
        const std::size_t room = end.size() < kMaxFileNameBytes ? kMaxFileNameBytes - end.size() : 0;
        std::string candidate = folder + CutName(name, room) + end;
        if (!FileExists(candidate)) return candidate;
    }
}

std::string MakeExportFileName(const TQvIcon& icon, const std::string& dir, const std::string& baseName,
                               const std::string& ext, int number, int pageIndex) {
    // An icon named "?" cleans to nothing, so with baseName "set", number 3 and a 32 x 32 32-bit
    // page the file is set3_32_32_XP.ico.
    const std::string cleaned = CleanExportName(icon.Name());
    // The number stays whole when a long base name has to be cut.
    std::string tail = cleaned.empty() ? std::to_string(number) : "";
    // A negative or out-of-range page index adds no size part, which names the whole icon.
    if (pageIndex >= 0 && pageIndex < icon.PageCount()) {
        TPageInfo info = icon.PageInfo(static_cast<std::uint16_t>(pageIndex));
        tail += "_" + std::to_string(info.Width) + "_" + std::to_string(info.HeightTruncated()) + "_" +
                ExportColorText(info.BitCount);
    }
    return FreeExportFileName(dir, cleaned.empty() ? baseName : cleaned, tail, ext);
}

} // namespace vellorin
