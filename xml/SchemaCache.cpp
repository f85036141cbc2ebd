#include <array>

#include "xml/XmlHandler.h"

namespace calden {

namespace {

constexpr const char* kSchemaDirectoryValue = "value0";
// Compatibility: a schema folder longer than the 512-byte buffer of the first releases is
// ignored, as they ignored it; machine settings written for them keep working unchanged.
constexpr std::size_t kSchemaDirectoryBytes = 512;
constexpr std::array<const char*, 1> kSchemaFiles = {"FDTDataTypesSchema.xml"};

} // namespace

HRESULT CXMLHandlerImpl::InitSchemaCache(SettingsStore& settings, UserServices& services) {
    if (!schemaCache)
        schemaCache.emplace();

    std::string directory;
    RegistryKey key;
    if (settings.openKey(HKEY_LOCAL_MACHINE, kSchemaPathsKey, KeyAccess::Read, &key) ==
        RegStatus::Ok)
        directory = key.readString(kSchemaDirectoryValue, kSchemaDirectoryBytes).value_or("");
    schemaDirectory = directory;

    HRESULT hr = S_OK;
    for (const char* name : kSchemaFiles) {
        hr = schemaCache->add(std::string("x-schema:") + name, directory + "/" + name);
        if (Failed(hr)) {
            // Deliberately untranslated: this box's text is required word for word as it
            // stands, and the schemas are loaded while the window is made, before it has a
            // translation service to ask.
            services.showMessage({.owner = nullptr,
                                  .caption = "Warning",
                                  .text = std::string("Problems while loading schema: ") + name,
                                  .buttons = MessageButtons::Ok,
                                  .icon = MessageIcon::None,
                                  .defaultResult = std::nullopt,
                                  .details = {}});
        }
    }
    return hr;
}

} // namespace calden
