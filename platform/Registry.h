#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calden {

// The key all settings of the program live under, in the machine and the user hive, and its
// sub-keys for the translation directory and the schema directories.
inline constexpr const char* kProductKey = "Software\\Tolvik\\Varnel Sendaro";
inline const std::string kFilesKey = std::string(kProductKey) + "\\Files";
inline const std::string kSchemaPathsKey = std::string(kProductKey) + "\\SchemaPaths";

// The settings store: three hives of keys and typed values, each kept in one `.reg` text file.
enum class Hive { LocalMachine, CurrentUser, ClassesRoot };
inline constexpr Hive HKEY_LOCAL_MACHINE = Hive::LocalMachine;
inline constexpr Hive HKEY_CURRENT_USER = Hive::CurrentUser;
inline constexpr Hive HKEY_CLASSES_ROOT = Hive::ClassesRoot;

// Value types, numbered as in `.reg` files (`hex(N):`).
enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ, read unexpanded
    Binary = 3,       // REG_BINARY
    DWord = 4,        // REG_DWORD, little endian
};

enum class RegStatus {
    Ok,
    NotFound,        // key or value missing
    MoreData,        // the buffer is too small; the needed size is reported
    NoMoreItems,     // enumeration index past the end
    AccessDenied,    // write on a key opened for reading, or the hive file cannot be written
    Damaged,         // the hive file does not parse: it is never written
    InvalidArgument, // a closed key, or a name or path the hive file cannot hold
};

enum class KeyAccess { Read, Write };

// Where the hive files lie.
struct HiveLocations {
    // Machine hive: the first existing file of the list is read; writes go to that file, or
    // to the first entry when none exists.
    std::vector<std::string> machineCandidates;
    std::string userFile;
    std::string classesFile;

    // $XDG_CONFIG_DIRS (default /etc/xdg) + "/calden/machine.reg", then that of the running
    // installation (see InstallLocation) when it is not among them; $XDG_CONFIG_HOME (default
    // ~/.config) + "/calden/user.reg", $XDG_DATA_HOME (default ~/.local/share) +
    // "/calden/classes.reg".
    static HiveLocations fromEnvironment();
};

class RegistryKey;
struct RegKeyNode;

// The store. Reads see the current content of the hive file; each write locks the hive
// against other processes, re-reads it, changes it and replaces it atomically.
class SettingsStore {
public:
    explicit SettingsStore(HiveLocations locations);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens an existing key. `path` uses "\" between key names; names compare without case; ""
    // is the root of the hive. `key` is left alone on failure.
    RegStatus openKey(Hive hive, std::string_view path, KeyAccess access, RegistryKey* key);
    // Opens a key for writing, creating it and its missing parents. Names must not hold
    // control characters.
    RegStatus createKey(Hive hive, std::string_view path, RegistryKey* key);
    // Deletes a key together with all its sub-keys. The root ("") cannot be deleted.
    RegStatus deleteKeyTree(Hive hive, std::string_view path);
    // Runs `edit` on the whole tree of the hive (platform/HiveTree.h) under one write lock;
    // `edit` says whether it changed anything. The file is read once and replaced once, only
    // when something changed, so that many keys written together cost one write, and none
    // when the hive holds them already. Names the edit adds must be storable (isStorableName).
    using TreeEdit = std::function<bool(RegKeyNode& root)>;
    RegStatus editTree(Hive hive, const TreeEdit& edit);

    const HiveLocations& locations() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    friend class RegistryKey;
};

// An open key. Default-constructed keys are closed; every operation on them fails with
// InvalidArgument. A key refers to its store, which must outlive it.
class RegistryKey {
public:
    RegistryKey() = default;
    bool isOpen() const { return store_ != nullptr; }
    void close();

    // Reads a value: its type, and its bytes into `buffer` of `*size` bytes. Strings are
    // UTF-8 with a terminating zero. On return `*size` holds the value's size; a buffer that
    // is too small (or absent, for a value that is not empty) gives MoreData with the needed
    // size. `type` may be null; so may `size`, together with `buffer`.
    RegStatus queryValue(std::string_view name, ValueType* type, std::byte* buffer,
                         std::size_t* size) const;

    // A string value taken only when it is of an accepted type, is terminated and fits a buffer
    // of `bufferBytes` bytes together with its terminator (259 bytes of text fit 260). Like a
    // C string it ends at its first zero.
    enum class StringTypes { PlainOnly, PlainOrExpandable };
    std::optional<std::string> readString(std::string_view name, std::size_t bufferBytes,
                                          StringTypes accepted = StringTypes::PlainOnly) const;
    // A 32-bit number value; any other type gives nothing.
    std::optional<std::uint32_t> readDWord(std::string_view name) const;

    RegStatus setString(std::string_view name, std::string_view value);
    RegStatus setExpandString(std::string_view name, std::string_view value);
    RegStatus setDWord(std::string_view name, std::uint32_t value);
    RegStatus setBinary(std::string_view name, const std::vector<std::uint8_t>& value);
    // Any type, raw bytes (strings as UTF-8 with terminator).
    RegStatus setValue(std::string_view name, ValueType type,
                       const std::vector<std::uint8_t>& bytes);
    RegStatus deleteValue(std::string_view name);

    // Names of the sub-keys and values, in the order of the hive file. "" is the default
    // value ("@" in the file).
    RegStatus enumSubKey(std::size_t index, std::string* name) const;
    RegStatus enumValue(std::size_t index, std::string* name) const;
    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;

    // Sub-key operations relative to this key.
    RegStatus createSubKey(std::string_view path, RegistryKey* key) const;
    RegStatus deleteSubKeyTree(std::string_view path) const;

    Hive hive() const { return hive_; }
    const std::string& path() const { return path_; }

private:
    friend class SettingsStore;
    SettingsStore* store_ = nullptr;
    Hive hive_ = Hive::LocalMachine;
    std::string path_;
    KeyAccess access_ = KeyAccess::Read;
};

} // namespace calden
