#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "dtm/files/ProjectDataFile.h"

namespace calden::pluginframe {

// One parameter of two sets side by side: what the source of a transfer holds and what the
// device holds. A side that lacks the parameter has no value.
struct ParameterComparison {
    std::string name;
    std::optional<std::string> sourceValue; // the project's set, or a backup's
    std::optional<std::string> deviceValue;
    bool differs() const { return sourceValue != deviceValue; }
    friend bool operator==(const ParameterComparison&, const ParameterComparison&) = default;
};

// Every parameter of either set, in the source's order and then the device's own.
std::vector<ParameterComparison> CompareParameterSets(const std::vector<DeviceParameter>& source,
                                                      const std::vector<DeviceParameter>& device);

// What the user is shown before a transfer changes anything: which way it goes, and both sets.
struct TransferReview {
    enum class Direction {
        Load,    // the device's set replaces the project's
        Store,   // the project's set is written to the device
        Restore, // a backup is written to the device
    };
    Direction direction = Direction::Load;
    std::string tag;
    DeviceType deviceType;
    std::vector<ParameterComparison> parameters;
    // Writing to a device that is online may disturb the loop it serves: the user must
    // confirm that the loop is in manual.
    bool loopWarning = false;

    std::size_t differences() const;
};

} // namespace calden::pluginframe
