#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "pluginframe/DtmMessage.h"
#include "pluginframe/ProjectDataFile.h"

namespace calden::pluginframe {

// What a parameter of a device type may hold.
struct ParameterDefinition {
    std::string name;
    enum class Kind { Number, Enumeration } kind = Kind::Number;
    double minimum = 0;
    double maximum = 0;
    std::vector<std::string> choices; // for enumerations
    std::string defaultValue;
};

// The parameters of a device type ("PressureTransmitter", "TemperatureTransmitter",
// "FlowMeter"); empty for a type no simulation knows.
const std::vector<ParameterDefinition>& ParameterDefinitions(std::string_view deviceType);

// A field device as the simulation plays it: it holds its own parameter set, answers after a
// connection time unless it is unreachable, and measures a value that moves within its range.
class SimulatedDevice {
public:
    SimulatedDevice(std::string type, std::uint32_t address);

    const std::string& type() const { return type_; }
    std::uint32_t address() const { return address_; }
    bool knownType() const { return !ParameterDefinitions(type_).empty(); }

    // The parameter set as the device holds it (what "Upload" reads).
    const std::vector<DeviceParameter>& parameters() const { return parameters_; }
    // Takes a parameter set (what "Download" writes) when every value is valid for this type;
    // otherwise keeps its own and says why (a message of the DTM texts).
    bool write(const std::vector<DeviceParameter>& parameters, DtmMessage* refusal);

    // The measured value, in the unit of the type's unit parameter, after `elapsed` time of
    // measuring: a smooth movement inside the measuring range.
    double measuredValue(std::chrono::milliseconds elapsed) const;

    bool reachable = true;
    static constexpr std::chrono::milliseconds kDefaultConnectTime{500};
    std::chrono::milliseconds connectTime = kDefaultConnectTime;

    // A parameter's value as text (empty when the device has no such parameter), or as a
    // number (`fallback` when it has none or it is not a number).
    std::string parameterValue(std::string_view name) const;
    double numberParameter(std::string_view name, double fallback) const;

private:
    std::string type_;
    std::uint32_t address_;
    std::vector<DeviceParameter> parameters_;
};

// The parameter that holds the unit of a device type ("PressureUnit", ...), and the name of what
// the type measures ("Pressure", "Temperature", "Flow"); empty for an unknown type.
std::string_view UnitParameter(std::string_view deviceType);
std::string_view MeasuredVariable(std::string_view deviceType);

// Reads a number parameter's text: plain decimal notation, all of the text, finite.
bool ParseParameterNumber(std::string_view text, double* value);

// Whether `value` is valid for the definition: a number in range, or one of the choices.
bool IsValidParameterValue(const ParameterDefinition& definition, const std::string& value);

} // namespace calden::pluginframe
