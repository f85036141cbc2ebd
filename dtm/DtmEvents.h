#pragma once

#include <string>
#include <string_view>

namespace calden::pluginframe {

// The states a DTM reports, as the event texts name them.
namespace dtm_state {
inline constexpr std::string_view kConfigured = "configured";
inline constexpr std::string_view kGoingOnline = "goingonline";
inline constexpr std::string_view kOnline = "online";
inline constexpr std::string_view kGoingOffline = "goingoffline";
} // namespace dtm_state

// The event texts the control sends to its listener, one XML element each whose attribute
// `name` names the event. Values are escaped as XML attribute values, so a device tag or dialog
// name cannot change the structure of an event.

// <Event name="DTM_STATE_CHANGED"><Dtm name="TAG" state="online"/></Event>
std::string DtmStateChangedEvent(std::string_view deviceTag, std::string_view state);
// <Event name="ACTIVEX_OPENED"><ActiveX tag="TAG"><Dialog name="DIALOG"
// invokeId="ID"/></ActiveX></Event>
std::string ActiveXOpenedEvent(std::string_view deviceTag, std::string_view dialogName,
                               std::string_view invokeId);
// <Event name="ACTIVEX_CLOSED"><ActiveX invokeId="ID"/></Event>
std::string ActiveXClosedEvent(std::string_view invokeId);

} // namespace calden::pluginframe
