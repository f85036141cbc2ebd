// Runs the real program with -RegServer and -UnregServer where there is no display at all, as an
// installer or an SSH session would.

#include <filesystem>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

// Relative to HKEY_CLASSES_ROOT. The key's default value is the path of the executable that
// registered itself.
constexpr const char* kTranslateServer =
    "CLSID\\{B55018D9-A650-4D61-A0DB-78F1BE0FB279}\\LocalServer32";

// The program's environment and the hives the test reads are both derived from the same temporary
// directory, so the test sees what the program wrote and each test starts with a new directory.
class ProgramRegistrationTest : public testing::Test {
protected:
    struct Run {
        int exitCode = -1;
        std::string errors;
    };
    Run run(const QString& argument) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CALDEN_EXECUTABLE), {argument});
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning Run does not allow.
        EXPECT_TRUE(program.waitForFinished(60'000)) << "calden did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return {program.exitCode(), program.readAllStandardError().toStdString()};
    }
    // Builds a new store on each call, so nothing is carried over from before the program ran. A
    // key that cannot be opened gives nullopt, which is how the test sees a removed registration.
    std::optional<std::string> localServer() {
        SettingsStore settings(test::HivesIn(root));
        RegistryKey key;
        if (settings.openKey(HKEY_CLASSES_ROOT, kTranslateServer, KeyAccess::Read, &key) !=
            RegStatus::Ok)
            return std::nullopt;
        return key.readString("", 4096);
    }

    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so they are
    // members declared before it.
    int argc = 1;
    char name[13] = "registration";
    char* argv[2] = {name, nullptr};
    const QCoreApplication application{argc, argv};
    const test::TemporaryDirectory root;
    QProcessEnvironment environment = test::TerminalEnvironmentIn(root);
    // Resolved to the path without symbolic links, because the program registers itself under that
    // form.
    const std::string executable =
        QFileInfo(QStringLiteral(CALDEN_EXECUTABLE)).canonicalFilePath().toStdString();
};

TEST_F(ProgramRegistrationTest, RegServerAndUnregServerNeedNoDisplay) {
    const std::string serviceFile = root.file("data/dbus-1/services/Calden.TranlateObj.service");

    const Run registered = run(QStringLiteral("-RegServer"));
    EXPECT_EQ(registered.exitCode, 0) << registered.errors;
    EXPECT_EQ(localServer(), executable);
    EXPECT_TRUE(std::filesystem::exists(serviceFile));

    // Runs on what the first run left behind; without that registration the removal checks would
    // prove nothing.
    const Run removed = run(QStringLiteral("-UnregServer"));
    EXPECT_EQ(removed.exitCode, 0) << removed.errors;
    EXPECT_EQ(localServer(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(serviceFile));
}

TEST_F(ProgramRegistrationTest, ARegistrationThatFailsEndsWithItsReasonInTheUsersLanguage) {
    {
        // Stored before the program starts, since the German message expected below depends on it.
        // The scope ends the key and the store before the run.
        SettingsStore settings(test::HivesIn(root));
        RegistryKey user;
        ASSERT_EQ(settings.createKey(HKEY_CURRENT_USER, kProductKey, &user), RegStatus::Ok);
        user.setDWord("CurrentLanguage", 1031);
    }
    // The bus's folder cannot be made: a file stands where it belongs, even for root.
    root.write("data/dbus-1", "a file, not a folder");

    const Run registered = run(QStringLiteral("/regserver"));
    EXPECT_EQ(registered.exitCode, 1);
    // The match stops where the technical details begin, as their wording comes from the system.
    EXPECT_THAT(registered.errors,
                testing::HasSubstr("calden: Die Registrierung für andere Programme kann nicht in "
                                   "„" +
                                   root.file("data/dbus-1/services/Calden.TranlateObj.service") +
                                   "“ geschrieben werden: Die Datei oder ihr Ordner kann nicht "
                                   "geschrieben werden. Technische Details (auf Englisch): "));
    EXPECT_EQ(localServer(), executable) << "what can be written is written";
}

} // namespace
} // namespace calden
