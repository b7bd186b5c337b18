// TFileAssign: one file type's description in the classes root (extension, type, icon, verbs),
// read to find the programs for a type and written to register this program for libraries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ClassesRoot.h"

namespace vellorin {

struct TShellCmdItem {
    std::string Verb;    // the key name under "Shell"
    std::string Caption; // the verb key's default value
    std::string Command; // the default value of the verb's "Command" key
};

class TFileAssign {
  public:
    // `extension` with or without its leading "."; reads and writes the process's classes root.
    explicit TFileAssign(const std::string& extension);
    TFileAssign(const std::string& extension, TClassesRoot& root);

    bool Read();
    bool Write();

    const std::string& Extension() const { return extension_; }
    std::string TypeName, Description, DefaultIcon, OpenCommand;
    const std::string& LastError() const { return lastError_; }

    int VerbCount() const { return static_cast<int>(verbs_.size()); }
    const TShellCmdItem& Verbs(int index) const { return *verbs_.at(static_cast<std::size_t>(index)); }

  private:
    bool Fail(const std::string& message);
    // Opens `key` for reading and reads its default value (empty when it has none).
    bool ReadDefault(const std::string& key, std::string& value);
    // Opens or creates `key` and sets its default value.
    bool WriteDefault(const std::string& key, const std::string& value);

    std::string extension_;
    std::string lastError_;
    std::vector<std::unique_ptr<TShellCmdItem>> verbs_;
    TClassesRoot& root_;
};

// The ".icl" registration the main window writes: this program opens icon libraries.
void SetupIclAssociation(TFileAssign& assign, const std::string& executablePath);
// Writes that registration for the running program; false with the reason in `error`.
bool RegisterIclAssociation(std::string* error = nullptr);

} // namespace vellorin
