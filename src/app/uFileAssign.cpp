// Reading and writing one file type's description through the classes root.
#include "app/uFileAssign.h"

#include "platform/BlankText.h"
#include "platform/ExecutablePath.h"
#include "platform/IniFile.h"

namespace vellorin {

TFileAssign::TFileAssign(const std::string& extension) : TFileAssign(extension, ClassesRoot()) {}

// A missing leading dot is added, so "icl" and ".icl" both become ".icl".
TFileAssign::TFileAssign(const std::string& extension, TClassesRoot& root)
    : extension_(extension.starts_with('.') ? extension : "." + extension), root_(root) {}

bool TFileAssign::Fail(const std::string& message) {
    lastError_ = message;
    return false;
}

bool TFileAssign::ReadDefault(const std::string& key, std::string& value) {
    if (!root_.OpenKey(key)) return Fail("Open key failed");
    // A key that opens but has no default value counts as success with an empty value; only a key
    // that cannot be opened makes Read fail.
    if (!root_.ReadValue(key, "", value)) value.clear();
    return true;
}

bool TFileAssign::WriteDefault(const std::string& key, const std::string& value) {
    std::string error;
    // Both steps fall back to the same fixed text when the root leaves error empty.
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
    // The Shell key is opened with TypeName as read, while each verb key below is built from the
    // trimmed type name and the trimmed verb name.
    std::string shell = TypeName + "\\Shell";
    if (!root_.OpenKey(shell)) return Fail("Open key failed");
    const std::string type = TrimBlanks(TypeName);
    for (const auto& verb : root_.SubKeys(shell)) {
        std::string caption, command;
        std::string verbKey = type + "\\Shell\\" + TrimBlanks(verb);
        if (!ReadDefault(verbKey, caption)) return false;
        if (!ReadDefault(verbKey + "\\Command", command)) return false;
        // The Open verb, matched without regard to ASCII case after trimming, fills OpenCommand
        // instead of joining verbs_; every other verb keeps its untrimmed key name.
        if (SameTextAscii(TrimBlanks(verb), "Open")) {
            OpenCommand = command;
        } else {
            verbs_.push_back(std::make_unique<TShellCmdItem>(TShellCmdItem{verb, caption, command}));
        }
    }
    return true;
}

bool TFileAssign::Write() {
    TClassesRootOperation operation(root_);
    // The chain stops at the first key that fails, leaving the keys written before it in place and
    // lastError_ naming the failure; the Shell default value names the Open verb written after it.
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
    // The path is quoted so that a path with blanks stays one argument: /opt/v app/vellorin gives
    // "/opt/v app/vellorin" "%1".
    assign.OpenCommand = "\"" + executablePath + "\" \"%1\"";
}

bool RegisterIclAssociation(std::string* error) {
    TFileAssign assign("icl");
    SetupIclAssociation(assign, ExecutablePath());
    bool ok = assign.Write();
    // error may be null, and the reason is then dropped.
    if (!ok && error) *error = assign.LastError();
    return ok;
}

} // namespace vellorin
