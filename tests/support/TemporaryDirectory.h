#pragma once

#include <map>
#include <optional>
#include <string>

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "platform/Registry.h"

namespace calden::test {

// A directory removed with everything in it at the end of the test.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;
    // Writes `content` to the relative path, creating its directories.
    std::string write(const std::string& relative, const std::string& content) const;

private:
    QTemporaryDir directory_;
    std::string path_;
};

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string ReadFileContent(const std::string& path);

// Hive files inside `root` (etc/calden/machine.reg, config/calden/user.reg,
// data/calden/classes.reg), for a settings store of the test's own.
HiveLocations HivesIn(const TemporaryDirectory& root);

// The environment of a terminal without a desktop session (no display, no window system) whose
// user's home and settings lie inside `root`, for running the real program as a user would.
QProcessEnvironment TerminalEnvironmentIn(const TemporaryDirectory& root);

// Points the XDG variables (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME) at a temporary
// directory for the lifetime of the object, so that no test touches a real user's settings.
class IsolatedSettings {
public:
    IsolatedSettings();
    ~IsolatedSettings();
    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;

    const TemporaryDirectory& root() const { return root_; }
    std::string machineHive() const; // <root>/etc/xdg/calden/machine.reg
    std::string userHive() const;    // <root>/config/calden/user.reg
    std::string classesHive() const; // <root>/data/calden/classes.reg

private:
    TemporaryDirectory root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace calden::test
