#pragma once

#include "modbus/DeviceDescription.h"

namespace calden::devicesim {

// The device the simulator serves when no description file is named: a parameter of every
// data type and word order, scaled ones, choices, a string, a read-only one, in two holding
// blocks with a gap between; identity, two measured values and the five diagnostic bits.
modbus::DeviceDescription GenericDevice();

} // namespace calden::devicesim
