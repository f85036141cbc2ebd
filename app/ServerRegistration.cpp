#include "app/ServerRegistration.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/BusNames.h"
#include "app/CCaldenModule.h"
#include "platform/AtomicFile.h"
#include "platform/HiveTree.h"
#include "platform/InstallLocation.h"
#include "platform/RegFile.h"
#include "platform/Utf8.h"

namespace calden {

namespace {

// The registry scripts built into the program, in the order registration writes them.
constexpr const char* kApplicationScript = ":/calden/registry/Calden.Application.reg";
constexpr const char* kAppIdScript = ":/calden/registry/Calden.AppID.reg";
constexpr const char* kCallbackScript = ":/calden/registry/Calden.Callback.reg";
constexpr const char* kTranslateObjScript = ":/calden/registry/Calden.TranslateObj.reg";
constexpr const char* kTypeLibScript = ":/calden/registry/Calden.TypeLib.reg";

// Keys that hold the entries of every program: only this program's sub-keys of them are removed.
// "AppID" and "CLSID" stay even when empty; "TypeLib" goes when nothing else is left in it.
constexpr std::array<std::string_view, 3> kSharedKeys = {"AppID", "CLSID", "TypeLib"};

struct ActivatedName {
    const char* busName;
    const char* argument;
};
// The bus names a client can start the program by; the automation object has its own switch.
constexpr std::array<ActivatedName, 3> kActivatedNames = {{
    {kTranslateObjBusName, "-Embedding"},
    {kCallbackBusName, "-Embedding"},
    {kApplicationBusName, "-Automation"},
}};

using Placeholders = std::vector<std::pair<std::string, std::string>>;

// A text inside "..." of a registry script.
std::string regString(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == '"')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

Placeholders placeholdersFor(const ServerPaths& paths) {
    const std::string helpDirectory =
        std::filesystem::path(paths.interfaceFile).parent_path().string();
    return {{"%MODULE%", regString(paths.executable)},
            {"%APPID%", CCaldenModule::kAppId.toString()},
            {"%TYPELIB%", regString(paths.interfaceFile)},
            {"%HELPDIR%", regString(helpDirectory)}};
}

// The keys of a script with its placeholders filled in; nothing when the result does not parse
// (a path with a line break cannot be written into a script line).
std::optional<RegKeyNode> loadScript(const char* resource, const Placeholders& placeholders) {
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::string text = file.readAll().toStdString();
    for (const auto& [name, value] : placeholders) {
        for (auto at = text.find(name); at != std::string::npos;
             at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    }
    regfile::ParseResult parsed = regfile::parse(text, HKEY_CLASSES_ROOT);
    if (parsed.error)
        return std::nullopt;
    return std::move(parsed.root);
}

bool isShared(std::string_view name) {
    for (const std::string_view shared : kSharedKeys) {
        if (sameName(name, shared))
            return true;
    }
    return false;
}

// Adds the keys and values of `wanted` to `stored`, keeping what else `stored` holds. True when
// anything was missing or different.
bool mergeKeys(RegKeyNode& stored, const RegKeyNode& wanted) {
    bool changed = false;
    for (const RegValue& value : wanted.values)
        changed = stored.setValue(value.name, value.type, value.data) || changed;
    for (const RegKeyNode& subKey : wanted.subKeys) {
        bool created = false;
        RegKeyNode& child = createKey(stored, {subKey.name}, &created);
        changed = mergeKeys(child, subKey) || created || changed;
    }
    return changed;
}

// Class keys are written afresh, so that nothing of an older registration stays in them; a
// class key that is exactly the script's already stays as it is.
bool replaceClassKeys(RegKeyNode& root, const RegKeyNode& script) {
    const RegKeyNode* classes = script.findSubKey("CLSID");
    if (classes == nullptr)
        return false;
    bool changed = false;
    RegKeyNode& storedClasses = createKey(root, {classes->name}, &changed);
    for (const RegKeyNode& classKey : classes->subKeys) {
        RegKeyNode* stored = storedClasses.findSubKey(classKey.name);
        if (stored != nullptr && *stored == classKey)
            continue;
        if (stored != nullptr)
            *stored = classKey;
        else
            storedClasses.subKeys.push_back(classKey);
        changed = true;
    }
    return changed;
}

// Removes the keys of a script; of the keys every program shares, only the script's own sub-keys.
// True when anything was there to remove.
bool removeKeys(RegKeyNode& root, const RegKeyNode& script) {
    bool changed = false;
    for (const RegKeyNode& top : script.subKeys) {
        if (!isShared(top.name)) {
            changed = root.removeSubKey(top.name) || changed;
            continue;
        }
        RegKeyNode* shared = root.findSubKey(top.name);
        if (shared == nullptr)
            continue;
        for (const RegKeyNode& own : top.subKeys)
            changed = shared->removeSubKey(own.name) || changed;
        if (sameName(top.name, "TypeLib") && shared->subKeys.empty() && shared->values.empty())
            changed = root.removeSubKey(top.name) || changed;
    }
    return changed;
}

std::vector<RegKeyNode> loadScripts(const std::vector<const char*>& resources,
                                    const Placeholders& placeholders) {
    std::vector<RegKeyNode> scripts;
    for (const char* resource : resources) {
        if (auto script = loadScript(resource, placeholders))
            scripts.push_back(std::move(*script));
    }
    return scripts;
}

QString activationFile(const ServerPaths& paths, const ActivatedName& name) {
    return QDir(QString::fromStdString(paths.activationDirectory))
        .filePath(QString::fromLatin1(name.busName) + QStringLiteral(".service"));
}

bool holdsLineBreak(std::string_view path) {
    return path.find_first_of("\r\n") != std::string_view::npos;
}

bool isUtf8(std::string_view text) {
    char32_t cp = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = DecodeUtf8(text.substr(at), cp);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// Whether the hive's scripts and the activation files can hold `path`.
bool isRegistrable(std::string_view path) {
    return !holdsLineBreak(path) && isUtf8(path);
}

RegistrationFailure notWritable(std::string file, const std::error_code& error = {}) {
    return {RegistrationFailure::Reason::NotWritable, std::move(file),
            error ? error.message() : std::string()};
}

// A file whose content is already the one wanted is left alone: the bus reloads its
// configuration whenever a file in its service directories changes.
void writeActivationFiles(const ServerPaths& paths, RegistrationFailures& failures) {
    for (const ActivatedName& name : kActivatedNames) {
        const std::optional<std::string> command =
            ActivationCommand(paths.executable, name.argument);
        if (!command)
            return; // told by the caller, which checks the path first
        const std::string text =
            std::string("[D-BUS Service]\nName=") + name.busName + "\nExec=" + *command + "\n";
        const std::string file = activationFile(paths, name).toStdString();
        const atomicfile::ReadResult stored = atomicfile::readFile(file);
        if (stored.status == atomicfile::ReadStatus::Ok && stored.content == text)
            continue;
        std::error_code error;
        std::filesystem::create_directories(paths.activationDirectory, error);
        if (!error)
            error = atomicfile::replaceFile(file, text);
        if (error)
            failures.push_back(notWritable(file, error));
    }
}

void removeActivationFiles(const ServerPaths& paths, RegistrationFailures& failures) {
    for (const ActivatedName& name : kActivatedNames) {
        const std::string file = activationFile(paths, name).toStdString();
        std::error_code error;
        std::filesystem::remove(file, error);
        // A folder that is a file holds no activation file either.
        if (error && error != std::errc::not_a_directory)
            failures.push_back(notWritable(file, error));
    }
}

// What the classes hive's edit returned, as a failure of `settings`' classes file.
void addHiveFailure(RegStatus status, const SettingsStore& settings,
                    RegistrationFailures& failures) {
    if (status == RegStatus::Ok)
        return;
    const std::string& file = settings.locations().classesFile;
    if (status == RegStatus::Damaged)
        failures.push_back({RegistrationFailure::Reason::Damaged, file, {}});
    else
        failures.push_back(notWritable(file));
}

std::string runningExecutable() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationFilePath().toStdString();
    return RunningExecutable().string();
}

} // namespace

ServerPaths FindServerPaths() {
    ServerPaths paths;
    paths.executable = runningExecutable();

    const std::string installed =
        (InstallLocation::ofExecutable(paths.executable).dataDirectory / "Calden.interfaces.xml")
            .string();
    paths.interfaceFile = QFileInfo::exists(QString::fromStdString(installed))
                              ? installed
                              : std::string(CALDEN_CHECKOUT_INTERFACE_FILE);

    // XDG base directories must be absolute; any other value counts as unset.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string base = dataHome != nullptr && *dataHome == '/'
                                 ? std::string(dataHome)
                                 : QDir::homePath().toStdString() + "/.local/share";
    paths.activationDirectory = base + "/dbus-1/services";
    return paths;
}

RegistrationFailures RegisterServer(SettingsStore& settings, const ServerPaths& paths) {
    RegistrationFailures failures;
    // A script with such a path does not parse and is left out; the rest is written.
    for (const std::string* path : {&paths.executable, &paths.interfaceFile}) {
        if (!isRegistrable(*path))
            failures.push_back({RegistrationFailure::Reason::PathNotRegistrable, *path, {}});
    }
    const std::vector<RegKeyNode> scripts = loadScripts(
        {kApplicationScript, kAppIdScript, kCallbackScript, kTranslateObjScript, kTypeLibScript},
        placeholdersFor(paths));
    addHiveFailure(settings.editTree(HKEY_CLASSES_ROOT,
                                     [&scripts](RegKeyNode& root) {
                                         bool changed = false;
                                         for (const RegKeyNode& script : scripts) {
                                             changed = replaceClassKeys(root, script) || changed;
                                             changed = mergeKeys(root, script) || changed;
                                         }
                                         return changed;
                                     }),
                   settings, failures);
    if (isRegistrable(paths.executable))
        writeActivationFiles(paths, failures);
    return failures;
}

RegistrationFailures UnregisterServer(SettingsStore& settings, const ServerPaths& paths) {
    RegistrationFailures failures;
    // Keys go by name: the paths the values held do not matter, and a path the scripts cannot
    // hold must not keep them.
    const std::vector<RegKeyNode> scripts = loadScripts(
        {kAppIdScript, kCallbackScript, kTranslateObjScript, kTypeLibScript, kApplicationScript},
        placeholdersFor(ServerPaths{}));
    addHiveFailure(settings.editTree(HKEY_CLASSES_ROOT,
                                     [&scripts](RegKeyNode& root) {
                                         bool changed = false;
                                         for (const RegKeyNode& script : scripts)
                                             changed = removeKeys(root, script) || changed;
                                         return changed;
                                     }),
                   settings, failures);
    removeActivationFiles(paths, failures);
    return failures;
}

// The bus reads an activation file as a desktop entry (a backslash starts an escape, "\\" is
// one backslash; bytes that are not UTF-8 make it drop the file) and splits Exec as a shell
// would, without expanding anything. A path that needs it is put in single quotes, inside which
// everything is literal but the quote itself, written '\''.
std::optional<std::string> ActivationCommand(std::string_view executable,
                                             std::string_view argument) {
    if (!isRegistrable(executable))
        return std::nullopt;
    constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
    std::string word;
    if (executable.find_first_of(kReserved) == std::string_view::npos) {
        word = executable;
    } else {
        word = "'";
        for (const char c : executable)
            word += c == '\'' ? std::string("'\\''") : std::string(1, c);
        word += '\'';
    }
    std::string command;
    for (const char c : word) {
        if (c == '\\')
            command += '\\';
        command += c;
    }
    return command + " " + std::string(argument);
}

RegistrationStep ChooseRegistrationStep(const CommandLine& commandLine) {
    if (commandLine.embedding || commandLine.automation)
        return RegistrationStep::Keep;
    if (commandLine.unregisterServer)
        return RegistrationStep::Remove;
    if (commandLine.registerServer)
        return RegistrationStep::WriteAndEnd;
    return RegistrationStep::WriteAndRun;
}

} // namespace calden
