/*
 * Searches and edits a tree of named keys, each holding its values and subkeys. A backslash path
 * is first split into names, and findKey or createKey then walks down from the root one name at a
 * time. Lookups all go through sameName, so names differing only in ASCII case mean the same
 * entry.
 */
#include "platform/HiveTree.h"

#include <algorithm>
#include <utility>

namespace calden {

namespace {

// Only A to Z are folded, whatever the locale; bytes of accented letters must match exactly.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

template <typename Items>
auto findNamed(Items& items, std::string_view name) {
    return std::find_if(items.begin(), items.end(),
                        [&](const auto& item) { return sameName(item.name, name); });
}

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool isStorableName(std::string_view name) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and so as
    // control characters. An empty name passes.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

RegKeyNode* RegKeyNode::findSubKey(std::string_view keyName) {
    auto it = findNamed(subKeys, keyName);
    return it == subKeys.end() ? nullptr : &*it;
}

const RegKeyNode* RegKeyNode::findSubKey(std::string_view keyName) const {
    auto it = findNamed(subKeys, keyName);
    return it == subKeys.end() ? nullptr : &*it;
}

const RegValue* RegKeyNode::findValue(std::string_view valueName) const {
    auto it = findNamed(values, valueName);
    return it == values.end() ? nullptr : &*it;
}

// Returns whether anything changed. An existing value keeps the spelling of its name from when it
// was first added, even if the caller now writes it in another case.
bool RegKeyNode::setValue(std::string_view valueName, ValueType type,
                          std::vector<std::uint8_t> data) {
    auto it = findNamed(values, valueName);
    if (it == values.end()) {
        values.push_back({std::string(valueName), type, std::move(data)});
        return true;
    }
    if (it->type == type && it->data == data)
        return false;
    it->type = type;
    it->data = std::move(data);
    return true;
}

bool RegKeyNode::removeValue(std::string_view valueName) {
    auto it = findNamed(values, valueName);
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

bool RegKeyNode::removeSubKey(std::string_view keyName) {
    auto it = findNamed(subKeys, keyName);
    if (it == subKeys.end())
        return false;
    // The subkeys and values below the key go with it.
    subKeys.erase(it);
    return true;
}

std::optional<KeyPath> splitKeyPath(std::string_view path) {
    KeyPath names;
    if (path.empty())
        return names;
    for (;;) {
        const auto separator = path.find('\\');
        const auto name = path.substr(0, separator);
        // An empty name comes from a leading, trailing or doubled backslash, and refuses the whole
        // path. The depth is tested before adding, so exactly kMaxKeyDepth names are still
        // accepted. An empty path returned earlier, as an empty list that stands for the root
        // itself.
        if (name.empty() || names.size() == kMaxKeyDepth)
            return std::nullopt;
        names.push_back(name);
        if (separator == std::string_view::npos)
            return names;
        path.remove_prefix(separator + 1);
    }
}

const RegKeyNode* findKey(const RegKeyNode& root, const KeyPath& path) {
    const RegKeyNode* key = &root;
    for (auto name : path) {
        key = key->findSubKey(name);
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

RegKeyNode* findKey(RegKeyNode& root, const KeyPath& path) {
    // Casting const away is sound because the node found belongs to a root that was passed in as
    // mutable.
    return const_cast<RegKeyNode*>(findKey(std::as_const(root), path));
}

// Adds whatever is missing along the path: with only A present, A\B\C adds B and then C. The flag
// is set to true on an addition but is not cleared otherwise, so the caller must start it at
// false.
RegKeyNode& createKey(RegKeyNode& root, const KeyPath& path, bool* created) {
    RegKeyNode* key = &root;
    for (auto name : path) {
        RegKeyNode* next = key->findSubKey(name);
        if (next == nullptr) {
            key->subKeys.push_back({std::string(name), {}, {}});
            next = &key->subKeys.back();
            if (created != nullptr)
                *created = true;
        }
        key = next;
    }
    return *key;
}

} // namespace calden
