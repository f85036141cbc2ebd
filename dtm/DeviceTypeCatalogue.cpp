/*
 * Maps ids to device types; typeOf answers for an unknown id too, with a type that has the id but
 * no parameters.
 */
#include "dtm/DeviceTypeCatalogue.h"

namespace calden::pluginframe {

void DeviceTypeCatalogue::add(DeviceType type) {
    // Copied first, as the type itself is moved into the map.
    std::string id = type.id;
    types_.emplace(std::move(id), std::move(type));
}

const DeviceType* DeviceTypeCatalogue::find(std::string_view id) const {
    const auto found = types_.find(id);
    return found == types_.end() ? nullptr : &found->second;
}

DeviceType DeviceTypeCatalogue::typeOf(std::string_view id) const {
    if (const DeviceType* type = find(id))
        return *type;
    DeviceType unknown;
    unknown.id = std::string(id);
    return unknown;
}

} // namespace calden::pluginframe
