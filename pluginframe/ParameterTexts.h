#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pluginframe/DeviceType.h"
#include "pluginframe/DtmTexts.h"
#include "pluginframe/ProjectDataFile.h"

namespace calden::pluginframe {

// The parameter `name` of `set`, or nullptr.
const DeviceParameter* FindParameter(const std::vector<DeviceParameter>& set,
                                     std::string_view name);

// A value of the parameter set `set` of a device of `type` as the offline dialog shows
// it: the translated choice, or the number as the language writes it. Values the type does not
// define stay as they are.
std::string ShownParameterValue(const DeviceType& type, const std::vector<DeviceParameter>& set,
                                const DeviceParameter& parameter, const DtmTexts& texts);
// The unit (its id, as in the set: "bar") that parameter `name` of `set` is given in: the
// set's unit for values in the measuring unit, a parameter's fixed unit, or empty.
std::string ParameterUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                          std::string_view name);
// That unit as the language names it.
std::string ShownParameterUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                               std::string_view name, const DtmTexts& texts);

// Where the device is, as the form and the printouts name it: its bus address, or for a
// device on the plant network its host, port and unit id.
std::string ShownAddress(const ProjectDevice& device, const DtmTexts& texts);

// A value as a table of two sets shows it: ShownParameterValue with its unit, if it has one.
std::string ShownValueWithUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                               const DeviceParameter& parameter, const DtmTexts& texts);

} // namespace calden::pluginframe
