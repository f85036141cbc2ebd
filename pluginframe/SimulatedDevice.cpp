/*
 * Describes which parameters each known device type has and plays one device that holds such a
 * set. A static table gives names, limits, choices and defaults; the constructor copies the
 * defaults, and write() checks new values against the same table before it changes the device.
 * Values stay text throughout and are parsed whenever a number is needed. measuredValue() keeps no
 * state: it derives a reading from the stored range, the address and the elapsed time, so a
 * changed range shows in the next reading.
 */
#include "pluginframe/SimulatedDevice.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace calden::pluginframe {

namespace {

using Kind = ParameterDefinition::Kind;

// Each type gets the same five parameters; only the range limits, defaults and units differ. The
// 0, 0 limits of the enumerations are placeholders, as their values are checked against the
// choices alone.
std::map<std::string, std::vector<ParameterDefinition>, std::less<>> makeDefinitions() {
    const std::vector<std::string> pressureUnits = {"bar", "mbar", "kPa", "MPa", "psi"};
    const std::vector<std::string> temperatureUnits = {"degC", "degF", "K"};
    const std::vector<std::string> flowUnits = {"m3/h", "l/s", "l/min"};
    const auto transmitter = [](double lower, double upper, std::string lowerDefault,
                                std::string upperDefault, std::string unitParameter,
                                std::vector<std::string> units) {
        // Copied before `units` is moved into the choices below; the first unit listed becomes the
        // default, such as "bar" or "degC".
        std::string unit = units.front();
        return std::vector<ParameterDefinition>{
            {"RangeLower", Kind::Number, lower, upper, {}, std::move(lowerDefault)},
            {"RangeUpper", Kind::Number, lower, upper, {}, std::move(upperDefault)},
            {std::move(unitParameter), Kind::Enumeration, 0, 0, std::move(units), unit},
            {"Damping", Kind::Enumeration, 0, 0, {"Off", "On"}, "On"},
            {"DampingTime", Kind::Number, 0, 60, {}, "1.0"},
        };
    };
    return {
        {"PressureTransmitter", transmitter(-1, 400, "0", "16", "PressureUnit", pressureUnits)},
        {"TemperatureTransmitter",
         transmitter(-200, 850, "0", "150", "TemperatureUnit", temperatureUnits)},
        {"FlowMeter", transmitter(0, 5000, "0", "120", "FlowUnit", flowUnits)},
    };
}

const std::map<std::string, std::vector<ParameterDefinition>, std::less<>>& definitions() {
    // Built on first use and never changed afterwards, so references and views into the table stay
    // valid while the program runs.
    static const auto all = makeDefinitions();
    return all;
}

} // namespace

bool ParseParameterNumber(std::string_view text, double* value) {
    double parsed = 0;
    if (text.empty())
        return false;
    // from_chars ignores the locale and skips no leading blanks. It may stop early, so "12 bar" is
    // refused by the end check, while "inf" and "nan" parse and are refused by isfinite. `*value`
    // is written on success only, which lets callers preset it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// The view points into the static definitions, not into `deviceType`, so it may outlive the
// argument.
std::string_view UnitParameter(std::string_view deviceType) {
    for (const ParameterDefinition& definition : ParameterDefinitions(deviceType)) {
        if (definition.name.ends_with("Unit"))
            return definition.name;
    }
    return {};
}

std::string_view MeasuredVariable(std::string_view deviceType) {
    if (deviceType == "PressureTransmitter")
        return "Pressure";
    if (deviceType == "TemperatureTransmitter")
        return "Temperature";
    if (deviceType == "FlowMeter")
        return "Flow";
    return {};
}

const std::vector<ParameterDefinition>& ParameterDefinitions(std::string_view deviceType) {
    static const std::vector<ParameterDefinition> none;
    const auto found = definitions().find(deviceType);
    // An unknown type shares one static empty vector, so callers can loop over the result or keep
    // the reference without a check.
    return found == definitions().end() ? none : found->second;
}

// Choices must match exactly, including case. Both limits of a number are allowed: for a pressure
// range "-1" and "400" pass, "400.1" does not.
bool IsValidParameterValue(const ParameterDefinition& definition, const std::string& value) {
    if (definition.kind == Kind::Enumeration)
        return std::find(definition.choices.begin(), definition.choices.end(), value) !=
               definition.choices.end();
    double number = 0;
    return ParseParameterNumber(value, &number) && number >= definition.minimum &&
           number <= definition.maximum;
}

SimulatedDevice::SimulatedDevice(std::string type, std::uint32_t address)
    : type_(std::move(type)), address_(address) {
    // Reads `type_` because `type` has been moved from. An unknown type leaves the set empty, and
    // write() then refuses every named parameter.
    for (const ParameterDefinition& definition : ParameterDefinitions(type_))
        parameters_.push_back({definition.name, definition.defaultValue});
}

// All or nothing: every check comes before the first assignment, so a refused set leaves the
// device as it was. `refusal` is filled only when the result is false.
bool SimulatedDevice::write(const std::vector<DeviceParameter>& parameters, DtmMessage* refusal) {
    const std::vector<ParameterDefinition>& known = ParameterDefinitions(type_);
    for (const DeviceParameter& parameter : parameters) {
        const auto definition =
            std::find_if(known.begin(), known.end(),
                         [&](const ParameterDefinition& d) { return d.name == parameter.name; });
        if (definition == known.end()) {
            *refusal = DtmMessage("UnknownParameter",
                                  {DtmMessage::Argument::parameterName(parameter.name)});
            return false;
        }
        if (!IsValidParameterValue(*definition, parameter.value)) {
            *refusal =
                DtmMessage("InvalidParameterValue",
                           {parameter.value, DtmMessage::Argument::parameterName(parameter.name)});
            return false;
        }
    }
    // The range as it would be after the write: named values over the device's own.
    double lower = numberParameter("RangeLower", 0);
    // The fallbacks 0 and 1 form a valid range, so a device without range parameters does not fail
    // the order check on an empty set.
    double upper = numberParameter("RangeUpper", 1);
    for (const DeviceParameter& parameter : parameters) {
        if (parameter.name == "RangeLower")
            ParseParameterNumber(parameter.value, &lower);
        if (parameter.name == "RangeUpper")
            ParseParameterNumber(parameter.value, &upper);
    }
    // Equal ends are refused too, so the span is never zero. On a device holding 0 to 16,
    // RangeLower "20" alone gives 20 >= 16 and is refused; together with RangeUpper "30" it
    // passes.
    if (lower >= upper) {
        *refusal = DtmMessage("RangeOrder");
        return false;
    }
    // Parameters the set does not name keep their values.
    for (const DeviceParameter& parameter : parameters) {
        // The first loop has proved each name known, and the constructor made an entry for every
        // known name, so a match is found. If a name occurs twice the last value wins, as in the
        // range check above.
        for (DeviceParameter& own : parameters_) {
            if (own.name == parameter.name)
                own.value = parameter.value;
        }
    }
    return true;
}

std::string SimulatedDevice::parameterValue(std::string_view name) const {
    for (const DeviceParameter& parameter : parameters_) {
        if (parameter.name == name)
            return parameter.value;
    }
    return {};
}

double SimulatedDevice::numberParameter(std::string_view name, double fallback) const {
    for (const DeviceParameter& parameter : parameters_) {
        double value = 0;
        if (parameter.name == name && ParseParameterNumber(parameter.value, &value))
            return value;
    }
    return fallback;
}

double SimulatedDevice::measuredValue(std::chrono::milliseconds elapsed) const {
    const double lower = numberParameter("RangeLower", 0);
    const double upper = numberParameter("RangeUpper", 1);
    const double seconds = static_cast<double>(elapsed.count()) / 1000.0;
    // A slow swing around 60 % of the range with a faster ripple, the address setting the
    // phase so that devices differ.
    const double phase = static_cast<double>(address_) * 0.7;
    // The swings add up to at most 0.28, so the share stays between 0.32 and 0.88 and the clamp is
    // only a backstop. With a range of 0 to 16, address 0 starts at 0.6 * 16 = 9.6 and moves
    // between 5.12 and 14.08 at the widest. The slow wave takes about 50 seconds, the ripple about
    // 3.7.
    const double share =
        0.6 + 0.25 * std::sin(seconds / 8.0 + phase) + 0.03 * std::sin(seconds * 1.7 + 2 * phase);
    return lower + (upper - lower) * std::clamp(share, 0.0, 1.0);
}

} // namespace calden::pluginframe
