#pragma once

#include <string>

#include "app/ServerRegistration.h"
#include "localization/TranslationInterfaces.h"
#include "platform/ClassObjects.h"
#include "platform/Registry.h"

namespace calden {

// What of the registration failed, as the program writes it to standard error: a line per
// failure, "calden: " and the sentence in the translator's current language (the built-in
// English without a translator), the system's own words behind it as a technical detail.
// `removing` tells an unregistration's failures from a registration's. Empty without failures.
std::string RegistrationFailureLines(const RegistrationFailures& failures, bool removing,
                                     IZetFdtTranslation* translator);

// Writes those lines to standard error in the user's language: the language chosen last in the
// window (its stored setting), looked up by a translation object of `classes`. Does nothing
// without failures, so that a registration that succeeds loads no translation.
void TellRegistrationFailures(const RegistrationFailures& failures, bool removing,
                              const ClassObjectTable& classes, SettingsStore& settings);

} // namespace calden
