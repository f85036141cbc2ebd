#include "pluginframe/ParameterTexts.h"

#include <algorithm>

#include "pluginframe/FormNumbers.h"
#include "pluginframe/SimulatedDevice.h"

namespace calden::pluginframe {

std::string ShownParameterValue(std::string_view deviceType,
                                const std::vector<DeviceParameter>& context,
                                const DeviceParameter& parameter, const DtmTexts& texts) {
    const std::string_view unitParameter = UnitParameter(deviceType);
    const auto unitEntry = std::find_if(context.begin(), context.end(),
                                        [&](const auto& p) { return p.name == unitParameter; });
    const std::string unit = unitEntry == context.end() ? std::string() : unitEntry->value;
    const ParameterDefinition* definition = FindParameterDefinition(deviceType, parameter.name);
    if (definition == nullptr ||
        !IsValidParameterValue(*definition, parameter.value, deviceType, unit))
        return parameter.value;
    if (definition->kind == ParameterDefinition::Kind::Enumeration)
        return texts.choice(parameter.name, parameter.value);
    const std::string number =
        FormNumbers(texts.language()).toScreen(parameter.value).toStdString();
    if ((parameter.name == "RangeLower" || parameter.name == "RangeUpper") && !unit.empty())
        return number + " " + texts.choice(unitParameter, unit);
    return number;
}

} // namespace calden::pluginframe
