#include "localization/TranslationPath.h"

#include <filesystem>
#include <system_error>

namespace calden {

namespace {

// Compatibility: installers write paths that fit the 260-byte buffer of the first releases.
constexpr std::size_t kTranslationPathBytes = 260;

bool isWithin(const std::filesystem::path& file, const std::filesystem::path& directory) {
    const auto relative = file.lexically_relative(directory);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

std::string GetTranslationPath(SettingsStore& settings, const std::string& defaultDirectory) {
    std::string directory;
    RegistryKey key;
    if (settings.openKey(HKEY_LOCAL_MACHINE, kFilesKey, KeyAccess::Read, &key) == RegStatus::Ok)
        directory = key.readString(kTranslationPathValue, kTranslationPathBytes).value_or("");
    if (directory.empty())
        directory = defaultDirectory;
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

std::string DefaultTranslationDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && isWithin(executable, CALDEN_BUILD_DIR))
        return CALDEN_SOURCE_DIR "/Translation/";
    return CALDEN_INSTALLED_TRANSLATION_DIR "/";
}

} // namespace calden
