// Runs the real program with -RegServer and -UnregServer where there is no display at all, as an
// installer or an SSH session would.

#include <filesystem>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

constexpr const char* kTranslateServer =
    "CLSID\\{B55018D9-A650-4D61-A0DB-78F1BE0FB279}\\LocalServer32";

TEST(ProgramRegistrationTest, RegServerAndUnregServerNeedNoDisplay) {
    int argc = 1;
    char name[] = "registration";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);

    const test::TemporaryDirectory root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(root.file("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QString::fromStdString(root.file("etc")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(root.file("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(root.file("data")));
    const auto run = [&](const QString& argument) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CALDEN_EXECUTABLE), {argument});
        EXPECT_TRUE(program.waitForFinished(60'000)) << "calden did not end";
        const std::string errors = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(program.exitCode(), 0) << errors;
    };
    const auto localServer = [&]() -> std::optional<std::string> {
        SettingsStore settings(test::HivesIn(root));
        RegistryKey key;
        if (settings.openKey(HKEY_CLASSES_ROOT, kTranslateServer, KeyAccess::Read, &key) !=
            RegStatus::Ok)
            return std::nullopt;
        return key.readString("", 4096);
    };
    const std::string serviceFile = root.file("data/dbus-1/services/Calden.TranlateObj.service");

    run(QStringLiteral("-RegServer"));
    const std::string executable =
        QFileInfo(QStringLiteral(CALDEN_EXECUTABLE)).canonicalFilePath().toStdString();
    EXPECT_EQ(localServer(), executable);
    EXPECT_TRUE(std::filesystem::exists(serviceFile));

    run(QStringLiteral("-UnregServer"));
    EXPECT_EQ(localServer(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(serviceFile));
}

} // namespace
} // namespace calden
