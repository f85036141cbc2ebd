#include "platform/InstallLocation.h"

#include <iterator>
#include <system_error>

namespace calden {

namespace {

// A directory of the installation: relative ones lie under the prefix, absolute ones were fixed
// when the program was configured.
std::filesystem::path underPrefix(const std::filesystem::path& prefix, const char* directory) {
    return prefix / directory;
}

bool isWithin(const std::filesystem::path& file, const std::filesystem::path& directory) {
    const auto relative = file.lexically_relative(directory);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

InstallLocation InstallLocation::ofExecutable(const std::filesystem::path& executable) {
    // The prefix is what remains of the executable's folder without the binary directory.
    std::filesystem::path prefix = executable.lexically_normal().parent_path();
    const std::filesystem::path binary(CALDEN_INSTALL_BINDIR);
    if (binary.is_relative()) {
        for (auto step = std::distance(binary.begin(), binary.end()); step > 0; --step)
            prefix = prefix.parent_path();
    }
    InstallLocation location;
    location.prefix = prefix;
    location.dataDirectory = underPrefix(prefix, CALDEN_INSTALL_DATADIR) / "calden";
    // The configuration of a program installed under /usr lies in /etc, as for every other
    // program of the system; other prefixes keep their own.
    const std::filesystem::path configuration = underPrefix(
        prefix == "/usr" ? std::filesystem::path("/") : prefix, CALDEN_INSTALL_SYSCONFDIR);
    location.machineSettingsDirectory = configuration / "xdg";
    return location;
}

std::filesystem::path RunningExecutable() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable;
}

bool RunsFromBuildTree() {
    return isWithin(RunningExecutable(), CALDEN_BUILD_DIR);
}

InstallLocation RunningInstallation() {
    return InstallLocation::ofExecutable(RunningExecutable());
}

std::filesystem::path ShippedDeviceDescriptions() {
    if (RunsFromBuildTree())
        return CALDEN_SOURCE_DIR "/demo/descriptions";
    return RunningInstallation().dataDirectory / "demo" / "descriptions";
}

} // namespace calden
