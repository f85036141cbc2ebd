#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A part of the registration that could not be written or removed, and why.
struct RegistrationFailure {
    enum class Reason {
        NotWritable, // the file or its folder cannot be written
        Damaged,     // the classes hive does not parse, so it is left as it is
        // The path holds what the hive's scripts or an activation file cannot hold (a line
        // break, bytes that are not UTF-8): nothing that needs it is written.
        PathNotRegistrable,
    };
    Reason reason;
    std::string file;   // the file concerned; for PathNotRegistrable the path refused
    std::string detail; // the system's own words (English), when it gave any

    bool operator==(const RegistrationFailure&) const = default;
};
using RegistrationFailures = std::vector<RegistrationFailure>;

// Writes the classes hive entries of the program's classes, its application identifier and its
// interface description, and one bus activation file per served name. Whatever can be written
// is written; the failures are returned, empty when everything is in place.
RegistrationFailures RegisterServer(SettingsStore& settings, const ServerPaths& paths);

// Removes what RegisterServer writes. The shared "AppID" and "CLSID" keys stay, even empty.
// Returns what could not be removed.
RegistrationFailures UnregisterServer(SettingsStore& settings, const ServerPaths& paths);

// The Exec value of an activation file that starts `executable` with `argument`, as the bus
// reads it back: the file's own escapes, then the words of a shell command line. Nothing when
// the file cannot hold the path (a line break, bytes that are not UTF-8).
std::optional<std::string> ActivationCommand(std::string_view executable,
                                             std::string_view argument);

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
