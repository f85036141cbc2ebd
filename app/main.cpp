// Entry of the calden program.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>

#include "app/CCaldenApp.h"
#include "app/CommandLine.h"
#include "app/ProgramInformation.h"
#include "app/ServerRegistration.h"
#include "dtm/Scheduler.h"
#include "dtmui/ReportPrinter.h"
#include "dtmui/TransferReviewDialog.h"
#include "links/described/DescribedDeviceTypes.h"
#include "links/modbus/ModbusLinkFactory.h"
#include "links/simulated/SimulatedLinkFactory.h"
#include "links/simulated/SimulatedPlant.h"
#include "platform/InstallLocation.h"
#include "platform/QtUserServices.h"
#include "platform/Registry.h"
#include "pluginframe/PlugInFrameFactory.h"

namespace {

// Qt aborts without a usable display; say so in plain words before trying.
bool displayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0')
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Where the simulated field devices keep what they hold between runs: CALDEN_SIMULATED_PLANT
// when set, else beside the user's other data.
std::string simulatedPlantPath() {
    if (std::string path = environmentValue("CALDEN_SIMULATED_PLANT"); !path.empty())
        return path;
    std::string dataHome = environmentValue("XDG_DATA_HOME");
    if (dataHome.empty())
        dataHome = environmentValue("HOME") + "/.local/share";
    return dataHome + "/calden/simulated-plant.xml";
}

// An installed program's user meets the demo plant's devices as shipped on their first start.
void seedSimulatedPlant(const std::string& path) {
    std::error_code error;
    if (calden::RunsFromBuildTree() || std::filesystem::exists(path, error))
        return;
    const std::filesystem::path shipped =
        calden::RunningInstallation().dataDirectory / "demo" / "simulated-plant.xml";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::filesystem::copy_file(shipped, path, error);
}

// The device types the program ships descriptions of. A folder that cannot be read, or a
// description in it that is refused, is said on stderr: the devices of those types are then
// shown as of a type without its DTM.
calden::pluginframe::DeviceTypeCatalogue shippedDeviceTypes() {
    const std::string folder = calden::ShippedDeviceDescriptions().string();
    calden::pluginframe::DescribedDeviceTypes shipped =
        calden::pluginframe::LoadDescribedDeviceTypes(folder);
    if (!shipped.folderRead)
        std::fprintf(stderr, "calden: the device descriptions in %s could not be read.\n",
                     folder.c_str());
    for (const std::string& refused : shipped.refused)
        std::fprintf(stderr, "calden: the device description %s is refused.\n", refused.c_str());
    return std::move(shipped.catalogue);
}

// "Register" and "Unregister" run without a window system, so they work from an installer or an
// SSH session: the same start-up steps end before anything needs a display.
int registrationOnly(int argc, char* argv[], const std::vector<std::string>& arguments) {
    const QCoreApplication application(argc, argv);
    calden::SettingsStore settings(calden::HiveLocations::fromEnvironment());
    calden::QtUserServices services;
    calden::CCaldenApp app(settings, services, calden::FindServerPaths());
    return app.InitInstance(arguments);
}

// "--version" and "--help" answer before anything else: no window, display, settings or bus.
int printOnly(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // A closed or full output is a failure, as for other command line tools.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const calden::CommandLine commandLine = calden::CommandLine::Parse(arguments);
    if (const auto information = calden::InformationToPrint(commandLine))
        return printOnly(*information);
    if (calden::EndsAfterRegistration(calden::ChooseRegistrationStep(commandLine)))
        return registrationOnly(argc, argv, arguments);

    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "calden: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Start calden from a desktop session, or under a virtual display with "
                     "xvfb-run.\n");
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calden"));
    QApplication::setApplicationVersion(QStringLiteral(CALDEN_VERSION));
    // The desktop entry's id: the desktop shows the window under the entry's name and icon.
    QApplication::setDesktopFileName(QStringLiteral("com.tolvik.Calden"));

    calden::SettingsStore settings(calden::HiveLocations::fromEnvironment());
    calden::QtUserServices services;

    // The plug-in frame: the project's own control with simulated DTMs and devices.
    calden::pluginframe::QtScheduler scheduler;
    const std::string plantPath = simulatedPlantPath();
    seedSimulatedPlant(plantPath);
    const calden::pluginframe::DeviceTypeCatalogue shippedTypes = shippedDeviceTypes();
    calden::pluginframe::SimulatedPlant plant(shippedTypes, plantPath);
    if (calden::pluginframe::DtmMessage reason; !plant.load(&reason)) {
        const calden::pluginframe::DtmTexts english; // the language is not chosen yet
        const std::string error =
            english.message("PlantNotRead", {plantPath, english.message(reason)});
        std::fprintf(stderr, "calden: %s The simulated devices start afresh.\n", error.c_str());
    }
    calden::pluginframe::DialogPrintTarget printTarget;
    calden::pluginframe::DialogTransferReviewer reviewer;

    // Devices without a connection are in the simulated plant; those on the plant network are
    // described by the descriptions the program ships or their projects bring.
    calden::pluginframe::SimulatedLinkFactory simulatedLinks(plant);
    calden::pluginframe::ModbusLinkFactory modbusLinks(
        {}, calden::ShippedDeviceDescriptions().string(), shippedTypes);

    calden::CCaldenApp app(settings, services, calden::FindServerPaths());
    return app.InitInstance(
        arguments, calden::pluginframe::MakePlugInFrameFactory({app.classes(),
                                                                scheduler,
                                                                {simulatedLinks, modbusLinks},
                                                                printTarget,
                                                                reviewer,
                                                                services}));
}
