#include "app/ServerRegistration.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/BusNames.h"
#include "app/CCaldenModule.h"
#include "platform/HiveTree.h"
#include "platform/InstallLocation.h"
#include "platform/RegFile.h"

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

std::string childPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "\\" + name;
}

bool isShared(std::string_view name) {
    for (const std::string_view shared : kSharedKeys) {
        if (sameName(name, shared))
            return true;
    }
    return false;
}

void writeKeys(SettingsStore& settings, const std::string& path, const RegKeyNode& node) {
    if (!path.empty()) {
        RegistryKey key;
        if (settings.createKey(HKEY_CLASSES_ROOT, path, &key) != RegStatus::Ok)
            return; // its sub-keys cannot be written either
        for (const RegValue& value : node.values)
            key.setValue(value.name, value.type, value.data);
    }
    for (const RegKeyNode& subKey : node.subKeys)
        writeKeys(settings, childPath(path, subKey.name), subKey);
}

void writeScript(SettingsStore& settings, const char* resource, const Placeholders& placeholders) {
    const auto script = loadScript(resource, placeholders);
    if (!script)
        return;
    // Class keys are written afresh, so that nothing of an older registration stays in them.
    if (const RegKeyNode* classes = script->findSubKey("CLSID")) {
        for (const RegKeyNode& classKey : classes->subKeys)
            settings.deleteKeyTree(HKEY_CLASSES_ROOT, childPath("CLSID", classKey.name));
    }
    writeKeys(settings, "", *script);
}

void removeScript(SettingsStore& settings, const char* resource, const Placeholders& placeholders) {
    const auto script = loadScript(resource, placeholders);
    if (!script)
        return;
    for (const RegKeyNode& top : script->subKeys) {
        if (!isShared(top.name)) {
            settings.deleteKeyTree(HKEY_CLASSES_ROOT, top.name);
            continue;
        }
        for (const RegKeyNode& own : top.subKeys)
            settings.deleteKeyTree(HKEY_CLASSES_ROOT, childPath(top.name, own.name));
        if (!sameName(top.name, "TypeLib"))
            continue;
        RegistryKey shared;
        if (settings.openKey(HKEY_CLASSES_ROOT, top.name, KeyAccess::Read, &shared) ==
                RegStatus::Ok &&
            shared.subKeyNames().empty() && shared.valueNames().empty())
            settings.deleteKeyTree(HKEY_CLASSES_ROOT, top.name);
    }
}

// The bus splits Exec like a shell command line: a path with a space or another reserved
// character is quoted, and inside the quotes ", `, $ and \ take a backslash.
std::string execArgument(std::string_view path) {
    constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
    if (path.find_first_of(kReserved) == std::string_view::npos)
        return std::string(path);
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

QString activationFile(const ServerPaths& paths, const ActivatedName& name) {
    return QDir(QString::fromStdString(paths.activationDirectory))
        .filePath(QString::fromLatin1(name.busName) + QStringLiteral(".service"));
}

void writeActivationFiles(const ServerPaths& paths) {
    // A line break would end the Exec line early.
    if (paths.executable.find_first_of("\r\n") != std::string::npos)
        return;
    QDir().mkpath(QString::fromStdString(paths.activationDirectory));
    for (const ActivatedName& name : kActivatedNames) {
        const std::string text = std::string("[D-BUS Service]\nName=") + name.busName +
                                 "\nExec=" + execArgument(paths.executable) + " " + name.argument +
                                 "\n";
        QSaveFile file(activationFile(paths, name));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text.data(), static_cast<qint64>(text.size()));
            file.commit();
        }
    }
}

void removeActivationFiles(const ServerPaths& paths) {
    for (const ActivatedName& name : kActivatedNames)
        QFile::remove(activationFile(paths, name));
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

void RegisterServer(SettingsStore& settings, const ServerPaths& paths) {
    const Placeholders placeholders = placeholdersFor(paths);
    writeScript(settings, kApplicationScript, placeholders);
    writeScript(settings, kAppIdScript, placeholders);
    writeScript(settings, kCallbackScript, placeholders);
    writeScript(settings, kTranslateObjScript, placeholders);
    writeScript(settings, kTypeLibScript, placeholders);
    writeActivationFiles(paths);
}

void UnregisterServer(SettingsStore& settings, const ServerPaths& paths) {
    const Placeholders placeholders = placeholdersFor(paths);
    removeScript(settings, kAppIdScript, placeholders);
    removeScript(settings, kCallbackScript, placeholders);
    removeScript(settings, kTranslateObjScript, placeholders);
    removeScript(settings, kTypeLibScript, placeholders);
    removeScript(settings, kApplicationScript, placeholders);
    removeActivationFiles(paths);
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
