/*
 * Turns one plug-in frame event into changes of the device state and a reaction for the window to
 * carry out. The measuring state is only requested in the reaction, not written here. Events that
 * fit no rule return an empty reaction.
 */
#include "device/DeviceState.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace calden {

namespace {

constexpr std::array<std::string_view, 5> kAvailableStates = {
    "configured", "communicationset", "goingonline", "goingoffline", "online"};

} // namespace

EventReaction ApplyPluginEvent(DeviceState& state, const PluginEvent& event,
                               const std::optional<OpenDevice>& open, bool closingProject) {
    EventReaction reaction;
    switch (event.kind) {
    case PluginEvent::Kind::DtmStateChanged:
        if (!open) {
            // Without a project a DTM may have changed the window's texts: translate again.
            reaction.translateWindow = event.state == "configured";
            break;
        }
        // Events from another device leave state and reaction untouched.
        if (event.deviceTag != open->deviceTag)
            break;
        // Each report replaces the last: "goingonline" makes the DTM available but not online, and
        // an unknown state clears both flags.
        state.dtmAvailable = std::find(kAvailableStates.begin(), kAvailableStates.end(),
                                       event.state) != kAvailableStates.end();
        state.dtmOnline = event.state == "online";
        reaction.updateDeviceCommands = true;
        if (event.state == "configured") {
            reaction.measuringState = open->onlineDialog.empty()
                                          ? DeviceState::kMeasuringUnavailable
                                          : DeviceState::kMeasuringReady;
            reaction.openOfflineDialog = !closingProject;
        }
        break;
    case PluginEvent::Kind::ActiveXOpened:
        // Only the project's online dialog counts; its invoke id is kept because the close event
        // is matched by that alone.
        if (open && event.fromElement && event.deviceTag == open->deviceTag &&
            event.dialogName == open->onlineDialog) {
            state.onlineDialogInvokeId = event.invokeId;
            reaction.measuringState = DeviceState::kMeasuringOpen;
        }
        break;
    case PluginEvent::Kind::ActiveXClosed:
        // Whether a project is open does not matter here.
        if (event.invokeId == state.onlineDialogInvokeId) {
            // Once cleared, a repeated close with the same id no longer matches.
            state.onlineDialogInvokeId.clear();
            reaction.measuringState = DeviceState::kMeasuringReady;
        }
        break;
    case PluginEvent::Kind::Other:
        break;
    }
    return reaction;
}

} // namespace calden
