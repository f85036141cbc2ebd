#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace calden {

// The in-memory form of one hive: a tree of keys, each with its values in file order.

// Deeper paths are refused, so that a hostile file cannot make the recursive tree code run out
// of stack.
inline constexpr std::size_t kMaxKeyDepth = 512;

// Key and value names compare without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b);

// Names with control characters cannot be written to a line of a hive file.
bool isStorableName(std::string_view name);

struct RegValue {
    std::string name;
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;

    bool operator==(const RegValue&) const = default;
};

struct RegKeyNode {
    std::string name;
    std::vector<RegValue> values;
    std::vector<RegKeyNode> subKeys;

    RegKeyNode* findSubKey(std::string_view keyName);
    const RegKeyNode* findSubKey(std::string_view keyName) const;
    const RegValue* findValue(std::string_view valueName) const;

    // Replaces the type and bytes of an existing value (keeping the stored case of its name) or
    // appends a new one. False when nothing changed.
    bool setValue(std::string_view valueName, ValueType type, std::vector<std::uint8_t> data);
    bool removeValue(std::string_view valueName);
    bool removeSubKey(std::string_view keyName);

    // The same names (in the same case), values and sub-keys, in the same order.
    bool operator==(const RegKeyNode&) const = default;
};

using KeyPath = std::vector<std::string_view>;

// Splits "A\B\C" into its names; "" is the root. Nothing for empty names or paths deeper than
// kMaxKeyDepth.
std::optional<KeyPath> splitKeyPath(std::string_view path);

const RegKeyNode* findKey(const RegKeyNode& root, const KeyPath& path);
RegKeyNode* findKey(RegKeyNode& root, const KeyPath& path);
// Finds the key, creating it and its missing parents; `created` tells whether anything was new.
RegKeyNode& createKey(RegKeyNode& root, const KeyPath& path, bool* created = nullptr);

} // namespace calden
