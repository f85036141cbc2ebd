#pragma once

#include <string>
#include <string_view>

#include <QIcon>

#include "dtm/DeviceDtm.h"
#include "dtm/DtmTexts.h"

namespace calden::pluginframe {

// What the project window's state icon of a device shows.
enum class DeviceCondition {
    Offline,
    Connecting, // going online or offline
    Online,
    NotAnswering,        // the last connection attempt or the last reading got no answer
    DiagnosticCondition, // online, reporting a sensor fault, a value out of range or a simulation
};

// The condition of the device of `dtm`. "Configuration changed" alone is information, not an
// alarm: it leaves the device Online.
DeviceCondition ConditionOf(const DeviceDtm& dtm);

// The icon of a condition, and what it means in the language of `texts` (the active diagnostic
// conditions on lines of their own).
QIcon ConditionIcon(DeviceCondition condition);
std::string ConditionText(DeviceCondition condition, const DeviceDtm& dtm, const DtmTexts& texts);

// The state of the connection to the device of `dtm` in words, for the project window's
// connection column and the offline form: not connected, connecting, connected, disconnecting,
// or not answering (the last attempt got no answer).
std::string ConnectionText(const DeviceDtm& dtm, const DtmTexts& texts);

// The icon of a device type ("PressureTransmitter", ...); a general one for types without a
// DTM.
QIcon DeviceTypeIcon(std::string_view deviceType);

} // namespace calden::pluginframe
