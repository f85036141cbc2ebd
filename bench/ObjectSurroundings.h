#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include <QTemporaryDir>

#include "QuietUserServices.h"
#include "localization/CTranslateObj.h"

namespace calden::bench {

// What a translation object needs besides its files: settings in a directory of their own that
// name no translation directory, so that the object reads the one it is given.
class ObjectSurroundings {
public:
    ObjectSurroundings() : settings_(locations()) {
        if (!directory_.isValid())
            throw std::runtime_error("no temporary directory");
    }
    // A context that takes `translationDirectory` (ending with "/") as the object's own.
    TranslationContext context(const std::string& translationDirectory) {
        return {settings_, services_, lock_, translationDirectory};
    }
    TranslationContext context(const std::string& translationDirectory, std::size_t cacheBytes) {
        TranslationContext context = this->context(translationDirectory);
        context.cacheBytes = cacheBytes;
        return context;
    }

private:
    HiveLocations locations() const {
        const std::string root = directory_.path().toStdString();
        return {{root + "/machine.reg"}, root + "/user.reg", root + "/classes.reg"};
    }

    QTemporaryDir directory_;
    SettingsStore settings_;
    bench::QuietUserServices services_;
    ApplicationLock lock_;
};

} // namespace calden::bench
