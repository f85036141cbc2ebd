#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/LoopCurrent.h"
#include "dtm/DeviceModel.h"
#include "dtm/DeviceType.h"
#include "dtm/DtmMessage.h"
#include "dtm/files/ProjectDataFile.h"

namespace calden::pluginframe {

// A field device as the simulation plays it: it holds its own parameter set, answers after a
// connection time unless it is unreachable, and measures a value that moves within its range.
class SimulatedDevice {
public:
    // A device of `type`; one of a type that knows no parameters holds none and takes none.
    SimulatedDevice(DeviceType type, std::uint32_t address, std::string tag = {});

    const std::string& tag() const { return tag_; }
    const std::string& type() const { return type_.id; }
    const DeviceType& deviceType() const { return type_; }
    std::uint32_t address() const { return address_; }
    bool knownType() const { return type_.known(); }

    // The parameter set as the device holds it (what "Upload" reads).
    const std::vector<DeviceParameter>& parameters() const { return parameters_; }
    // Takes a parameter set (what "Download" writes) when every value is valid for this type
    // and the device is not write-protected; otherwise keeps its own and says why (a message
    // of the DTM texts). A write dates the configuration (`today`, ISO) when given one and
    // sets "configuration changed".
    bool write(const std::vector<DeviceParameter>& parameters, DtmMessage* refusal,
               std::string_view today = {});
    // Reading the set as the configuration tool does: clears "configuration changed".
    const std::vector<DeviceParameter>& readConfiguration();

    DeviceIdentity identity() const;
    // Descriptor, message and the date of the last configuration, as a store file keeps them.
    std::string descriptor;
    std::string message;
    std::string lastConfigured;

    DeviceDiagnostics diagnostics; // what the device reports, loop test included
    bool writeProtected = false;   // the device's write-protection switch

    // Service functions. Each refuses, with the reason, when the device cannot do it now.
    // Loop test: the output holds `milliamps` (kMinimumLoopCurrent to kMaximumLoopCurrent)
    // until ended.
    static constexpr double kMinimumLoopCurrent = kMinimumLoopTestCurrent;
    static constexpr double kMaximumLoopCurrent = kMaximumLoopTestCurrent;
    bool startLoopTest(double milliamps, DtmMessage* refusal);
    void endLoopTest();
    std::optional<double> loopTestCurrent() const { return loopTestCurrent_; }
    // Zero trim: the sensor's reading at zero becomes zero (its zero offset goes).
    bool zeroTrim(DtmMessage* refusal, std::string_view today = {});
    double zeroOffset() const { return zeroOffset_; }
    // Reset to factory settings: the type's default parameter set, the trim undone.
    bool resetToFactorySettings(DtmMessage* refusal, std::string_view today = {});
    // The output current: 4 to 20 mA over the measuring range, the loop test's value, or while
    // the sensor fails the current "Output on failure" sets ("FailSafe": High or Low).
    static constexpr double kFailureCurrentHigh = 21.0;
    static constexpr double kFailureCurrentLow = 3.6;
    double outputCurrent(std::chrono::milliseconds elapsed) const;

    // The process the sensor measures, in the type's first unit: a slow swing of `swing` around
    // `centre` with a faster ripple. It is the plant's, not the device's: a new range or unit
    // changes how it is written, never its value.
    struct Process {
        double centre = 0;
        double swing = 0;
    };
    const Process& process() const { return process_; }
    // Puts the process at about 60 % of the measuring range the device holds now, as the plant
    // does for a device it makes with a project's set or reads from its store.
    void placeProcessInRange();

    // The measured value, in the unit of the type's unit parameter, after `elapsed` time of
    // measuring: the process as the sensor reads it (its zero offset included).
    double measuredValue(std::chrono::milliseconds elapsed) const;

    bool reachable = true;
    static constexpr std::chrono::milliseconds kDefaultConnectTime{500};
    std::chrono::milliseconds connectTime = kDefaultConnectTime;

    // A parameter's value as text (empty when the device has no such parameter), or as a
    // number (`fallback` when it has none or it is not a number).
    std::string parameterValue(std::string_view name) const;
    double numberParameter(std::string_view name, double fallback) const;

private:
    bool refuseWhenProtected(DtmMessage* refusal) const;
    void configured(std::string_view today);

    std::string tag_;
    DeviceType type_;
    std::uint32_t address_;
    std::vector<DeviceParameter> parameters_;
    // The unit the type's values are first given in, and the unit the device holds, for
    // the process and the zero offset.
    std::string firstUnit() const;
    std::string heldUnit() const;

    std::optional<double> loopTestCurrent_;
    double zeroOffset_ = 0; // in the type's first unit; set from the serial number
    Process process_;
};

} // namespace calden::pluginframe
