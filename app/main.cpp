// Entry of the calden program.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "app/CCaldenApp.h"
#include "platform/QtUserServices.h"
#include "platform/Registry.h"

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

} // namespace

int main(int argc, char* argv[]) {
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

    calden::SettingsStore settings(calden::HiveLocations::fromEnvironment());
    calden::QtUserServices services;
    calden::CCaldenApp app(settings, services);
    return app.InitInstance(std::vector<std::string>(argv + 1, argv + argc));
}
