/*
 * Plays a field device without hardware: reading and output current are computed from the elapsed
 * time, so nothing has to run between calls. The process and the zero offset are kept in the
 * type's first unit and converted to the held unit only when a value is read. Changes to the
 * parameters or the trim ask the write protection first, then act, then go through configured,
 * which marks and dates them. One hash of the tag yields both the serial number and the zero
 * offset, so a device made again with the same type and tag has the same ones.
 */
#include "links/simulated/SimulatedDevice.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

#include "device/LoopCurrent.h"
#include "dtm/DeviceConditions.h"
#include "dtm/EngineeringUnits.h"

namespace calden::pluginframe {

namespace {

// A number of the device's own that stays the same from run to run: FNV-1a of its tag.
std::uint32_t stableHash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        // The cast keeps a byte above 127 from being sign-extended where char is signed, which
        // would give the same tag another hash on another platform.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

struct TypeIdentity {
    std::string_view type;
    std::string_view model;
    std::string_view hardwareRevision;
    std::string_view firmwareRevision;
};

constexpr std::array kTypeIdentities = {
    TypeIdentity{"PressureTransmitter", "SP 400", "3", "2.4.1"},
    TypeIdentity{"TemperatureTransmitter", "ST 850", "2", "1.8.0"},
    TypeIdentity{"FlowMeter", "SF 5000", "4", "3.0.2"},
};

} // namespace

SimulatedDevice::SimulatedDevice(DeviceType type, std::uint32_t address, std::string tag)
    : tag_(std::move(tag)), type_(std::move(type)), address_(address) {
    for (const ParameterDefinition& definition : type_.parameters)
        parameters_.push_back({definition.name, definition.defaultValue});
    // A sensor leaves the works with a small zero offset of its own, up to 0.2 % of the default
    // span, which a zero trim removes.
    if (const ParameterDefinition* upper = type_.find("RangeUpper")) {
        const double span = std::max(1.0, upper->maximum - upper->minimum);
        // Cast before the subtraction, as unsigned arithmetic would wrap below zero. A remainder
        // of 1 gives step -3, and with a span of 200 an offset of 200 * 0.0005 * -3 = -0.3.
        const int step = static_cast<int>(stableHash(tag_) % 9) - 4;
        zeroOffset_ = span * 0.0005 * step;
    }
    // Needs the parameters filled in above, as it reads the range and the unit from them.
    placeProcessInRange();
}

std::string SimulatedDevice::firstUnit() const {
    const ParameterDefinition* unit = type_.find(type_.unitParameter);
    return unit == nullptr || unit->choices.empty() ? std::string() : unit->choices.front();
}

std::string SimulatedDevice::heldUnit() const {
    return parameterValue(type_.unitParameter);
}

// A range of 0 to 100 gives centre 60 and swing 25. As measuredValue moves by at most 1.12 times
// the swing, the process stays between 32 and 88, inside the range. Either both ends are converted
// or neither is, so the two never mix units.
void SimulatedDevice::placeProcessInRange() {
    const double lower = numberParameter("RangeLower", 0);
    const double upper = numberParameter("RangeUpper", 1);
    // Taken into the first unit by its two ends, so that a temperature's offset is kept.
    const std::string first = firstUnit();
    const std::string held = heldUnit();
    const std::optional<double> low = ConvertUnit(lower, held, first);
    const std::optional<double> high = ConvertUnit(upper, held, first);
    const double from = low && high ? *low : lower;
    const double to = low && high ? *high : upper;
    process_.centre = from + 0.6 * (to - from);
    process_.swing = 0.25 * (to - from);
}

DeviceIdentity SimulatedDevice::identity() const {
    DeviceIdentity identity;
    identity.manufacturer = "Tolvik Simulation";
    for (const TypeIdentity& known : kTypeIdentities) {
        if (known.type == type_.id) {
            identity.model = known.model;
            identity.hardwareRevision = known.hardwareRevision;
            identity.firmwareRevision = known.firmwareRevision;
        }
    }
    if (identity.model.empty())
        identity.model = type_.id;
    // Always eight digits: the remainder is at most 89999999, so the sum runs from 10000000 to
    // 99999999.
    const std::string serial = std::to_string(10000000u + stableHash(tag_) % 90000000u);
    identity.serialNumber = serial;
    identity.tag = tag_;
    identity.descriptor = descriptor;
    identity.message = message;
    identity.lastConfigured = lastConfigured;
    return identity;
}

bool SimulatedDevice::refuseWhenProtected(DtmMessage* refusal) const {
    if (!writeProtected)
        return false;
    *refusal = DtmMessage("DeviceWriteProtected");
    return true;
}

void SimulatedDevice::configured(std::string_view today) {
    diagnostics.configurationChanged = true;
    if (!today.empty())
        lastConfigured = std::string(today);
}

// Returns the live set, not a copy, so a later write shows through the reference.
const std::vector<DeviceParameter>& SimulatedDevice::readConfiguration() {
    diagnostics.configurationChanged = false;
    return parameters_;
}

bool SimulatedDevice::startLoopTest(double milliamps, DtmMessage* refusal) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(milliamps >= kMinimumLoopCurrent && milliamps <= kMaximumLoopCurrent)) {
        *refusal = DtmMessage("LoopCurrentOutOfRange", {"3.5", "23"});
        return false;
    }
    loopTestCurrent_ = milliamps;
    diagnostics.simulationActive = true;
    return true;
}

void SimulatedDevice::endLoopTest() {
    loopTestCurrent_.reset();
    diagnostics.simulationActive = false;
}

bool SimulatedDevice::zeroTrim(DtmMessage* refusal, std::string_view today) {
    if (refuseWhenProtected(refusal))
        return false;
    zeroOffset_ = 0;
    configured(today);
    return true;
}

bool SimulatedDevice::resetToFactorySettings(DtmMessage* refusal, std::string_view today) {
    if (refuseWhenProtected(refusal))
        return false;
    // A new device with the same tag gets the same hash, so the reset brings back the sensor's
    // first zero offset rather than zero. The process is not taken over from it: a reset changes
    // the device, not what it measures.
    const SimulatedDevice factory(type_, address_, tag_);
    parameters_ = factory.parameters_;
    zeroOffset_ = factory.zeroOffset_;
    endLoopTest();
    configured(today);
    return true;
}

double SimulatedDevice::outputCurrent(std::chrono::milliseconds elapsed) const {
    // The loop test comes before the failure current, so a test holds its value even while the
    // sensor fails.
    if (loopTestCurrent_)
        return *loopTestCurrent_;
    // A failing sensor drives the output to where the loop's alarm sees it.
    if (ReportsFailure(diagnostics))
        return parameterValue("FailSafe") == "Low" ? kFailureCurrentLow : kFailureCurrentHigh;
    // Value and range are both in the held unit here, so the position within the range comes out
    // right without converting.
    return LoopCurrent(measuredValue(elapsed), numberParameter("RangeLower", 0),
                       numberParameter("RangeUpper", 1));
}

// Checks the whole set before storing any of it, so a refusal leaves the device as it was. When a
// name occurs twice, each value is checked and the last one is kept.
bool SimulatedDevice::write(const std::vector<DeviceParameter>& parameters, DtmMessage* refusal,
                            std::string_view today) {
    if (refuseWhenProtected(refusal))
        return false;
    const DeviceType& type = type_;
    const std::vector<ParameterDefinition>& known = type.parameters;
    // The unit as it would be after the write: the range's limits follow it.
    const std::string& unitName = type.unitParameter;
    std::string unit = parameterValue(unitName);
    for (const DeviceParameter& parameter : parameters) {
        if (parameter.name == unitName)
            unit = parameter.value;
    }
    for (const DeviceParameter& parameter : parameters) {
        const auto definition =
            std::find_if(known.begin(), known.end(),
                         [&](const ParameterDefinition& d) { return d.name == parameter.name; });
        if (definition == known.end()) {
            *refusal = DtmMessage("UnknownParameter",
                                  {DtmMessage::Argument::parameterName(parameter.name)});
            return false;
        }
        if (!IsValidParameterValue(*definition, parameter.value, type, unit)) {
            *refusal =
                DtmMessage("InvalidParameterValue",
                           {parameter.value, DtmMessage::Argument::parameterName(parameter.name)});
            return false;
        }
    }
    // The range as it would be after the write: named values over the device's own.
    double lower = numberParameter("RangeLower", 0);
    double upper = numberParameter("RangeUpper", 1);
    for (const DeviceParameter& parameter : parameters) {
        if (parameter.name == "RangeLower")
            ParseParameterNumber(parameter.value, &lower);
        if (parameter.name == "RangeUpper")
            ParseParameterNumber(parameter.value, &upper);
    }
    // With 0 to 100 held, a set naming only a RangeLower of 120 is refused here even if 120 is
    // valid by itself. Equal ends are refused too, as they leave no span to measure over.
    if (lower >= upper) {
        *refusal = DtmMessage("RangeOrder");
        return false;
    }
    // Parameters the set does not name keep their values.
    for (const DeviceParameter& parameter : parameters) {
        for (DeviceParameter& own : parameters_) {
            if (own.name == parameter.name)
                own.value = parameter.value;
        }
    }
    configured(today);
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
    const double seconds = static_cast<double>(elapsed.count()) / 1000.0;
    // A slow swing with a faster ripple, the address setting the phase so that devices differ.
    const double phase = static_cast<double>(address_) * 0.7;
    // The slow wave takes about 50 seconds (2 pi * 8), the ripple about 3.7 (2 pi / 1.7). At
    // address 0 and time 0 both are zero, so the value starts at the centre plus the zero offset.
    const double swing =
        std::sin(seconds / 8.0 + phase) + 0.12 * std::sin(seconds * 1.7 + 2 * phase);
    const double sensed = process_.centre + process_.swing * swing + zeroOffset_;
    // Written in the unit the device holds.
    return ConvertUnit(sensed, firstUnit(), heldUnit()).value_or(sensed);
}

} // namespace calden::pluginframe
