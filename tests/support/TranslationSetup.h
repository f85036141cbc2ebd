#pragma once

#include <string>

#include "localization/CTranslateObj.h"
#include "platform/ClassObjects.h"
#include "platform/Registry.h"
#include "support/RecordingUserServices.h"
#include "support/TemporaryDirectory.h"

namespace calden::test {

// What a translation object needs, in a temporary place: a settings store whose hives lie in
// a temporary directory, recording user services, an application lock, and a directory for
// translation files that the "TranslationPath" setting names.
class TranslationSetup {
public:
    TranslationSetup();

    // Writes a file into the translation directory.
    void writeFile(const std::string& name, const std::string& content) const;
    // Points the "TranslationPath" setting at `directory` (as given, no separator added).
    void setTranslationPath(const std::string& directory);

    TranslationContext context() { return {settings, services, lock, defaultDirectory}; }
    std::shared_ptr<CTranslateObj> create() { return CTranslateObj::Create(context()); }

    TemporaryDirectory root;
    std::string translationDirectory; // ends with "/"
    std::string defaultDirectory;     // an empty directory, ends with "/"
    SettingsStore settings;
    RecordingUserServices services;
    ApplicationLock lock;
};

} // namespace calden::test
