#pragma once

#include <string>

#include "app/CommandLine.h"
#include "platform/Registry.h"

namespace calden {

// What the local server's registration needs to know about this installation.
struct ServerPaths {
    std::string executable;          // full path, written as each class's local server
    std::string interfaceFile;       // Calden.interfaces.xml, registered as the type library
    std::string activationDirectory; // where the session bus looks for activation files
};

// The running installation: this executable; the interface file installed beside it in
// ../share/calden, else the one of the checkout it was built from; and
// $XDG_DATA_HOME/dbus-1/services (default ~/.local/share/dbus-1/services).
ServerPaths FindServerPaths();

// Writes the classes hive entries of the program's classes, its application identifier and its
// interface description, and one bus activation file per served name. Failures are ignored:
// whatever can be written is written.
void RegisterServer(SettingsStore& settings, const ServerPaths& paths);

// Removes what RegisterServer writes. The shared "AppID" and "CLSID" keys stay, even empty.
void UnregisterServer(SettingsStore& settings, const ServerPaths& paths);

// What start-up does with the registration, by the command line.
enum class RegistrationStep {
    Keep,        // "Embedding" or "Automation": started for a client; leave it as it is
    Remove,      // "Unregister" or "Unregserver": remove it, then end
    WriteAndEnd, // "Register" or "Regserver": write it, then end
    WriteAndRun, // a normal start refreshes it every time
};
RegistrationStep ChooseRegistrationStep(const CommandLine& commandLine);

// Whether the run ends after the registration step, so that it needs no window.
inline bool EndsAfterRegistration(RegistrationStep step) {
    return step == RegistrationStep::Remove || step == RegistrationStep::WriteAndEnd;
}

} // namespace calden
