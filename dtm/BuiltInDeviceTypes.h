#pragma once

#include <string_view>
#include <vector>

#include "dtm/DeviceType.h"

namespace calden::pluginframe {

// The parameters of a simulated device type ("PressureTransmitter", "TemperatureTransmitter",
// "FlowMeter"); empty for a type no simulation knows (BuiltInDeviceType gives the whole type).
const std::vector<ParameterDefinition>& ParameterDefinitions(std::string_view deviceType);
const ParameterDefinition* FindParameterDefinition(std::string_view deviceType,
                                                   std::string_view name);

// The simulated types ("PressureTransmitter", "TemperatureTransmitter", "FlowMeter"); for any
// other id a type of that id that knows no parameters.
DeviceType BuiltInDeviceType(std::string_view id);

} // namespace calden::pluginframe
