/*
 * Builds a throw-away installation for benchmarks: generated catalogue XML or the demo's projects,
 * copied translation and schema files, and settings that point at them. The constructor lays out
 * the files under root_ and then records their paths in the registry hives that hives() locates. A
 * program started with programEnvironment() is led to the same hives, so the directory names in
 * the constructor, hives() and programEnvironment() have to agree. The directory belongs to the
 * QTemporaryDir member, so it lasts only as long as the object.
 */
#include "PlantCatalogue.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "localization/TranslationPath.h"
#include "projects/Catalogue.h"

namespace calden::bench {

namespace {

struct Language {
    std::uint32_t lcid;
    const char* className;
    const char* projectName;
    const char* description;
};

// The hex escapes are UTF-8 bytes, as the XML declaration promises. An escape swallows any hex
// digits that follow it, so the character after one must not be 0-9 or a-f.
const Language kLanguages[] = {
    {1033, "Measuring points of area", "Measuring point", "Transmitter in the plant, 0 to 40 bar"},
    {1031, "Messstellen des Bereichs", "Messstelle", "Messumformer in der Anlage, 0 bis 40 bar"},
    {1036, "Points de mesure de la zone", "Point de mesure",
     "Transmetteur de l\xe2\x80\x99installation, 0 \xc3\xa0 40 bar"},
};

// A "Name" or "Description" element with a text per language.
void appendMultilingual(std::string& xml, const char* element, const char* Language::*text,
                        const std::string& suffix) {
    xml += "      <";
    xml += element;
    xml += ">";
    for (const Language& language : kLanguages) {
        xml += "<locale lcid=\"" + std::to_string(language.lcid) + "\">";
        // Text and suffix go in unescaped, so neither may contain XML markup characters. With
        // className and the suffix "3" the German entry reads "Messstellen des Bereichs 3".
        xml += language.*text;
        xml += " " + suffix + "</locale>";
    }
    xml += "</";
    xml += element;
    xml += ">\n";
}

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is closed before
    // anything reads it.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

std::string PlantCatalogueXml(int classes, int projectsPerClass) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProjectList>\n";
    // Runs on across classes so that tags stay unique: with 200 projects per class, the second
    // class starts at PT-100200.
    int project = 0;
    for (int c = 1; c <= classes; ++c) {
        const std::string id = std::to_string(c);
        xml += "  <ProjectClass id=\"" + id + "\">\n";
        appendMultilingual(xml, "Name", &Language::className, id);
        appendMultilingual(xml, "Description", &Language::description, "(area " + id + ")");
        for (int p = 0; p < projectsPerClass; ++p, ++project) {
            const std::string tag = "PT-" + std::to_string(100000 + project);
            xml += "    <Project name=\"" + tag + "\" path=\"" + tag + ".pfr\" deviceTag=\"" + tag +
                   "\" offlineDlg=\"OfflineParameters\" onlineDlg=\"OnlineValues\">\n";
            appendMultilingual(xml, "Name", &Language::projectName, tag);
            appendMultilingual(xml, "Description", &Language::description, tag);
            xml += "    </Project>\n";
        }
        xml += "  </ProjectClass>\n";
    }
    return xml + "</ProjectList>\n";
}

PlantInstallation::PlantInstallation(Catalogue catalogue) {
    if (!directory_.isValid())
        throw std::runtime_error("no temporary directory");
    root_ = directory_.path().toStdString();
    if (catalogue == Catalogue::Plant) {
        write(catalogueFile(), PlantCatalogueXml(kPlantClasses, kProjectsPerClass));
    } else {
        std::filesystem::create_directories(root_ + "/projects");
        // Without the recursive option, copy takes only the files directly inside a directory, not
        // its subdirectories.
        std::filesystem::copy(CALDEN_SOURCE_DIR "/demo/projects", root_ + "/projects");
    }
    std::filesystem::copy(CALDEN_SOURCE_DIR "/Translation", translationDirectory());
    std::filesystem::copy(CALDEN_SOURCE_DIR "/demo/schema", root_ + "/schema");

    SettingsStore settings(hives());
    RegistryKey machine;
    settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
    // Has to stay the folder of catalogueFile().
    machine.setString(kProjectPathValue, root_ + "/projects/");
    RegistryKey schema;
    settings.createKey(HKEY_LOCAL_MACHINE, kSchemaPathsKey, &schema);
    schema.setString("value0", root_ + "/schema/");
    RegistryKey files;
    settings.createKey(HKEY_LOCAL_MACHINE, kFilesKey, &files);
    files.setString(kTranslationPathValue, translationDirectory());
    RegistryKey user;
    settings.createKey(HKEY_CURRENT_USER, kProductKey, &user);
    // The same number as the German lcid in kLanguages.
    user.setDWord("CurrentLanguage", kGerman);
}

HiveLocations PlantInstallation::hives() const {
    return {{root_ + "/etc/calden/machine.reg"},
            root_ + "/config/calden/user.reg",
            root_ + "/data/calden/classes.reg"};
}

std::map<QString, QString> PlantInstallation::programEnvironment() const {
    const QString root = QString::fromStdString(root_);
    // The startup benchmark lays these over the system environment, replacing variables of the
    // same name. Nothing is created at the bus path, so the program does not reach the user's own
    // session bus.
    return {
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
        {QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/etc")},
        {QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config")},
        {QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data")},
        {QStringLiteral("CALDEN_SIMULATED_PLANT"), root + QStringLiteral("/plant.xml")},
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
         QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus")},
    };
}

} // namespace calden::bench
