/*
 * Finds a device type's parameters, converts values between its units and checks values against
 * their definitions. IsValidParameterValue takes a number's limits from LimitsIn, which has
 * DeviceType::convert bring them from the first choice of the unit parameter to the unit asked
 * for. The conversion goes by the scales the type declares and turns to ConvertUnit only when the
 * type declares neither unit.
 */
#include "dtm/DeviceType.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "dtm/EngineeringUnits.h"
#include "platform/DecimalText.h"

namespace calden::pluginframe {

using Group = ParameterDefinition::Group;

const ParameterDefinition* DeviceType::find(std::string_view name) const {
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const ParameterDefinition& d) { return d.name == name; });
    // Points into `parameters`, so it holds only until that vector changes or the type goes.
    return found == parameters.end() ? nullptr : &*found;
}

std::optional<double> DeviceType::convert(double value, std::string_view from,
                                          std::string_view to) const {
    const auto scaleOf = [&](std::string_view unit) -> const UnitScale* {
        const auto found = std::find_if(unitScales.begin(), unitScales.end(),
                                        [&](const UnitScale& scale) { return scale.id == unit; });
        return found == unitScales.end() ? nullptr : &*found;
    };
    const UnitScale* source = scaleOf(from);
    const UnitScale* target = scaleOf(to);
    if (source == nullptr && target == nullptr)
        return ConvertUnit(value, from, to);
    // A declared unit and an undeclared one have no base known to be common, and a zero factor
    // cannot be divided by.
    if (source == nullptr || target == nullptr || target->factor == 0)
        return std::nullopt;
    if (source == target)
        return value;
    // Up to the common base, then down to the target: with factors 100 and 1000 and no offsets, 5
    // becomes 500 and then 0.5.
    const double converted =
        (value * source->factor + source->offset - target->offset) / target->factor;
    return std::isfinite(converted) ? std::optional<double>(converted) : std::nullopt;
}

bool ParseParameterNumber(std::string_view text, double* value) {
    const std::optional<double> parsed = ParseDecimalText(text, DecimalExponent::Taken);
    if (!parsed)
        return false;
    *value = *parsed;
    return true;
}

DeviceType WithoutItsDtm(DeviceType own) {
    own.shownParameters = std::move(own.parameters);
    // A moved-from vector is only in some valid state; clearing it is what makes known() false.
    own.parameters.clear();
    return own;
}

std::string_view GroupCaptionId(Group group) {
    switch (group) {
    case Group::Range:
        return "RangeGroup";
    case Group::Output:
        return "OutputGroup";
    case Group::Damping:
        return "DampingGroup";
    case Group::Other:
        return {};
    }
    return {};
}

ParameterLimits LimitsIn(const ParameterDefinition& definition, const DeviceType& type,
                         std::string_view unit) {
    ParameterLimits limits{definition.minimum, definition.maximum};
    const ParameterDefinition* unitDefinition = type.find(type.unitParameter);
    if (unit.empty() || unitDefinition == nullptr || unitDefinition->choices.empty() ||
        !definition.inMeasuringUnit)
        return limits;
    // Rounded as a converted value is written, so that the limit the user is told is taken.
    const auto convert = [&](double value) {
        const std::optional<double> converted =
            type.convert(value, unitDefinition->choices.front(), unit);
        // A limit that does not convert keeps its number. 1 bar is 14.50377 psi, written and read
        // back as 14.5038, so a user who types 14.5038 at that maximum is not refused.
        double rounded = value;
        if (converted)
            ParseParameterNumber(FormatConvertedValue(*converted), &rounded);
        return rounded;
    };
    return {convert(definition.minimum), convert(definition.maximum)};
}

bool IsValidParameterValue(const ParameterDefinition& definition, const std::string& value,
                           const DeviceType& type, std::string_view unit) {
    if (definition.kind == ParameterDefinition::Kind::Enumeration)
        return std::find(definition.choices.begin(), definition.choices.end(), value) !=
               definition.choices.end();
    double number = 0;
    const ParameterLimits limits = LimitsIn(definition, type, unit);
    // Both ends belong to the range; text that is no number fails before `number` is compared.
    return ParseParameterNumber(value, &number) && number >= limits.minimum &&
           number <= limits.maximum;
}

} // namespace calden::pluginframe
