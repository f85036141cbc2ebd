/*
 * Gives tests a throwaway directory tree and keeps settings inside it. HivesIn passes hive paths
 * to a store directly, while IsolatedSettings redirects the XDG variables of the whole process,
 * and TerminalEnvironmentIn prepares a copy of the environment for a child process.
 */
#include "support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace calden::test {

TemporaryDirectory::TemporaryDirectory() {
    if (!directory_.isValid())
        throw std::runtime_error("cannot create a temporary directory");
    // Kept as a std::string because path() hands out a reference.
    path_ = directory_.path().toStdString();
}

std::string TemporaryDirectory::file(const std::string& relative) const {
    return path_ + "/" + relative;
}

std::string TemporaryDirectory::write(const std::string& relative,
                                      const std::string& content) const {
    const std::filesystem::path target = file(relative);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << content;
    // Catches a failed open too, since writing to an unopened stream sets its fail state.
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
    return target.string();
}

std::string ReadFileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The machine hive lies under etc/calden here but under etc/xdg/calden in IsolatedSettings, so the
// two layouts are not interchangeable.
HiveLocations HivesIn(const TemporaryDirectory& root) {
    HiveLocations locations;
    locations.machineCandidates = {root.file("etc/calden/machine.reg")};
    locations.userFile = root.file("config/calden/user.reg");
    locations.classesFile = root.file("data/calden/classes.reg");
    return locations;
}

namespace {
// The destructor restores exactly these names, so a variable newly set in the constructor must be
// listed here too.
const char* const kVariables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"};
}

IsolatedSettings::IsolatedSettings() {
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        // An unset variable is stored as nullopt, apart from one set to an empty text, so that the
        // destructor can unset it again.
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    setenv("XDG_CONFIG_HOME", root_.file("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", root_.file("etc/xdg").c_str(), 1);
    setenv("XDG_DATA_HOME", root_.file("data").c_str(), 1);
}

IsolatedSettings::~IsolatedSettings() {
    // Runs before root_ is destroyed, so the variables stop naming the directory before it is
    // removed.
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

std::string IsolatedSettings::machineHive() const {
    return root_.file("etc/xdg/calden/machine.reg");
}
std::string IsolatedSettings::userHive() const {
    return root_.file("config/calden/user.reg");
}
std::string IsolatedSettings::classesHive() const {
    return root_.file("data/calden/classes.reg");
}

QProcessEnvironment TerminalEnvironmentIn(const TemporaryDirectory& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    // Replaces inherited values; the folders themselves are not created here.
    for (const auto& [variable, folder] :
         {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_DIRS", "etc"},
          std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"}})
        environment.insert(QString::fromLatin1(variable),
                           QString::fromStdString(root.file(folder)));
    return environment;
}

} // namespace calden::test
