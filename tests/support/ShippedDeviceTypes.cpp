/*
 * Loads the device descriptions from the source tree on the first request and keeps that catalogue
 * until the process ends, so later lookups read no files.
 */
#include "support/ShippedDeviceTypes.h"

#include "links/described/DescribedDeviceTypes.h"

namespace calden::test {

const pluginframe::DeviceTypeCatalogue& ShippedDeviceTypes() {
    static const pluginframe::DeviceTypeCatalogue shipped =
        pluginframe::LoadDescribedDeviceTypes(CALDEN_SOURCE_DIR "/demo/descriptions").catalogue;
    return shipped;
}

pluginframe::DeviceType ShippedDeviceType(std::string_view id) {
    return ShippedDeviceTypes().typeOf(id);
}

} // namespace calden::test
