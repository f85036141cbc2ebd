// Starts the real program on a copy of the demo, offscreen, and ends it the way a desktop
// session does: with SIGTERM.

#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "app/CCaldenApp.h"
#include "platform/Registry.h"
#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

TEST(ProgramSmokeTest, StartsOnTheDemoOpensTheStoredProjectAndEndsCleanlyOnSigterm) {
    int argc = 1;
    char name[] = "smoke";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);

    const test::TemporaryDirectory root;
    const QDir demo(QStringLiteral(CALDEN_SOURCE_DIR "/demo/projects"));
    for (const QString& file : demo.entryList(QDir::Files)) {
        const std::string copy = root.write("projects/" + file.toStdString(), "");
        QFile::remove(QString::fromStdString(copy));
        ASSERT_TRUE(QFile::copy(demo.filePath(file), QString::fromStdString(copy)));
    }
    SettingsStore settings(test::HivesIn(root));
    {
        RegistryKey machine;
        ASSERT_EQ(settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine), RegStatus::Ok);
        machine.setString("ProjectPath", root.file("projects/"));
        RegistryKey schema;
        settings.createKey(HKEY_LOCAL_MACHINE, std::string(kProductKey) + "\\SchemaPaths", &schema);
        schema.setString("value0", CALDEN_SOURCE_DIR "/demo/schema/");
        RegistryKey user;
        settings.createKey(HKEY_CURRENT_USER, kProductKey, &user);
        user.setDWord("CurrentProject", 0);
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QString::fromStdString(root.file("etc")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(root.file("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(root.file("data")));
    environment.insert(QStringLiteral("CALDEN_SIMULATED_PLANT"),
                       QString::fromStdString(root.file("plant.xml")));
    program.setProcessEnvironment(environment);
    // The request to end waits, blocked, until the program is ready to take it: no guessing
    // how long start-up takes.
    program.setChildProcessModifier([] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    });
    program.start(QStringLiteral(CALDEN_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(90'000)) << "calden did not end";

    const QByteArray errors = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    // The window came up: it applied the language and kept the stored project.
    SettingsStore after(test::HivesIn(root));
    RegistryKey user;
    ASSERT_EQ(after.openKey(HKEY_CURRENT_USER, kProductKey, KeyAccess::Read, &user), RegStatus::Ok);
    EXPECT_EQ(user.readDWord("CurrentLanguage"), 1033u);
    EXPECT_EQ(user.readDWord("CurrentProject"), 0u);
    // A normal start refreshes the local server's registration, naming this executable.
    RegistryKey server;
    ASSERT_EQ(after.openKey(HKEY_CLASSES_ROOT,
                            "CLSID\\{B55018D9-A650-4D61-A0DB-78F1BE0FB279}\\LocalServer32",
                            KeyAccess::Read, &server),
              RegStatus::Ok);
    EXPECT_EQ(server.readString("", 4096),
              QFileInfo(QStringLiteral(CALDEN_EXECUTABLE)).canonicalFilePath().toStdString());
    RegistryKey progId;
    EXPECT_EQ(after.openKey(HKEY_CLASSES_ROOT, "Calden.TranlateObj", KeyAccess::Read, &progId),
              RegStatus::Ok);
}

} // namespace
} // namespace calden
