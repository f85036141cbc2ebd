/*
 * Builds the surroundings of a translation object inside one temporary directory: the two
 * directories are created first, then the setting that names the translation directory is written
 * to the machine hive. Files written later through writeFile land in that same directory.
 */
#include "support/TranslationSetup.h"

#include <filesystem>
#include <stdexcept>

#include "localization/TranslationPath.h"

namespace calden::test {

// Both paths and the hives are derived from root, so root has to stay declared before them.
TranslationSetup::TranslationSetup()
    : translationDirectory(root.file("Translation/")), defaultDirectory(root.file("Default/")),
      settings(HivesIn(root)) {
    std::filesystem::create_directories(translationDirectory);
    std::filesystem::create_directories(defaultDirectory);
    setTranslationPath(translationDirectory);
}

void TranslationSetup::writeFile(const std::string& name, const std::string& content) const {
    root.write("Translation/" + name, content);
}

void TranslationSetup::setTranslationPath(const std::string& directory) {
    RegistryKey key;
    if (settings.createKey(HKEY_LOCAL_MACHINE, kFilesKey, &key) != RegStatus::Ok ||
        key.setString(kTranslationPathValue, directory) != RegStatus::Ok)
        throw std::runtime_error("cannot write the translation path setting");
}

} // namespace calden::test
