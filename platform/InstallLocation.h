#pragma once

#include <filesystem>

namespace calden {

// Where an installed program finds what it ships, told from the place of its own executable,
// so that an installation moved to another prefix (or unpacked anywhere) still works:
//   <prefix>/bin/calden            the executable
//   <prefix>/share/calden          translations, help and about pages, the interface
//                                  description, the schema and the demo
//   <prefix>/etc/xdg/calden        the machine settings (/etc/xdg/calden for the prefix /usr)
struct InstallLocation {
    std::filesystem::path prefix;
    std::filesystem::path dataDirectory;
    std::filesystem::path machineSettingsDirectory;

    // The installation that holds `executable` (an absolute path).
    static InstallLocation ofExecutable(const std::filesystem::path& executable);
};

// The running program's own executable, resolved; empty when the system cannot tell.
std::filesystem::path RunningExecutable();

// True for a program run from the build tree it was built in: it uses the checkout's files.
bool RunsFromBuildTree();

// The installation of the running program.
InstallLocation RunningInstallation();

// The device descriptions the program ships (the checkout's for a program run from its build
// tree).
std::filesystem::path ShippedDeviceDescriptions();

} // namespace calden
