/*
 * Finds the directory of the translation files, from the machine-wide setting or else from where
 * the program runs.
 */
#include "localization/TranslationPath.h"

#include "platform/InstallLocation.h"

namespace calden {

namespace {

// Compatibility: installers write paths that fit the 260-byte buffer of the first releases.
constexpr std::size_t kTranslationPathBytes = 260;

} // namespace

std::string GetTranslationPath(SettingsStore& settings, const std::string& defaultDirectory) {
    std::string directory;
    RegistryKey key;
    // A key that does not open and a value that cannot be read both leave the directory empty,
    // which leads to the default.
    if (settings.openKey(HKEY_LOCAL_MACHINE, kFilesKey, KeyAccess::Read, &key) == RegStatus::Ok)
        directory = key.readString(kTranslationPathValue, kTranslationPathBytes).value_or("");
    if (directory.empty())
        directory = defaultDirectory;
    // The test for empty must come first, as back() needs at least one character.
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

std::string DefaultTranslationDirectory() {
    if (RunsFromBuildTree())
        return CALDEN_SOURCE_DIR "/Translation/";
    return (RunningInstallation().dataDirectory / "Translation").string() + "/";
}

} // namespace calden
