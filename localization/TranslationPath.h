#pragma once

#include <string>

#include "platform/Registry.h"

namespace calden {

// The settings key that names the translation directory, and its value.
inline constexpr const char* kTranslationPathValue = "TranslationPath";

// The translation directory, always ending with "/": the "TranslationPath" setting when it is
// a plain string that fits 260 bytes with its terminator, else `defaultDirectory`.
std::string GetTranslationPath(SettingsStore& settings, const std::string& defaultDirectory);

// The directory the program ships its translation files in: the checkout's `Translation/`
// for a program run from its build tree, the installed data directory otherwise.
std::string DefaultTranslationDirectory();

} // namespace calden
