#pragma once

#include <optional>
#include <string>

#include "device/PluginEvent.h"

namespace calden {

// What the window knows of the device of the open project, from the plug-in frame's events.
struct DeviceState {
    // Measuring states.
    static constexpr int kMeasuringUnavailable = 0; // no online dialog can be opened
    static constexpr int kMeasuringReady = 1;       // the online dialog can be opened
    static constexpr int kMeasuringOpen = 2;        // the online dialog is open

    // The DTM last reported "configured", "communicationset", "goingonline", "goingoffline"
    // or "online".
    bool dtmAvailable = false;
    // The DTM last reported "online".
    bool dtmOnline = false;
    // Changed only through the window's SetMeasuringState, which needs an open project.
    int measuringState = kMeasuringUnavailable;
    // The invoke id the control gave the open online dialog.
    std::string onlineDialogInvokeId;
};

// The open project as the event rules see it; none when no project is open.
struct OpenDevice {
    std::string deviceTag;
    std::string onlineDialog; // the project's onlineDlg, empty when it has none
};

// What the window does after an event, beyond the state `ApplyPluginEvent` changed, in this
// order: show the transfer commands anew, set the measuring state, ask for the offline dialog,
// translate the window again.
struct EventReaction {
    bool updateDeviceCommands = false;
    std::optional<int> measuringState;
    bool openOfflineDialog = false;
    bool translateWindow = false;
    friend bool operator==(const EventReaction&, const EventReaction&) = default;
};

// Applies an event to the device state. Comparisons of event values are exact; a state text
// outside the five known ones counts as none of them. A "configured" that arrives while the
// window itself closes the project (`closingProject`) asks for no dialog.
EventReaction ApplyPluginEvent(DeviceState& state, const PluginEvent& event,
                               const std::optional<OpenDevice>& open, bool closingProject);

} // namespace calden
