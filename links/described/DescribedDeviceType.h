#pragma once

#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "modbus/DeviceDescription.h"

namespace calden::pluginframe {

// The device type a device description gives: its parameters as the form and the checks know
// them (groups, ranges, choices, defaults, units, read-only ones; text parameters are left to be
// shown as they are), the unit parameter that the measuring range follows with the factors of
// its units, the parameters of the range's ends and the measured variable.
DeviceType DescribedDeviceType(const modbus::DeviceDescription& description);

// Makes the description's texts (the type's name, its parameters', choices' and measured
// values' names) known to `texts`, for the ids the translation files do not know.
void AddDescribedTexts(const modbus::DeviceDescription& description, DtmTexts& texts);

} // namespace calden::pluginframe
