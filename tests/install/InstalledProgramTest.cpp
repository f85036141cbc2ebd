// Installs the program the way a user or a package does (cmake --install into a prefix of the
// test's own) and starts the installed program offscreen as a new user of the machine.

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

using testing::HasSubstr;
using testing::IsSupersetOf;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string errors;
};

Outcome run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Outcome result;
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        result.errors = "did not end";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

// cmake --install of this build into `prefix`, staged under `destdir` when one is given.
void install(const std::string& prefix, const std::string& destdir = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DESTDIR"));
    if (!destdir.empty())
        environment.insert(QStringLiteral("DESTDIR"), QString::fromStdString(destdir));
    const Outcome installed = run(QStringLiteral(CALDEN_CMAKE_COMMAND),
                                  {QStringLiteral("--install"), QStringLiteral(CALDEN_BINARY_DIR),
                                   QStringLiteral("--prefix"), QString::fromStdString(prefix)},
                                  environment);
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.errors;
}

std::vector<std::string> filesUnder(const std::string& root) {
    std::vector<std::string> files;
    QDirIterator it(QString::fromStdString(root), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.push_back(
            QDir(QString::fromStdString(root)).relativeFilePath(it.next()).toStdString());
    return files;
}

// A user who has never run the program: their own empty home and XDG folders, no session bus,
// the offscreen display; the program describes its window once shown, then ends.
QProcessEnvironment newUser(const test::TemporaryDirectory& root, const std::string& configDirs) {
    QProcessEnvironment environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys()) {
        if (name == QStringLiteral("PATH") || name.endsWith(QStringLiteral("SAN_OPTIONS")))
            environment.insert(name, system.value(name));
    }
    const auto set = [&](const char* name, const std::string& value) {
        environment.insert(QString::fromLatin1(name), QString::fromStdString(value));
    };
    set("HOME", root.file("home"));
    set("XDG_CONFIG_HOME", root.file("home/.config"));
    set("XDG_DATA_HOME", root.file("home/.local/share"));
    set("XDG_CONFIG_DIRS", configDirs);
    set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root.file("no-bus"));
    set("QT_QPA_PLATFORM", "offscreen");
    set("CALDEN_EXIT_WHEN_SHOWN", "describe");
    return environment;
}

// The user's language as a user who chose it before.
void chooseLanguage(const test::TemporaryDirectory& root, std::uint32_t lcid) {
    SettingsStore settings({{}, root.file("home/.config/calden/user.reg"), {}});
    RegistryKey user;
    ASSERT_EQ(settings.createKey(HKEY_CURRENT_USER, kProductKey, &user), RegStatus::Ok);
    ASSERT_EQ(user.setDWord("CurrentLanguage", lcid), RegStatus::Ok);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    for (const QString& line : QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts))
        result.push_back(line.toStdString());
    return result;
}

class InstalledProgramTest : public testing::Test {
protected:
    int argc = 1;
    char name[10] = "installed";
    char* argv[2] = {name, nullptr};
    const QCoreApplication application{argc, argv};
    const test::TemporaryDirectory root;
};

TEST_F(InstalledProgramTest, InstallsTheProgramItsDataAndTheDesktopFilesInTheGnuDirectories) {
    const std::string prefix = root.file("prefix");
    install(prefix);
    EXPECT_THAT(filesUnder(prefix), IsSupersetOf<std::vector<std::string>>({
                                        "bin/calden",
                                        "bin/calden-device-sim",
                                        "etc/xdg/calden/machine.reg",
                                        "share/calden/Translation/TranslationFile_en.xml",
                                        "share/calden/Translation/TranslationFile_de.xml",
                                        "share/calden/Translation/TranslationFile_fr.xml",
                                        "share/calden/Translation/Calden_de.html",
                                        "share/calden/Translation/AboutFile_fr.htm",
                                        "share/calden/Translation/Calden_Banner.svg",
                                        "share/calden/Calden.interfaces.xml",
                                        "share/calden/schema/FDTDataTypesSchema.xml",
                                        "share/calden/schema/DeviceDescription.xsd",
                                        "share/calden/demo/projects/projects.xml",
                                        "share/calden/demo/projects/PT-101.pfr",
                                        "share/calden/demo/descriptions/generic-device.xml",
                                        "share/calden/demo/descriptions/pressure-transmitter.xml",
                                        "share/applications/com.tolvik.Calden.desktop",
                                        "share/metainfo/com.tolvik.Calden.metainfo.xml",
                                        "share/icons/hicolor/scalable/apps/calden.svg",
                                        "share/man/man1/calden.1",
                                        "share/man/man1/calden-device-sim.1",
                                        "share/dbus-1/services/Calden.TranlateObj.service",
                                        "share/dbus-1/services/Calden.Callback.service",
                                        "share/dbus-1/services/Calden.Application.service",
                                        "var/lib/calden/projects/projects.xml",
                                        "var/lib/calden/projects/PT-101.pfr",
                                    }));
    // The bus starts the installed program for a client.
    EXPECT_EQ(test::ReadFileContent(prefix + "/share/dbus-1/services/Calden.Application.service"),
              "[D-BUS Service]\nName=Calden.Application\nExec=" + prefix +
                  "/bin/calden -Automation\n");

    // The desktop's own checks accept the entry and the software centre's description.
    for (const auto& [tool, arguments] : std::vector<std::pair<QString, QStringList>>{
             {QStringLiteral("desktop-file-validate"),
              {QString::fromStdString(prefix + "/share/applications/com.tolvik.Calden.desktop")}},
             {QStringLiteral("appstreamcli"),
              {QStringLiteral("validate"), QStringLiteral("--no-net"),
               QString::fromStdString(prefix + "/share/metainfo/com.tolvik.Calden.metainfo.xml")}},
         }) {
        const QString found = QStandardPaths::findExecutable(tool);
        ASSERT_FALSE(found.isEmpty()) << tool.toStdString() << " is missing (scripts/setup.sh)";
        const Outcome validated = run(found, arguments);
        EXPECT_EQ(validated.exitCode, 0) << tool.toStdString() << ":\n"
                                         << validated.out << validated.errors;
        EXPECT_THAT(validated.out + validated.errors, testing::Not(HasSubstr("warning")));
    }
}

TEST_F(InstalledProgramTest, ANewUserGetsTheTranslationsTheDemoCatalogueAndTheHelpOfTheInstall) {
    const std::string prefix = root.file("prefix");
    install(prefix);
    chooseLanguage(root, 1031);
    // The machine settings as an installer wrote them, found along XDG_CONFIG_DIRS.
    const Outcome shown =
        run(QString::fromStdString(prefix + "/bin/calden"), {}, newUser(root, prefix + "/etc/xdg"));
    ASSERT_EQ(shown.exitCode, 0) << shown.errors;
    const std::vector<std::string> window = lines(shown.out);
    EXPECT_THAT(window, IsSupersetOf<std::vector<std::string>>({
                            "menu: &Datei",
                            "tree: Druckmessumformer",
                            "tree:   PT-101 Kesselspeisepumpe",
                            "help: " + prefix + "/share/calden/Translation/Calden_de.html",
                        }))
        << shown.out;

    // The user's simulated devices start as the demo plant ships them.
    EXPECT_EQ(test::ReadFileContent(root.file("home/.local/share/calden/simulated-plant.xml")),
              test::ReadFileContent(prefix + "/share/calden/demo/simulated-plant.xml"));

    // Without XDG_CONFIG_DIRS the installation's own machine settings are found all the same.
    const Outcome again = run(QString::fromStdString(prefix + "/bin/calden"), {},
                              newUser(root, root.file("elsewhere")));
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_THAT(lines(again.out), testing::Contains("tree:   PT-101 Kesselspeisepumpe"));
}

TEST_F(InstalledProgramTest, AStagedInstallNamesTheFinalPlacesAndRunsWhereverItLies) {
    const std::string stage = root.file("stage");
    install("/opt/calden", stage);
    const std::string installed = stage + "/opt/calden";
    const std::string settings = test::ReadFileContent(installed + "/etc/xdg/calden/machine.reg");
    EXPECT_THAT(settings, HasSubstr("\"ProjectPath\"=\"/opt/calden/var/lib/calden/projects/\""));
    EXPECT_THAT(settings,
                HasSubstr("\"TranslationPath\"=\"/opt/calden/share/calden/Translation/\""));
    EXPECT_THAT(settings, HasSubstr("\"value0\"=\"/opt/calden/share/calden/schema/\""));
    EXPECT_THAT(settings,
                HasSubstr("\"HelpPath\"=\"/opt/calden/share/calden/Translation/Calden_en.html\""));
    // The plant's project folder is the package's to make, not the staged tree's.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(stage + "/opt/calden/var")));

    // Run where it lies, with machine settings that name the projects and the schema only: the
    // program takes its translations and help from beside itself.
    const std::string projects = root.file("projects");
    QDir().mkpath(QString::fromStdString(projects));
    for (const char* file : {"projects.xml", "PT-101.pfr"}) {
        QFile::copy(QString::fromStdString(installed + "/share/calden/demo/projects/" + file),
                    QString::fromStdString(projects + "/" + file));
    }
    root.write("machine/calden/machine.reg",
               "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\Software\\Tolvik\\Varnel Sendaro]\n"
               "\"ProjectPath\"=\"" +
                   projects +
                   "/\"\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Tolvik\\Varnel Sendaro\\SchemaPaths]\n"
                   "\"value0\"=\"" +
                   installed + "/share/calden/schema/\"\n");
    chooseLanguage(root, 1036);
    const Outcome shown = run(QString::fromStdString(installed + "/bin/calden"), {},
                              newUser(root, root.file("machine")));
    ASSERT_EQ(shown.exitCode, 0) << shown.errors;
    EXPECT_THAT(lines(shown.out),
                IsSupersetOf<std::vector<std::string>>({
                    "menu: &Fichier",
                    "tree: Transmetteurs de pression",
                    "help: " + installed + "/share/calden/Translation/Calden_fr.html",
                }))
        << shown.out;
}

} // namespace
} // namespace calden
