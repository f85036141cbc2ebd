#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calden::pluginframe {

// What a parameter of a device type may hold. The limits of a value given in the unit that the
// type's unit parameter chooses (the measuring range's ends) are in that parameter's first
// choice; a set in another unit has them converted (LimitsIn).
struct ParameterDefinition {
    std::string name;
    enum class Kind { Number, Enumeration } kind = Kind::Number;
    double minimum = 0;
    double maximum = 0;
    std::vector<std::string> choices; // for enumerations
    std::string defaultValue;
    // Where the form shows it; the group's caption is the DTM name "<Group>Group" (the others
    // are shown under "Other parameters").
    enum class Group { Range, Output, Damping, Other } group = Group::Range;
    bool inMeasuringUnit = false; // given in the unit the type's unit parameter chooses
    std::string unit{};           // else a fixed unit id ("mA"), or none
    bool readOnly = false;        // the device reports it; nobody writes it
};

// A device type: its parameters in the form's order, the parameter that chooses the unit of
// the measuring range (empty when none) and the id of what it measures. Every type comes from a
// device description: the simulated plant's from those the program ships.
struct DeviceType {
    std::string id;
    std::vector<ParameterDefinition> parameters;
    std::string unitParameter;
    std::string measuredVariable;
    // The parameters that hold the measuring range's ends.
    std::string rangeLower = "RangeLower";
    std::string rangeUpper = "RangeUpper";
    // Units the type declares itself (a device description's): a value in `id` is
    // value * factor + offset in their common base. Units not declared convert as the program
    // knows them (EngineeringUnits).
    struct UnitScale {
        std::string id;
        double factor = 1;
        double offset = 0;
    };
    std::vector<UnitScale> unitScales;
    // A type without its DTM (known() false) may still know how the program's own type of its
    // id defines the parameters, only to show a set's values in the user's words
    // (ShownUndefinedValue); nothing is edited or checked by them.
    std::vector<ParameterDefinition> shownParameters;

    const ParameterDefinition* find(std::string_view name) const;
    // `value` in unit `from` converted to unit `to`; nothing when they do not convert.
    std::optional<double> convert(double value, std::string_view from, std::string_view to) const;
    // Whether anything is known of the type's parameters.
    bool known() const { return !parameters.empty(); }
};

// `own` as a type without its DTM: it knows no parameters, and shows values as `own` defines them.
DeviceType WithoutItsDtm(DeviceType own);

// The DTM name id of a group's caption ("RangeGroup", "OutputGroup", "DampingGroup"); empty for
// Other.
std::string_view GroupCaptionId(ParameterDefinition::Group group);

// Reads a number parameter's text by the rule of ParseDecimalText, an exponent taken; all of
// the text, finite.
bool ParseParameterNumber(std::string_view text, double* value);

// The limits of a number parameter when the set's unit is `unit` (values in the measuring unit
// follow the unit; other numbers keep their limits).
struct ParameterLimits {
    double minimum = 0;
    double maximum = 0;
};
ParameterLimits LimitsIn(const ParameterDefinition& definition, const DeviceType& type,
                         std::string_view unit);

// Whether `value` is valid for the definition: a number in range (in the set's `unit` when
// given), or one of the choices.
bool IsValidParameterValue(const ParameterDefinition& definition, const std::string& value,
                           const DeviceType& type, std::string_view unit = {});

} // namespace calden::pluginframe
