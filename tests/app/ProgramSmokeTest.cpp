// Starts the real program on a copy of the demo, offscreen, and ends it the way a desktop
// session does: with SIGTERM.

#include <csignal>
#include <map>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "app/CCaldenApp.h"
#include "platform/Registry.h"
#include "support/DemoInstallation.h"
#include "support/FileStamps.h"
#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

// Runs the program on a copy of the demo with `extra` in its environment, and ends it with
// SIGTERM once it is ready to take it.
void runAndEnd(QProcess& program, const test::TemporaryDirectory& root,
               const std::map<QString, QString>& extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [variable, value] : test::InstallDemo(root, 0))
        environment.insert(variable, value);
    for (const auto& [variable, value] : extra)
        environment.insert(variable, value);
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
    if (program.waitForStarted()) {
        program.terminate();
        program.waitForFinished(90'000);
    }
}

// What a window that came up on the demo leaves in the user's settings: English applied, the
// stored project kept.
void expectLanguageAppliedAndProjectKept(const test::TemporaryDirectory& root) {
    SettingsStore after(test::HivesIn(root));
    RegistryKey user;
    ASSERT_EQ(after.openKey(HKEY_CURRENT_USER, kProductKey, KeyAccess::Read, &user), RegStatus::Ok);
    EXPECT_EQ(user.readDWord("CurrentLanguage"), 1033u);
    EXPECT_EQ(user.readDWord("CurrentProject"), 0u);
}

class ProgramSmokeTest : public testing::Test {
protected:
    int argc = 1;
    char name[6] = "smoke";
    char* argv[2] = {name, nullptr};
    const QCoreApplication application{argc, argv};
    const test::TemporaryDirectory root;
    QProcess program;
};

TEST_F(ProgramSmokeTest, StartsOnTheDemoOpensTheStoredProjectAndEndsCleanlyOnSigterm) {
    runAndEnd(program, root);
    ASSERT_EQ(program.state(), QProcess::NotRunning) << "calden did not end";
    const QByteArray errors = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    // The window came up: it applied the language and kept the stored project.
    expectLanguageAppliedAndProjectKept(root);
    SettingsStore after(test::HivesIn(root));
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

TEST_F(ProgramSmokeTest, WithoutASessionBusTheProgramRunsAndSaysSoInOneLine) {
    runAndEnd(program, root,
              {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                QString::fromStdString("unix:path=" + root.file("no-bus"))}});
    ASSERT_EQ(program.state(), QProcess::NotRunning) << "calden did not end";
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("calden: no session bus"))) << errors.toStdString();
}

TEST_F(ProgramSmokeTest, AskedToEndWhenShownTheProgramEndsOnItsOwnOnceItsWindowIsPainted) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [variable, value] : test::InstallDemo(root, 0))
        environment.insert(variable, value);
    environment.insert(QStringLiteral("CALDEN_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CALDEN_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForFinished(90'000)) << "calden did not end";
    const QByteArray errors = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    // It ended after the window had come up: the language was applied, the project kept.
    expectLanguageAppliedAndProjectKept(root);
}

TEST_F(ProgramSmokeTest, AReturningUsersStartWritesNoFileButMendsAChangedRegistration) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [variable, value] : test::InstallDemo(root, 0))
        environment.insert(variable, value);
    environment.insert(QStringLiteral("CALDEN_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    const auto startAndEndWhenShown = [&] {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(CALDEN_EXECUTABLE), {});
        ASSERT_TRUE(run.waitForFinished(90'000)) << "calden did not end";
        const QByteArray errors = run.readAllStandardError();
        ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        ASSERT_EQ(run.exitCode(), 0) << errors.toStdString();
    };
    startAndEndWhenShown(); // the first start registers the program and keeps the language

    // The stored project is opened again, and nothing is written: no settings, no registration.
    const test::FileStamps before = test::StampFilesIn(root.path());
    startAndEndWhenShown();
    EXPECT_EQ(test::ChangedFiles(before, test::StampFilesIn(root.path())), "");
    expectLanguageAppliedAndProjectKept(root);

    // Another program's registration took a name, and an activation file went: both come back.
    const std::string localServer = "CLSID\\{B55018D9-A650-4D61-A0DB-78F1BE0FB279}\\LocalServer32";
    {
        SettingsStore settings(test::HivesIn(root));
        RegistryKey key;
        ASSERT_EQ(settings.openKey(HKEY_CLASSES_ROOT, localServer, KeyAccess::Write, &key),
                  RegStatus::Ok);
        key.setString("", "/opt/other/calden");
    }
    const std::string activation = "data/dbus-1/services/Calden.Callback.service";
    ASSERT_TRUE(QFile::remove(QString::fromStdString(root.file(activation))));
    const test::FileStamps changed = test::StampFilesIn(root.path());
    startAndEndWhenShown();
    EXPECT_EQ(test::ChangedFiles(changed, test::StampFilesIn(root.path())),
              "written data/calden/classes.reg\nadded " + activation + "\n");
    SettingsStore after(test::HivesIn(root));
    RegistryKey server;
    ASSERT_EQ(after.openKey(HKEY_CLASSES_ROOT, localServer, KeyAccess::Read, &server),
              RegStatus::Ok);
    EXPECT_EQ(server.readString("", 4096),
              QFileInfo(QStringLiteral(CALDEN_EXECUTABLE)).canonicalFilePath().toStdString());
}

} // namespace
} // namespace calden
