// The in-memory classes root: a tree of keys with named string values; the key-path helpers.
#include <map>
#include <memory>

#include "platform/ClassesRoot.h"

namespace vellorin {

// Only the bytes A to Z change, so any non-ASCII byte, such as part of a UTF-8 sequence, passes
// through unchanged. Every lookup of a key or value name below goes through this, which is what
// makes names case-insensitive.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Leading, trailing and doubled backslashes yield no empty parts: "\A\\B\" gives {"A", "B"}. Both
// "" and "\" give no parts, and the callers treat that as naming no key.
std::vector<std::string> SplitKeyPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

namespace {

// Children and values are keyed by lower-cased name, so "Shell" and "shell" reach the same node.
// The name field keeps the spelling from the first creation, and SubKeys reports that spelling.
struct Node {
    std::string name;                                  // as first created
    std::map<std::string, std::string> values;         // by lower-case value name
    std::map<std::string, std::unique_ptr<Node>> keys; // by lower-case key name
};

class TMemoryClassesRoot final : public TClassesRoot {
  public:
    bool OpenKey(const std::string& key) override { return Find(key) != nullptr; }

    // The root itself cannot be created, because a path with no parts fails. Each missing part is
    // then made in turn, and parts that already exist keep their first spelling.
    bool CreateKey(const std::string& key, std::string& error) override {
        if (SplitKeyPath(key).empty()) {
            error = "Create key failed";
            return false;
        }
        Node* node = &root_;
        for (const auto& part : SplitKeyPath(key)) {
            // operator[] inserts an empty slot for a new name, and the next lines fill it.
            auto& slot = node->keys[LowerAscii(part)];
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->name = part;
            }
            node = slot.get();
        }
        return true;
    }

    bool ReadValue(const std::string& key, const std::string& name, std::string& value) override {
        Node* node = Find(key);
        if (!node) return false;
        auto it = node->values.find(LowerAscii(name));
        if (it == node->values.end()) return false;
        value = it->second;
        return true;
    }

    bool WriteValue(const std::string& key, const std::string& name, const std::string& value,
                    std::string& error) override {
        // Creating the path first means a write under a missing key also makes its parents. It
        // also means Find on the next line cannot return null.
        if (!CreateKey(key, error)) return false;
        Find(key)->values[LowerAscii(name)] = value;
        return true;
    }

    std::vector<std::string> SubKeys(const std::string& key) override {
        std::vector<std::string> names;
        if (Node* node = Find(key))
            for (const auto& [lower, child] : node->keys)
                names.push_back(child->name);
        return names;
    }

    // Erasing the child's unique_ptr destroys its whole subtree. An empty path returns false, so
    // the root can never be deleted.
    bool DeleteKey(const std::string& key) override {
        auto parts = SplitKeyPath(key);
        if (parts.empty()) return false;
        std::string last = LowerAscii(parts.back());
        parts.pop_back();
        Node* parent = &root_;
        for (const auto& part : parts) {
            auto it = parent->keys.find(LowerAscii(part));
            if (it == parent->keys.end()) return false;
            parent = it->second.get();
        }
        return parent->keys.erase(last) == 1;
    }

  private:
    // An empty path yields null, so OpenKey("") is false even though the root node exists.
    Node* Find(const std::string& key) {
        auto parts = SplitKeyPath(key);
        if (parts.empty()) return nullptr;
        Node* node = &root_;
        for (const auto& part : parts) {
            auto it = node->keys.find(LowerAscii(part));
            if (it == node->keys.end()) return nullptr;
            node = it->second.get();
        }
        return node;
    }

    Node root_;
};

} // namespace

std::unique_ptr<TClassesRoot> MakeMemoryClassesRoot() {
    return std::make_unique<TMemoryClassesRoot>();
}

} // namespace vellorin
