#pragma once

#include <optional>
#include <string>

#include <QDBusConnection>

#include "app/CommandLine.h"
#include "app/ServerRegistration.h"
#include "device/PlugInFrame.h"
#include "platform/ClassObjects.h"
#include "platform/Registry.h"
#include "platform/UserServices.h"

namespace calden {

// The application object: settings, user services, class objects and the application lock,
// created before anything else, and the start-up steps that run the main window.
class CCaldenApp {
public:
    // Reads the help file setting; the services and settings are the application's for its
    // whole run. `serverPaths` are what the local server's registration writes (FindServerPaths
    // for the running installation).
    CCaldenApp(SettingsStore& settings, UserServices& services, ServerPaths serverPaths);

    // The start-up steps: command line, class objects, the registration (which ends the run
    // for "Register" and "Unregister"), then the main window run until it closes. Returns the
    // process exit code.
    int InitInstance(const std::vector<std::string>& arguments,
                     PlugInFrameFactory plugInFrameFactory = {});

    const std::string& helpFilePath() const { return helpFilePath_; }
    void setHelpFilePath(std::string path) { helpFilePath_ = std::move(path); }
    ApplicationLock& lock() { return lock_; }
    ClassObjectTable& classes() { return classes_; }
    const CommandLine& commandLine() const { return commandLine_; }
    // The bus other processes reach the program on; the session bus unless set (tests).
    void setBus(QDBusConnection bus) { sessionBus_ = std::move(bus); }

private:
    SettingsStore& settings_;
    UserServices& services_;
    const ServerPaths serverPaths_;
    ApplicationLock lock_;
    ClassObjectTable classes_;
    CommandLine commandLine_;
    std::string helpFilePath_ = kDefaultHelpFile;
    std::optional<QDBusConnection> sessionBus_;
};

} // namespace calden
