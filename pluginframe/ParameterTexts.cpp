/*
 * Turns stored parameter values and units into the text a user reads. Values are checked against
 * the device type's definitions first, and those that fail are passed through as written. The unit
 * is itself a parameter of the same set, so these functions need the whole set and not just the
 * one value.
 */
#include "pluginframe/ParameterTexts.h"

#include <algorithm>

#include "pluginframe/FormNumbers.h"
#include "pluginframe/SimulatedDevice.h"

namespace calden::pluginframe {

// With duplicate names the first one wins. The pointer refers into the set, so it is valid only
// while the vector lives unchanged.
const DeviceParameter* FindParameter(const std::vector<DeviceParameter>& set,
                                     std::string_view name) {
    const auto found = std::find_if(set.begin(), set.end(),
                                    [&](const DeviceParameter& p) { return p.name == name; });
    return found == set.end() ? nullptr : &*found;
}

std::string ShownParameterValue(std::string_view deviceType,
                                const std::vector<DeviceParameter>& set,
                                const DeviceParameter& parameter, const DtmTexts& texts) {
    const ParameterDefinition* definition = FindParameterDefinition(deviceType, parameter.name);
    const DeviceParameter* unit = FindParameter(set, UnitParameter(deviceType));
    // The definition is tested before it is dereferenced. A set without a unit parameter is
    // checked with an empty unit.
    if (definition == nullptr ||
        !IsValidParameterValue(*definition, parameter.value, deviceType,
                               unit == nullptr ? std::string_view() : unit->value))
        return parameter.value;
    if (definition->kind == ParameterDefinition::Kind::Enumeration)
        return texts.choice(parameter.name, parameter.value);
    return FormNumbers(texts.language()).toScreen(parameter.value).toStdString();
}

std::string ParameterUnit(std::string_view deviceType, const std::vector<DeviceParameter>& set,
                          std::string_view name) {
    const DeviceParameter* unit = FindParameter(set, UnitParameter(deviceType));
    // Only the two ends of the measuring range get a unit; any other name gives an empty string,
    // as does a set without a unit parameter.
    if ((name != "RangeLower" && name != "RangeUpper") || unit == nullptr)
        return {};
    return unit->value;
}

std::string ShownParameterUnit(std::string_view deviceType, const std::vector<DeviceParameter>& set,
                               std::string_view name, const DtmTexts& texts) {
    const std::string unit = ParameterUnit(deviceType, set, name);
    // An empty unit is returned as it is, without looking up a translation.
    return unit.empty() ? unit : texts.choice(UnitParameter(deviceType), unit);
}

// The unit is added only if the shown text equals the stored value in screen format. A RangeUpper
// shown as 16 with a unit named bar becomes "16 bar".
std::string ShownValueWithUnit(std::string_view deviceType, const std::vector<DeviceParameter>& set,
                               const DeviceParameter& parameter, const DtmTexts& texts) {
    const std::string value = ShownParameterValue(deviceType, set, parameter, texts);
    const std::string unit = ShownParameterUnit(deviceType, set, parameter.name, texts);
    // A value that is not valid is shown as written, without claiming a unit for it.
    if (unit.empty() ||
        value != FormNumbers(texts.language()).toScreen(parameter.value).toStdString())
        return value;
    return value + " " + unit;
}

} // namespace calden::pluginframe
