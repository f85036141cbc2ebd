#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace calden {

// The conditions a device reports about itself, in the order they are shown.
enum class DiagnosticCondition {
    SensorFault,
    OutOfRange,
    ConfigurationChanged,
    SimulationActive,
    WriteProtected,
};

// What everyone who reads, stores, simulates or shows a condition needs to know of it.
struct DiagnosticConditionInfo {
    DiagnosticCondition condition;
    // As device descriptions and the simulated plant's store file spell it.
    std::string_view id;
    // The DTM name that shows it.
    std::string_view textId;
    enum class Kind {
        Alarm,   // says something about the process: shown with the device's state
        Note,    // says something about the device's history (a write changed it)
        Setting, // a switch of the device reported as a bit; kept apart from the diagnostics
    } kind;
    // While it holds, the device's measured value is not valid (its output goes to the current
    // set for a failure).
    bool failure;
    // Kept by the simulated plant from one session to the next (a simulation ends with it).
    bool stored;
};

inline constexpr std::array<DiagnosticConditionInfo, 5> kDiagnosticConditions = {{
    {DiagnosticCondition::SensorFault, "SensorFault", "SensorFault",
     DiagnosticConditionInfo::Kind::Alarm, true, true},
    {DiagnosticCondition::OutOfRange, "OutOfRange", "OutOfRange",
     DiagnosticConditionInfo::Kind::Alarm, false, true},
    {DiagnosticCondition::ConfigurationChanged, "ConfigurationChanged", "ConfigurationChanged",
     DiagnosticConditionInfo::Kind::Note, false, true},
    {DiagnosticCondition::SimulationActive, "SimulationActive", "SimulationActive",
     DiagnosticConditionInfo::Kind::Alarm, false, false},
    {DiagnosticCondition::WriteProtected, "WriteProtected", "WriteProtection",
     DiagnosticConditionInfo::Kind::Setting, false, false},
}};

// The condition of that id; null for an id no condition has.
constexpr const DiagnosticConditionInfo* FindDiagnosticCondition(std::string_view id) {
    for (const DiagnosticConditionInfo& info : kDiagnosticConditions) {
        if (info.id == id)
            return &info;
    }
    return nullptr;
}

// InfoOf finds a condition by its place in the table.
static_assert([] {
    for (std::size_t i = 0; i < kDiagnosticConditions.size(); ++i) {
        if (kDiagnosticConditions[i].condition != static_cast<DiagnosticCondition>(i))
            return false;
    }
    return true;
}());

constexpr const DiagnosticConditionInfo& InfoOf(DiagnosticCondition condition) {
    return kDiagnosticConditions[static_cast<std::size_t>(condition)];
}

} // namespace calden
