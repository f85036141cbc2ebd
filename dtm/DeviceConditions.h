#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dtm/DeviceModel.h"
#include "dtm/DtmTexts.h"

namespace calden::pluginframe {

// What a device's diagnostic conditions mean for those who show them.

// The conditions that are active, by their DTM names, in the order they are shown
// (device/DiagnosticConditions.h). Without `withNotes` only the alarms: "ConfigurationChanged"
// notes a write, and says nothing about the process.
std::vector<std::string_view> ActiveConditions(const DeviceDiagnostics& diagnostics,
                                               bool withNotes);

// Whether the device says that its measured value is not valid: a condition that is a failure
// of its own, such as a sensor fault (its output then goes to the current set for a failure).
bool ReportsFailure(const DeviceDiagnostics& diagnostics);

// The conditions that are active as a line of their names, ", " between them ("Sensor
// fault"); empty when none is.
std::string ConditionNames(const DtmTexts& texts, const DeviceDiagnostics& diagnostics,
                           bool withNotes);

// What the status bar says when the device `tag` came online: that it is online, and the
// conditions it reports about the process when there are any.
std::string ConnectedNotice(const DtmTexts& texts, const std::string& tag,
                            const DeviceDiagnostics& diagnostics);

} // namespace calden::pluginframe
