#pragma once

#include <string_view>

#include "dtm/DeviceTypeCatalogue.h"

namespace calden::test {

// The device types of the descriptions the program ships (demo/descriptions), read once: the
// types of the simulated plant's devices.
const pluginframe::DeviceTypeCatalogue& ShippedDeviceTypes();
// The shipped type of id `id`; for an id none of them has, a type that knows no parameters.
pluginframe::DeviceType ShippedDeviceType(std::string_view id);

} // namespace calden::test
