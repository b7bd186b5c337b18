// The classes root: the desktop's description of file types as a tree of keys with string values
// (a file type's extension key, its type key with DefaultIcon and Shell\<verb>\Command below).
// Backends: an in-memory tree (tests) and the desktop's own files (shared-mime-info, .desktop
// entries, mimeapps.list) on Linux.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vellorin {

// Key paths are relative to the root, their parts separated by backslashes ("Icon Library\Shell"),
// and compared without regard to ASCII case. The value name "" is the key's default value.
class TClassesRoot {
  public:
    virtual ~TClassesRoot() = default;

    // True when the key exists (opening it for reading would succeed).
    virtual bool OpenKey(const std::string& key) = 0;
    // Opens the key, creating it and its missing parents; false with the reason in `error`.
    virtual bool CreateKey(const std::string& key, std::string& error) = 0;
    // False when the key or the value does not exist.
    virtual bool ReadValue(const std::string& key, const std::string& name, std::string& value) = 0;
    // Writes a value of an existing or new key; false with the reason in `error`.
    virtual bool WriteValue(const std::string& key, const std::string& name, const std::string& value,
                            std::string& error) = 0;
    // Names of the key's sub-keys, in the order the backend enumerates them.
    virtual std::vector<std::string> SubKeys(const std::string& key) = 0;
    // Deletes the key with everything below it; false when it does not exist or cannot go.
    virtual bool DeleteKey(const std::string& key) = 0;

    // Mark one operation of several calls (a file type read with its verbs, a registration
    // written): a backend over files may then read them once for the whole operation instead of
    // once per key. Operations nest; the outermost one counts. TClassesRootOperation calls these.
    virtual void BeginOperation() {}
    virtual void EndOperation() {}
};

// One operation on a classes root for as long as it lives.
class TClassesRootOperation {
  public:
    explicit TClassesRootOperation(TClassesRoot& root) : root_(root) { root_.BeginOperation(); }
    ~TClassesRootOperation() { root_.EndOperation(); }
    TClassesRootOperation(const TClassesRootOperation&) = delete;
    TClassesRootOperation& operator=(const TClassesRootOperation&) = delete;

  private:
    TClassesRoot& root_;
};

// An in-memory tree; sub-keys enumerate in case-insensitive name order, as the registry does.
std::unique_ptr<TClassesRoot> MakeMemoryClassesRoot();

// The desktop's file-type database of the current user (XDG base directories from the environment),
// read afresh for every operation.
std::unique_ptr<TClassesRoot> MakeXdgClassesRoot();

// The process's classes root: the XDG backend unless a test installed another one.
TClassesRoot& ClassesRoot();
// Installs `root` as the process's classes root (nullptr goes back to the XDG backend). The caller
// keeps ownership and keeps it alive while installed.
void SetClassesRoot(TClassesRoot* root);

// Key paths are names separated by backslashes; empty names are dropped.
std::vector<std::string> SplitKeyPath(const std::string& path);
// Key and value names compare without regard to ASCII case.
std::string LowerAscii(std::string s);

} // namespace vellorin
