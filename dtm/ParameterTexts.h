#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "dtm/files/ProjectDataFile.h"

namespace calden::pluginframe {

// The parameter `name` of `set`, or nullptr.
const DeviceParameter* FindParameter(const std::vector<DeviceParameter>& set,
                                     std::string_view name);

// A value of the parameter set `set` of a device of `type` as the offline dialog shows
// it: the translated choice, or the number as the language writes it. A value not valid for its
// definition stays as it is; one the type does not define is shown as ShownUndefinedValue.
std::string ShownParameterValue(const DeviceType& type, const std::vector<DeviceParameter>& set,
                                const DeviceParameter& parameter, const DtmTexts& texts);
// A value of a parameter that the device's type does not define (a type without a DTM, say
// after its device description was refused), shown read-only: a number as the language writes
// it where the program's own type of that id (`type.shownParameters`) defines the parameter as a
// number, a choice's text where the texts know one (of one of the parameter's choices, if that
// type defines it); anything else as it is.
std::string ShownUndefinedValue(const DeviceType& type, const DeviceParameter& parameter,
                                const DtmTexts& texts);
// The unit (its id, as in the set: "bar") that parameter `name` of `set` is given in: the
// set's unit for values in the measuring unit, a parameter's fixed unit, or empty.
std::string ParameterUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                          std::string_view name);
// That unit as the language names it.
std::string ShownParameterUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                               std::string_view name, const DtmTexts& texts);

// Where the device is, as the form and the printouts name it: its bus address, or for a
// device on the plant network its host, port and unit id. The one place that shows each kind of
// connection.
std::string ShownAddress(std::uint32_t address, const std::optional<DeviceConnection>& connection,
                         const DtmTexts& texts);
std::string ShownAddress(const ProjectDevice& device, const DtmTexts& texts);

// A value as a table of two sets shows it: ShownParameterValue with its unit, if it has one.
std::string ShownValueWithUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                               const DeviceParameter& parameter, const DtmTexts& texts);

} // namespace calden::pluginframe
