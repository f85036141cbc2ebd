/*
 * Keeps settings as trees of keys and typed values in three text files, reached by hive and path.
 * An open key holds no tree node, only its store, hive, path and access, so its operations look
 * the path up again in the file's present content. Reads go through Impl::read, which reuses the
 * last parsed tree while the bytes are unchanged; writes go through Impl::change, which locks,
 * re-reads, edits a private tree and replaces the file. Both run the function handed to them while
 * holding one non-recursive mutex, so that function must not call the store again.
 */
#include "platform/Registry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/HiveTree.h"
#include "platform/InstallLocation.h"
#include "platform/RegFile.h"

namespace calden {

namespace {

// An unset variable and an empty one give the same empty string, so callers test only for empty.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string homeDirectory() {
    if (auto home = environment("HOME"); !home.empty())
        return home;
    // Services and "su -" may run without HOME; the password database still knows it.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; the fixed size then stands in.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are tested.
    // pw_dir points into `buffer`, and the returned string copies it before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

// XDG base directories must be absolute; any other value counts as unset.
std::string baseDirectory(const char* variable, const char* defaultUnderHome) {
    // With HOME "/home/u", a relative "conf" in XDG_CONFIG_HOME is passed over and the result is
    // "/home/u/.config".
    auto value = environment(variable);
    return value.starts_with('/') ? value : homeDirectory() + defaultUnderHome;
}

// Stored strings carry their terminator: "ab" becomes 61 62 00 and "" becomes a single 00.
// readString refuses data that does not end in zero, so string setters go through here.
std::vector<std::uint8_t> terminated(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// An empty side stands for "no key names" and must not leave a stray separator: "" with "A" gives
// "A", and "A" with "B\C" gives "A\B\C".
std::string joinPath(const std::string& base, std::string_view relative) {
    if (base.empty() || relative.empty())
        return base + std::string(relative);
    return base + "\\" + std::string(relative);
}

// stat follows symbolic links, and any failure counts as absent, so readPath goes on to the next
// candidate.
bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

HiveLocations HiveLocations::fromEnvironment() {
    HiveLocations locations;
    const std::string directories = environment("XDG_CONFIG_DIRS");
    std::string_view rest = directories;
    // "/a:rel::/b" yields the files under /a and /b, in that order, which is also their order of
    // preference. Relative and empty entries are skipped, and a trailing colon just leaves `rest`
    // empty and ends the loop.
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto directory = rest.substr(0, colon);
        if (directory.starts_with('/'))
            locations.machineCandidates.push_back(std::string(directory) + "/calden/machine.reg");
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    if (locations.machineCandidates.empty())
        locations.machineCandidates.push_back("/etc/xdg/calden/machine.reg");
    // An installation under another prefix brings its machine settings along.
    if (!RunsFromBuildTree()) {
        const std::string own =
            (RunningInstallation().machineSettingsDirectory / "calden" / "machine.reg").string();
        // Comparison is by text. The installation's own file goes last, so the configured or
        // default directories win when their file exists.
        if (std::find(locations.machineCandidates.begin(), locations.machineCandidates.end(),
                      own) == locations.machineCandidates.end())
            locations.machineCandidates.push_back(own);
    }
    locations.userFile = baseDirectory("XDG_CONFIG_HOME", "/.config") + "/calden/user.reg";
    locations.classesFile = baseDirectory("XDG_DATA_HOME", "/.local/share") + "/calden/classes.reg";
    return locations;
}

struct SettingsStore::Impl {
    explicit Impl(HiveLocations where) : locations(std::move(where)) {}

    using Reader = std::function<RegStatus(const RegKeyNode&)>;
    using Changer = std::function<RegStatus(RegKeyNode&, bool& changed)>;

    // Const for the life of the store, so it can be read without the mutex.
    const HiveLocations locations;

    // Runs `reader` on the key at `path` as the hive file holds it now.
    RegStatus read(Hive hive, std::string_view path, const Reader& reader) {
        if (!isKnown(hive))
            return RegStatus::InvalidArgument;
        // The reader gets a reference into the snapshot, which is good only while this guard is
        // held. Readers therefore copy out what they need.
        const std::lock_guard guard(mutex_);
        const auto names = splitKeyPath(path);
        // A path that cannot be split gives NotFound without touching the file.
        const RegKeyNode* key = names ? findKey(current(hive), *names) : nullptr;
        return key != nullptr ? reader(*key) : RegStatus::NotFound;
    }

    // Applies `changer` to the hive under the write lock, on the file as it is at that moment,
    // and replaces the file when something changed.
    RegStatus change(Hive hive, const Changer& changer) {
        if (!isKnown(hive))
            return RegStatus::InvalidArgument;
        // The mutex keeps out other threads of this store, the file lock taken below keeps out
        // other processes.
        const std::lock_guard guard(mutex_);
        const auto path = writePath(hive);
        if (!path)
            return RegStatus::AccessDenied;
        // The lock comes before the read. Taken later, it would let another process write between
        // our read and our replacement, and that write would be lost.
        const auto lock = atomicfile::WriteLock::acquire(*path);
        if (!lock)
            return RegStatus::AccessDenied;
        auto file = atomicfile::readFile(*path);
        // A file that exists but cannot be read must not pass for an empty hive, or the
        // replacement would hold nothing but the new change. A missing file does pass for one:
        // `root` stays empty and the first write creates the file.
        if (file.status == atomicfile::ReadStatus::Failed) {
            reportUnreadable(*path, file.error);
            return RegStatus::AccessDenied;
        }
        RegKeyNode root;
        if (file.status == atomicfile::ReadStatus::Ok) {
            auto parsed = parse(*path, file.content, hive);
            if (!parsed)
                return RegStatus::Damaged;
            root = std::move(*parsed);
        }
        bool changed = false;
        const RegStatus status = changer(root, changed);
        // The changer worked on a local tree, so returning here drops its edits and leaves both
        // the file and the snapshot as they were.
        if (status != RegStatus::Ok || !changed)
            return status;
        std::string text = regfile::write(root, hive);
        // replaceFile's result is true on an error. The snapshot is updated only after success,
        // because it must match what the file holds.
        if (atomicfile::replaceFile(*path, text))
            return RegStatus::AccessDenied;
        // Storing the written text and its tree lets the next read find equal bytes and skip the
        // parse.
        snapshots_[index(hive)] = {*path, std::move(text), std::move(root)};
        return RegStatus::Ok;
    }

    // Works on an existing key only. If another process has deleted the key since it was opened,
    // the result is NotFound and the key is not brought back.
    RegStatus changeKey(Hive hive, std::string_view path, const Changer& changer) {
        const auto names = splitKeyPath(path);
        if (!names)
            return RegStatus::NotFound;
        return change(hive, [&](RegKeyNode& root, bool& changed) {
            RegKeyNode* key = findKey(root, *names);
            return key != nullptr ? changer(*key, changed) : RegStatus::NotFound;
        });
    }

    // Creates `relative` below the existing key `base`.
    RegStatus create(Hive hive, std::string_view base, std::string_view relative) {
        const auto baseNames = splitKeyPath(base);
        const auto names = splitKeyPath(relative);
        // The depth limit applies to the whole path, base and relative part together. Only the new
        // names are checked for being storable, since the base must already be in the tree.
        if (!baseNames || !names || baseNames->size() + names->size() > kMaxKeyDepth ||
            !std::all_of(names->begin(), names->end(), isStorableName))
            return RegStatus::InvalidArgument;
        return change(hive, [&](RegKeyNode& root, bool& changed) {
            RegKeyNode* key = findKey(root, *baseNames);
            if (key == nullptr)
                return RegStatus::NotFound;
            // The qualifier is needed: inside this nested class a plain createKey would find the
            // member SettingsStore::createKey first.
            calden::createKey(*key, *names, &changed);
            return RegStatus::Ok;
        });
    }

private:
    // The last content read of each hive, so that an unchanged file is not parsed again. The
    // content itself is compared: a file rewritten within one timestamp tick, even on a reused
    // inode, is still seen.
    struct Snapshot {
        // The path is part of the comparison because the machine hive can move to another
        // candidate as files appear or vanish.
        std::string path;
        // Absent content differs from an empty string, so a file that appears with no text is
        // still noticed. A file that cannot be read is also kept as absent.
        std::optional<std::string> content; // nothing when there is no file
        RegKeyNode root;
    };

    // The enumerators' order gives the slot: LocalMachine 0, CurrentUser 1, ClassesRoot 2. A new
    // hive needs a larger `snapshots_`, or isKnown rejects it.
    static std::size_t index(Hive hive) { return static_cast<std::size_t>(hive); }
    bool isKnown(Hive hive) const { return index(hive) < snapshots_.size(); }

    // The file reads come from: for the machine hive, the first candidate that exists.
    std::optional<std::string> readPath(Hive hive) const {
        // The user hive is the default case; callers have already turned away unknown hives
        // through isKnown.
        const std::string* path = &locations.userFile;
        if (hive == Hive::ClassesRoot) {
            path = &locations.classesFile;
        } else if (hive == Hive::LocalMachine) {
            const auto& candidates = locations.machineCandidates;
            const auto found = std::find_if(candidates.begin(), candidates.end(), fileExists);
            if (found == candidates.end())
                return std::nullopt;
            path = &*found;
        }
        // An empty location means the hive has no file: it reads as empty, and writing to it gives
        // AccessDenied.
        return path->empty() ? std::nullopt : std::optional(*path);
    }

    // Only the machine hive needs a fallback, because for the other two readPath returns the
    // location whether or not the file exists.
    std::optional<std::string> writePath(Hive hive) const {
        auto path = readPath(hive);
        if (!path && hive == Hive::LocalMachine && !locations.machineCandidates.empty() &&
            !locations.machineCandidates.front().empty())
            path = locations.machineCandidates.front();
        return path;
    }

    // Call with `mutex_` held. The returned reference lasts until the snapshot of this hive is
    // next replaced.
    const RegKeyNode& current(Hive hive) {
        Snapshot& snapshot = snapshots_[index(hive)];
        const auto path = readPath(hive);
        if (!path) {
            // Drops the old tree, so that keys of a file that has vanished are no longer found.
            snapshot = {};
            return snapshot.root;
        }
        // The whole file is read on every call; what the snapshot saves is the parse.
        auto file = atomicfile::readFile(*path);
        std::optional<std::string> content;
        if (file.status == atomicfile::ReadStatus::Ok)
            content = std::move(file.content);
        else if (file.status == atomicfile::ReadStatus::Failed)
            reportUnreadable(*path, file.error);
        if (snapshot.path == *path && snapshot.content == content)
            return snapshot.root;
        RegKeyNode root;
        // A damaged file reads as an empty hive, while change() answers Damaged for it. Its
        // content is still stored below, so it is not parsed again until its bytes change.
        if (content)
            root = parse(*path, *content, hive).value_or(RegKeyNode{});
        snapshot = {*path, std::move(content), std::move(root)};
        return snapshot.root;
    }

    // Nothing for a damaged file, which is reported.
    std::optional<RegKeyNode> parse(const std::string& path, std::string_view content, Hive hive) {
        auto result = regfile::parse(content, hive);
        // The move is written out because a member of a local is not moved implicitly on return,
        // and the whole tree would be copied.
        if (!result.error)
            return std::move(result.root);
        reportOnce(path, "is damaged at line " + std::to_string(result.error->line) + " (" +
                             result.error->reason +
                             "); its settings are ignored and it is not written");
        return std::nullopt;
    }

    void reportUnreadable(const std::string& path, int error) {
        reportOnce(path, "cannot be read (" + std::generic_category().message(error) +
                             "); its settings are ignored");
    }

    // Keyed by path alone: after the first message about a file, later ones about it are dropped
    // for the life of the store, even for a different problem. Without this, repeated reads would
    // repeat the message. Call with `mutex_` held.
    void reportOnce(const std::string& path, const std::string& problem) {
        if (reportedFiles_.insert(path).second)
            std::fprintf(stderr, "calden: the settings file %s %s\n", path.c_str(),
                         problem.c_str());
    }

    std::mutex mutex_; // keys of one store may be used from several threads
    std::array<Snapshot, 3> snapshots_;
    std::set<std::string> reportedFiles_;
};

SettingsStore::SettingsStore(HiveLocations locations)
    : impl_(std::make_unique<Impl>(std::move(locations))) {}

// Defined here because deleting through the unique_ptr needs the complete Impl type, which the
// header only declares.
SettingsStore::~SettingsStore() = default;

const HiveLocations& SettingsStore::locations() const {
    return impl_->locations;
}

// The empty reader only tests that the key exists. `access` is recorded, not tried against the
// file, so a key opened for writing can still get AccessDenied on its first write.
RegStatus SettingsStore::openKey(Hive hive, std::string_view path, KeyAccess access,
                                 RegistryKey* key) {
    if (key == nullptr)
        return RegStatus::InvalidArgument;
    const RegStatus status =
        impl_->read(hive, path, [](const RegKeyNode&) { return RegStatus::Ok; });
    if (status == RegStatus::Ok) {
        key->store_ = this;
        key->hive_ = hive;
        key->path_ = std::string(path);
        key->access_ = access;
    }
    return status;
}

// `key` may be null here, unlike in openKey, when the caller only wants the key to exist.
RegStatus SettingsStore::createKey(Hive hive, std::string_view path, RegistryKey* key) {
    const RegStatus status = impl_->create(hive, {}, path);
    if (status == RegStatus::Ok && key != nullptr) {
        key->store_ = this;
        key->hive_ = hive;
        key->path_ = std::string(path);
        key->access_ = KeyAccess::Write;
    }
    return status;
}

RegStatus SettingsStore::deleteKeyTree(Hive hive, std::string_view path) {
    const auto names = splitKeyPath(path);
    if (!names)
        return RegStatus::NotFound;
    // This test must precede the lines below: taking end() - 1 or back() of an empty list is
    // undefined.
    if (names->empty())
        return RegStatus::InvalidArgument;
    // For "A\B\C" the parent is A\B and the name to remove is C. For a single name the list is
    // empty and stands for the root.
    const KeyPath parentNames(names->begin(), names->end() - 1);
    return impl_->change(hive, [&](RegKeyNode& root, bool& changed) {
        RegKeyNode* parent = findKey(root, parentNames);
        // One result serves both purposes: when nothing was removed the caller gets NotFound and
        // the file is not rewritten.
        changed = parent != nullptr && parent->removeSubKey(names->back());
        return changed ? RegStatus::Ok : RegStatus::NotFound;
    });
}

RegStatus SettingsStore::editTree(Hive hive, const TreeEdit& edit) {
    return impl_->change(hive, [&](RegKeyNode& root, bool& changed) {
        // If `edit` alters the tree but returns false, its alterations are discarded with the
        // local tree.
        changed = edit(root);
        return RegStatus::Ok;
    });
}

// A null `store_` is what marks a key as closed; the other operations test it first.
void RegistryKey::close() {
    store_ = nullptr;
    path_.clear();
    access_ = KeyAccess::Read;
}

RegStatus RegistryKey::queryValue(std::string_view name, ValueType* type, std::byte* buffer,
                                  std::size_t* size) const {
    // A buffer without a size is refused, as there would be no bound for the copy.
    if (store_ == nullptr || (buffer != nullptr && size == nullptr))
        return RegStatus::InvalidArgument;
    return store_->impl_->read(hive_, path_, [&](const RegKeyNode& key) {
        const RegValue* value = key.findValue(name);
        if (value == nullptr)
            return RegStatus::NotFound;
        if (type != nullptr)
            *type = value->type;
        // With neither size nor buffer the call tells only whether the value exists and, if asked,
        // its type.
        if (size == nullptr)
            return RegStatus::Ok;
        // The capacity must be taken before `*size` is overwritten. For a 5-byte value and `*size`
        // 4, the caller gets 5 and MoreData, with the buffer untouched; a second call with 5
        // succeeds. The type is already set in either case.
        const std::size_t available = buffer != nullptr ? *size : 0;
        *size = value->data.size();
        if (value->data.size() > available)
            return RegStatus::MoreData;
        // An empty value can get here with a null buffer, which must not be passed to memcpy.
        if (!value->data.empty())
            std::memcpy(buffer, value->data.data(), value->data.size());
        return RegStatus::Ok;
    });
}

std::optional<std::string> RegistryKey::readString(std::string_view name, std::size_t bufferBytes,
                                                   StringTypes accepted) const {
    std::optional<std::string> text;
    if (store_ == nullptr)
        return text;
    // The status is ignored: a missing key, a missing value and an unsuitable value alike leave
    // `text` empty.
    store_->impl_->read(hive_, path_, [&](const RegKeyNode& key) {
        const RegValue* value = key.findValue(name);
        const bool typeAccepted =
            value != nullptr &&
            (value->type == ValueType::String || (value->type == ValueType::ExpandString &&
                                                  accepted == StringTypes::PlainOrExpandable));
        // The terminator counts against the buffer, as it would in the caller's array.
        if (typeAccepted && !value->data.empty() && value->data.back() == 0 &&
            value->data.size() <= bufferBytes)
            text.emplace(reinterpret_cast<const char*>(value->data.data()));
        return RegStatus::Ok;
    });
    return text;
}

std::optional<std::uint32_t> RegistryKey::readDWord(std::string_view name) const {
    std::optional<std::uint32_t> number;
    if (store_ == nullptr)
        return number;
    store_->impl_->read(hive_, path_, [&](const RegKeyNode& key) {
        const RegValue* value = key.findValue(name);
        if (value != nullptr && value->type == ValueType::DWord && value->data.size() == 4) {
            // Least significant byte first: 78 56 34 12 gives 0x12345678. The last byte is widened
            // to unsigned before the shift, since a byte of 0x80 or more shifted by 24 does not
            // fit a signed int.
            const auto& d = value->data;
            number = d[0] | d[1] << 8 | d[2] << 16 | std::uint32_t{d[3]} << 24;
        }
        return RegStatus::Ok;
    });
    return number;
}

RegStatus RegistryKey::setString(std::string_view name, std::string_view value) {
    return setValue(name, ValueType::String, terminated(value));
}

RegStatus RegistryKey::setExpandString(std::string_view name, std::string_view value) {
    return setValue(name, ValueType::ExpandString, terminated(value));
}

// Writes the byte order that readDWord expects: 0x12345678 is stored as 78 56 34 12.
RegStatus RegistryKey::setDWord(std::string_view name, std::uint32_t value) {
    return setValue(name, ValueType::DWord,
                    {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                     static_cast<std::uint8_t>(value >> 16),
                     static_cast<std::uint8_t>(value >> 24)});
}

RegStatus RegistryKey::setBinary(std::string_view name, const std::vector<std::uint8_t>& value) {
    return setValue(name, ValueType::Binary, value);
}

// The other setters end here, so the checks for a closed key, the name and the access live in one
// place. They run before any lock is taken or file read.
RegStatus RegistryKey::setValue(std::string_view name, ValueType type,
                                const std::vector<std::uint8_t>& bytes) {
    if (store_ == nullptr || !isStorableName(name))
        return RegStatus::InvalidArgument;
    if (access_ != KeyAccess::Write)
        return RegStatus::AccessDenied;
    return store_->impl_->changeKey(hive_, path_, [&](RegKeyNode& key, bool& changed) {
        // When this is false the call still returns Ok, but the file is not rewritten.
        changed = key.setValue(name, type, bytes);
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::deleteValue(std::string_view name) {
    if (store_ == nullptr)
        return RegStatus::InvalidArgument;
    if (access_ != KeyAccess::Write)
        return RegStatus::AccessDenied;
    // NotFound covers both a missing key and a missing value, and neither case writes the file.
    return store_->impl_->changeKey(hive_, path_, [&](RegKeyNode& key, bool& changed) {
        changed = key.removeValue(name);
        return changed ? RegStatus::Ok : RegStatus::NotFound;
    });
}

// Each call reads the hive afresh, so indexes can shift between calls when keys are added or
// removed. Use subKeyNames for a list taken at one moment. `name` may be null to test only whether
// the index exists.
RegStatus RegistryKey::enumSubKey(std::size_t index, std::string* name) const {
    if (store_ == nullptr)
        return RegStatus::InvalidArgument;
    return store_->impl_->read(hive_, path_, [&](const RegKeyNode& key) {
        if (index >= key.subKeys.size())
            return RegStatus::NoMoreItems;
        if (name != nullptr)
            *name = key.subKeys[index].name;
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::enumValue(std::size_t index, std::string* name) const {
    if (store_ == nullptr)
        return RegStatus::InvalidArgument;
    return store_->impl_->read(hive_, path_, [&](const RegKeyNode& key) {
        if (index >= key.values.size())
            return RegStatus::NoMoreItems;
        if (name != nullptr)
            *name = key.values[index].name;
        return RegStatus::Ok;
    });
}

// Names are copied under a single read, so the list is consistent and stays usable after later
// changes. It is empty for a closed or missing key as well as for one without sub-keys.
std::vector<std::string> RegistryKey::subKeyNames() const {
    std::vector<std::string> names;
    if (store_ != nullptr) {
        store_->impl_->read(hive_, path_, [&](const RegKeyNode& key) {
            for (const auto& subKey : key.subKeys)
                names.push_back(subKey.name);
            return RegStatus::Ok;
        });
    }
    return names;
}

std::vector<std::string> RegistryKey::valueNames() const {
    std::vector<std::string> names;
    if (store_ != nullptr) {
        store_->impl_->read(hive_, path_, [&](const RegKeyNode& key) {
            for (const auto& value : key.values)
                names.push_back(value.name);
            return RegStatus::Ok;
        });
    }
    return names;
}

RegStatus RegistryKey::createSubKey(std::string_view path, RegistryKey* key) const {
    if (store_ == nullptr)
        return RegStatus::InvalidArgument;
    if (access_ != KeyAccess::Write)
        return RegStatus::AccessDenied;
    // This key must still exist, or the result is NotFound; SettingsStore::createKey, by contrast,
    // starts at the root and makes all missing parents.
    const RegStatus status = store_->impl_->create(hive_, path_, path);
    if (status == RegStatus::Ok && key != nullptr) {
        // `key` may be this very key.
        std::string subKeyPath = joinPath(path_, path);
        key->store_ = store_;
        key->hive_ = hive_;
        key->path_ = std::move(subKeyPath);
        key->access_ = KeyAccess::Write;
    }
    return status;
}

RegStatus RegistryKey::deleteSubKeyTree(std::string_view path) const {
    // An empty path is refused because joinPath would then return this key's own path, and the key
    // itself would be deleted.
    if (store_ == nullptr || path.empty())
        return RegStatus::InvalidArgument;
    if (access_ != KeyAccess::Write)
        return RegStatus::AccessDenied;
    return store_->deleteKeyTree(hive_, joinPath(path_, path));
}

} // namespace calden
