#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device/DiagnosticConditions.h"

// What the plug-in frame knows of a device, whichever way it is reached: its place in a
// project, its parameters, who it says it is and the conditions it reports. Project files,
// links and the simulation all speak of devices in these terms.
namespace calden::pluginframe {

// One parameter of a device's offline parameter set, kept as the text it is written as, so
// that values come back exactly as they went out.
struct DeviceParameter {
    std::string name;
    std::string value;
    friend bool operator==(const DeviceParameter&, const DeviceParameter&) = default;
};

// How a real device on the plant network is reached over Modbus TCP, and the device
// description file that gives its register map (a relative path is taken from the project
// file's folder).
struct ModbusTcpConnection {
    std::string host;
    std::uint16_t port = 502;
    std::uint8_t unitId = 1;
    std::string description;
    friend bool operator==(const ModbusTcpConnection&, const ModbusTcpConnection&) = default;
};

// How a device is reached, as the project file keeps it: one alternative per kind of link. The
// link that serves a kind is the only code that reads its fields; everything else asks the
// link, or shows the connection with ShownAddress.
using DeviceConnection = std::variant<ModbusTcpConnection>;

// A device of a project: its tag in the plant, its type (which DTM serves it), its bus
// address, its offline parameter set, and how it is reached: through its connection, or
// (without one, as in every file written before there were others) in the simulated plant.
struct ProjectDevice {
    std::string tag;
    std::string type;
    std::uint32_t address = 0;
    std::vector<DeviceParameter> parameters;
    std::optional<DeviceConnection> connection{};
    friend bool operator==(const ProjectDevice&, const ProjectDevice&) = default;
};

// Who a device is, as it reports itself. Revisions and serial number are the device's own;
// tag, descriptor and message are written into it by whoever configured it.
struct DeviceIdentity {
    std::string manufacturer;
    std::string model;
    std::string serialNumber;
    std::string hardwareRevision;
    std::string firmwareRevision;
    std::string tag;
    std::string descriptor;
    std::string message;
    std::string lastConfigured; // ISO date ("2026-03-02"); empty when never configured
    friend bool operator==(const DeviceIdentity&, const DeviceIdentity&) = default;
};

// Conditions a device reports about itself (device/DiagnosticConditions.h: all but the
// settings, which the links keep apart).
struct DeviceDiagnostics {
    bool sensorFault = false;
    bool outOfRange = false;
    bool configurationChanged = false; // set by every write, cleared when the set is read
    bool simulationActive = false;     // e.g. a loop test holds the output
    bool any() const {
        return sensorFault || outOfRange || configurationChanged || simulationActive;
    }
    // The flag that holds `condition`; null for a setting.
    static constexpr bool DeviceDiagnostics::*FlagOf(DiagnosticCondition condition) {
        switch (condition) {
        case DiagnosticCondition::SensorFault:
            return &DeviceDiagnostics::sensorFault;
        case DiagnosticCondition::OutOfRange:
            return &DeviceDiagnostics::outOfRange;
        case DiagnosticCondition::ConfigurationChanged:
            return &DeviceDiagnostics::configurationChanged;
        case DiagnosticCondition::SimulationActive:
            return &DeviceDiagnostics::simulationActive;
        case DiagnosticCondition::WriteProtected:
            break;
        }
        return nullptr;
    }
    bool has(DiagnosticCondition condition) const {
        const auto flag = FlagOf(condition);
        return flag != nullptr && this->*flag;
    }
    // Sets the flag of `condition`; a setting is not kept here and is left alone.
    void set(DiagnosticCondition condition, bool on) {
        if (const auto flag = FlagOf(condition))
            this->*flag = on;
    }
    friend bool operator==(const DeviceDiagnostics&, const DeviceDiagnostics&) = default;
};

} // namespace calden::pluginframe
