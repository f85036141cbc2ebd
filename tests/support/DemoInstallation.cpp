/*
 * Builds an installation for a program under test in three steps: it copies the demo's files,
 * writes the settings that name them, and returns environment variables for starting the program.
 * The files and the settings go into the same temporary directory, so `root` must outlive the
 * program that runs on them. The schema is not copied; its setting names the source tree.
 */
#include "support/DemoInstallation.h"

#include <QDir>
#include <QFile>

#include "platform/Registry.h"

namespace calden::test {

std::map<QString, QString> InstallDemo(const TemporaryDirectory& root, int storedProject) {
    const QDir demo(QStringLiteral(CALDEN_SOURCE_DIR "/demo/projects"));
    for (const QString& file : demo.entryList(QDir::Files)) {
        const std::string copy = root.write("projects/" + file.toStdString(), "");
        // QFile::copy does not overwrite, so the empty file that write() has just made must go
        // first.
        QFile::remove(QString::fromStdString(copy));
        QFile::copy(demo.filePath(file), QString::fromStdString(copy));
    }
    SettingsStore settings(HivesIn(root));
    RegistryKey machine;
    settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
    machine.setString("ProjectPath", root.file("projects/"));
    RegistryKey schema;
    settings.createKey(HKEY_LOCAL_MACHINE, kSchemaPathsKey, &schema);
    schema.setString("value0", CALDEN_SOURCE_DIR "/demo/schema/");
    // Index 0 is stored like other indexes; a negative one leaves CurrentProject unwritten, as
    // before a first choice.
    if (storedProject >= 0) {
        RegistryKey user;
        settings.createKey(HKEY_CURRENT_USER, kProductKey, &user);
        user.setDWord("CurrentProject", static_cast<std::uint32_t>(storedProject));
    }
    return {
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
        {QStringLiteral("XDG_CONFIG_DIRS"), QString::fromStdString(root.file("etc"))},
        {QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(root.file("config"))},
        {QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(root.file("data"))},
        {QStringLiteral("CALDEN_SIMULATED_PLANT"), QString::fromStdString(root.file("plant.xml"))},
    };
}

} // namespace calden::test
