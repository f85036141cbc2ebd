/*
 * Reduces the state of a device's DTM to one condition for display and gives icons and words for
 * conditions and device types. ConditionOf makes the choice, and its result goes to ConditionIcon
 * and ConditionText. ConditionText reads the DTM again for the details, so condition and DTM
 * should belong together and be of the same moment. Nothing is kept between calls.
 */
#include "dtmui/ProjectWindowIcons.h"

#include "dtm/DeviceConditions.h"
#include "dtm/DtmEvents.h"

namespace calden::pluginframe {

namespace {

// The icons are built into the program (resources/pluginframe/).
QIcon builtInIcon(const char* name) {
    return QIcon(QStringLiteral(":/calden/pluginframe/") + QLatin1String(name) +
                 QStringLiteral(".svg"));
}

} // namespace

// The first match wins. A change of connection outranks silence, and silence is tested before
// online, so a DTM that is both online and silent counts as NotAnswering.
DeviceCondition ConditionOf(const DeviceDtm& dtm) {
    if (dtm.state() == dtm_state::kGoingOnline || dtm.state() == dtm_state::kGoingOffline)
        return DeviceCondition::Connecting;
    if (dtm.silent())
        return DeviceCondition::NotAnswering;
    if (dtm.online()) {
        const std::optional<DeviceDiagnostics> diagnostics = dtm.diagnostics();
        // Without diagnostics there is no alarm, and the device shows as Online.
        const bool alarm = diagnostics && !ActiveConditions(*diagnostics, false).empty();
        return alarm ? DeviceCondition::DiagnosticCondition : DeviceCondition::Online;
    }
    return dtm.notAnswering() ? DeviceCondition::NotAnswering : DeviceCondition::Offline;
}

QIcon ConditionIcon(DeviceCondition condition) {
    switch (condition) {
    case DeviceCondition::Offline:
        return builtInIcon("state-offline");
    case DeviceCondition::Connecting:
        return builtInIcon("state-connecting");
    case DeviceCondition::Online:
        return builtInIcon("state-online");
    case DeviceCondition::NotAnswering:
        return builtInIcon("state-not-answering");
    case DeviceCondition::DiagnosticCondition:
        return builtInIcon("state-diagnostic");
    }
    return {};
}

std::string ConditionText(DeviceCondition condition, const DeviceDtm& dtm, const DtmTexts& texts) {
    switch (condition) {
    case DeviceCondition::Offline:
        return texts.choice("Connection", "NotConnected");
    case DeviceCondition::Connecting:
        // Connecting stands for both directions, so the DTM's own state picks the words.
        return texts.choice("DtmState", dtm.state());
    case DeviceCondition::Online:
        return texts.choice("Connection", "Connected");
    case DeviceCondition::NotAnswering:
        return texts.name("NotAnswering");
    case DeviceCondition::DiagnosticCondition:
        break;
    }
    // Only DiagnosticCondition gets here. Two active conditions give three lines: the heading,
    // then one for each.
    std::string text = texts.name("DiagnosticCondition");
    const DeviceDiagnostics diagnostics = dtm.diagnostics().value_or(DeviceDiagnostics{});
    for (const std::string_view id : ActiveConditions(diagnostics, false))
        text += "\n" + texts.name(id);
    return text;
}

// Diagnostics play no part here: a device with a sensor fault still reads as connected.
std::string ConnectionText(const DeviceDtm& dtm, const DtmTexts& texts) {
    if (dtm.state() == dtm_state::kGoingOnline || dtm.state() == dtm_state::kGoingOffline)
        return texts.choice("DtmState", dtm.state());
    if (dtm.online() && !dtm.silent())
        return texts.choice("Connection", "Connected");
    return dtm.notAnswering() || dtm.silent() ? texts.name("NotAnswering")
                                              : texts.choice("Connection", "NotConnected");
}

QIcon DeviceTypeIcon(std::string_view deviceType) {
    if (deviceType == "PressureTransmitter")
        return builtInIcon("type-pressure");
    if (deviceType == "TemperatureTransmitter")
        return builtInIcon("type-temperature");
    if (deviceType == "FlowMeter")
        return builtInIcon("type-flow");
    // The names are compared exactly, so a difference in case also ends here.
    return builtInIcon("type-other");
}

} // namespace calden::pluginframe
