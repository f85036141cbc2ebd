#pragma once

#include <map>
#include <string>

#include <QString>
#include <QTemporaryDir>

#include "platform/Registry.h"

namespace calden::bench {

// A plant's catalogue: kPlantClasses classes of kProjectsPerClass projects each, every class
// and project named and described in English, German and French.
inline constexpr int kPlantClasses = 50;
inline constexpr int kProjectsPerClass = 200;
inline constexpr int kPlantProjects = kPlantClasses * kProjectsPerClass;
inline constexpr std::uint32_t kGerman = 1031;
inline constexpr std::uint32_t kFrench = 1036;

// The text of "projects.xml" for `classes` classes of `projectsPerClass` projects.
std::string PlantCatalogueXml(int classes, int projectsPerClass);

// The program as installed for a plant, in a temporary directory: the catalogue (the generated
// one, or the demo's), a copy of the shipped translation files and the demo's schema, the machine
// settings naming both and the user's German language choice.
class PlantInstallation {
public:
    enum class Catalogue { Plant, Demo };
    explicit PlantInstallation(Catalogue catalogue = Catalogue::Plant);

    std::string catalogueFile() const { return root_ + "/projects/projects.xml"; }
    std::string translationDirectory() const { return root_ + "/Translation/"; }
    HiveLocations hives() const;
    // The environment under which the real program finds this installation, offscreen and
    // without a session bus.
    std::map<QString, QString> programEnvironment() const;

private:
    QTemporaryDir directory_;
    std::string root_;
};

} // namespace calden::bench
