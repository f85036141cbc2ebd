/*
 * Holds the parameter tables of three simulated device types and answers lookups by type id and
 * parameter name. The tables are built on first use and then kept unchanged until the program
 * ends, so the references and pointers handed out stay valid. BuiltInDeviceType copies from them
 * into a type of its own that the caller may change. An unknown id is no error: it gives an empty
 * list, a null pointer or a type without parameters.
 */
#include "dtm/BuiltInDeviceTypes.h"

#include <map>

namespace calden::pluginframe {

namespace {

using Kind = ParameterDefinition::Kind;

using Group = ParameterDefinition::Group;

std::map<std::string, std::vector<ParameterDefinition>, std::less<>> makeDefinitions() {
    const std::vector<std::string> pressureUnits = {"bar", "mbar", "kPa", "MPa", "psi"};
    const std::vector<std::string> temperatureUnits = {"degC", "degF", "K"};
    const std::vector<std::string> flowUnits = {"m3/h", "l/s", "l/min"};
    // The output parameters come last, so that sets written before they existed keep their
    // order.
    const auto transmitter = [](double lower, double upper, std::string lowerDefault,
                                std::string upperDefault, std::string unitParameter,
                                std::vector<std::string> units, bool squareRoot) {
        // Copied before units is moved into the list below; the first unit is the default, so a
        // pressure transmitter starts in bar and a flow meter in m3/h.
        std::string unit = units.front();
        // Both ends of the range share the same limits and differ in their defaults: for pressure
        // each may be -1 to 400, starting at 0 and 16.
        std::vector<ParameterDefinition> definitions{
            {"RangeLower",
             Kind::Number,
             lower,
             upper,
             {},
             std::move(lowerDefault),
             Group::Range,
             true},
            {"RangeUpper",
             Kind::Number,
             lower,
             upper,
             {},
             std::move(upperDefault),
             Group::Range,
             true},
            {std::move(unitParameter), Kind::Enumeration, 0, 0, std::move(units), unit,
             Group::Range},
            {"Damping", Kind::Enumeration, 0, 0, {"Off", "On"}, "On", Group::Damping},
            {"DampingTime", Kind::Number, 0, 60, {}, "1.0", Group::Damping, false, "s"},
        };
        // Just the pressure transmitter asks for this, so it has seven parameters and the other
        // two types have six. FailSafe stays last either way.
        if (squareRoot)
            definitions.push_back({"TransferFunction",
                                   Kind::Enumeration,
                                   0,
                                   0,
                                   {"Linear", "SquareRoot"},
                                   "Linear",
                                   Group::Output});
        definitions.push_back(
            {"FailSafe", Kind::Enumeration, 0, 0, {"High", "Low"}, "High", Group::Output});
        return definitions;
    };
    return {
        {"PressureTransmitter",
         transmitter(-1, 400, "0", "16", "PressureUnit", pressureUnits, true)},
        {"TemperatureTransmitter",
         transmitter(-200, 850, "0", "150", "TemperatureUnit", temperatureUnits, false)},
        {"FlowMeter", transmitter(0, 5000, "0", "120", "FlowUnit", flowUnits, false)},
    };
}

// The static is initialized once, even with several threads calling. std::less<> in the map's type
// lets find() take a string_view without building a string.
const std::map<std::string, std::vector<ParameterDefinition>, std::less<>>& definitions() {
    static const auto all = makeDefinitions();
    return all;
}

std::string_view measuredVariable(std::string_view deviceType) {
    if (deviceType == "PressureTransmitter")
        return "Pressure";
    if (deviceType == "TemperatureTransmitter")
        return "Temperature";
    if (deviceType == "FlowMeter")
        return "Flow";
    return {};
}

} // namespace

const std::vector<ParameterDefinition>& ParameterDefinitions(std::string_view deviceType) {
    // Gives the reference returned for an unknown type something lasting to refer to.
    static const std::vector<ParameterDefinition> none;
    const auto found = definitions().find(deviceType);
    return found == definitions().end() ? none : found->second;
}

// Points into the shared table, not to a copy. Null when the type is unknown or lacks the name, as
// with TransferFunction for a FlowMeter.
const ParameterDefinition* FindParameterDefinition(std::string_view deviceType,
                                                   std::string_view name) {
    for (const ParameterDefinition& definition : ParameterDefinitions(deviceType)) {
        if (definition.name == name)
            return &definition;
    }
    return nullptr;
}

DeviceType BuiltInDeviceType(std::string_view id) {
    DeviceType type;
    type.id = std::string(id);
    type.parameters = ParameterDefinitions(id);
    // The unit parameter is recognized by its ending: PressureUnit, TemperatureUnit or FlowUnit. A
    // new parameter whose name ends in Unit would take its place, since the last match wins.
    for (const ParameterDefinition& definition : type.parameters) {
        if (definition.name.ends_with("Unit"))
            type.unitParameter = definition.name;
    }
    type.measuredVariable = std::string(measuredVariable(id));
    return type;
}

} // namespace calden::pluginframe
