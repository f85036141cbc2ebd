#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Registry.h"
#include "projects/Catalogue.h"
#include "support/TemporaryDirectory.h"

namespace calden::test {

// A settings store and a catalogue directory in a temporary place, written as an installer
// and an earlier run would leave them.
class CatalogueFiles {
public:
    CatalogueFiles() : settings(HivesIn(root)) {}

    // The machine key with "ProjectPath" naming the catalogue directory (with a trailing "/"),
    // and the user key, with "CurrentProject" when given.
    void configure(std::optional<std::uint32_t> currentProject = std::nullopt) {
        RegistryKey machine;
        settings.createKey(HKEY_LOCAL_MACHINE, kProductKey, &machine);
        machine.setString(kProjectPathValue, directory());
        RegistryKey user;
        settings.createKey(HKEY_CURRENT_USER, kProductKey, &user);
        if (currentProject)
            user.setDWord(kCurrentProjectValue, *currentProject);
    }
    void writeCatalogue(const std::string& xml) const { root.write("catalogue/projects.xml", xml); }
    std::string directory() const { return root.file("catalogue/"); }

    Catalogue load() {
        Catalogue catalogue;
        LoadCatalogue(settings, &catalogue);
        return catalogue;
    }

    TemporaryDirectory root;
    SettingsStore settings;
};

} // namespace calden::test
