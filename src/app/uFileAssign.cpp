// Reading and writing one file type's description through the classes root.
#include "app/uFileAssign.h"

#include "platform/ExecutablePath.h"

namespace vellorin {

namespace {

// Blanks and control characters go from both ends.
std::string Trim(const std::string& s) {
    auto keep = [](char c) { return static_cast<unsigned char>(c) > ' '; };
    std::size_t b = 0, e = s.size();
    while (b < e && !keep(s[b]))
        ++b;
    while (e > b && !keep(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

TFileAssign::TFileAssign(const std::string& extension) : TFileAssign(extension, ClassesRoot()) {}

TFileAssign::TFileAssign(const std::string& extension, TClassesRoot& root)
    : extension_(extension.starts_with('.') ? extension : "." + extension), root_(root) {}

bool TFileAssign::Fail(const std::string& message) {
    lastError_ = message;
    return false;
}

bool TFileAssign::ReadDefault(const std::string& key, std::string& value) {
    if (!root_.OpenKey(key)) return Fail("Open key failed");
    if (!root_.ReadValue(key, "", value)) value.clear();
    return true;
}

bool TFileAssign::WriteDefault(const std::string& key, const std::string& value) {
    std::string error;
    if (!root_.CreateKey(key, error)) return Fail(error.empty() ? "Create key failed" : error);
    if (!root_.WriteValue(key, "", value, error)) return Fail(error.empty() ? "Create key failed" : error);
    return true;
}

bool TFileAssign::Read() {
    // One reading of the desktop's files serves every key of the type.
    TClassesRootOperation operation(root_);
    if (!ReadDefault(extension_, TypeName)) return false;
    if (!ReadDefault(TypeName, Description)) return false;
    if (!ReadDefault(TypeName + "\\DefaultIcon", DefaultIcon)) return false;
    std::string shell = TypeName + "\\Shell";
    if (!root_.OpenKey(shell)) return Fail("Open key failed");
    const std::string type = Trim(TypeName);
    for (const auto& verb : root_.SubKeys(shell)) {
        std::string caption, command;
        std::string verbKey = type + "\\Shell\\" + Trim(verb);
        if (!ReadDefault(verbKey, caption)) return false;
        if (!ReadDefault(verbKey + "\\Command", command)) return false;
        if (SameText(Trim(verb), "Open")) {
            OpenCommand = command;
        } else {
            verbs_.push_back(std::make_unique<TShellCmdItem>(TShellCmdItem{verb, caption, command}));
        }
    }
    return true;
}

bool TFileAssign::Write() {
    TClassesRootOperation operation(root_);
    return WriteDefault(extension_, TypeName) && WriteDefault(TypeName, Description) &&
           WriteDefault(TypeName + "\\DefaultIcon", DefaultIcon) &&
           WriteDefault(TypeName + "\\Shell", "Open") &&
           WriteDefault(TypeName + "\\Shell\\Open\\Command", OpenCommand);
}

void SetupIclAssociation(TFileAssign& assign, const std::string& executablePath) {
    assign.TypeName = "Icon Library";
    assign.Description = "Icon Library";
    // Each library shows its own first icon.
    assign.DefaultIcon = "%1";
    assign.OpenCommand = "\"" + executablePath + "\" \"%1\"";
}

bool RegisterIclAssociation(std::string* error) {
    TFileAssign assign("icl");
    SetupIclAssociation(assign, ExecutablePath());
    bool ok = assign.Write();
    if (!ok && error) *error = assign.LastError();
    return ok;
}

} // namespace vellorin
