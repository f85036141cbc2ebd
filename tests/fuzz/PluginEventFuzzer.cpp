// The plug-in frame event handler: any bytes as an event text. An event either parses into the
// fields its kind documents (the others stay empty) or is refused as "other" with no fields;
// the same fields written again by the control's event writer read back unchanged; and the
// device state follows the documented rules for the event.

#include "FuzzSupport.h"
#include "device/DeviceState.h"
#include "device/PluginEvent.h"
#include "dtm/DtmEvents.h"
#include "xml/XmlHelpers.h"

using namespace calden;

namespace {

using Kind = PluginEvent::Kind;

std::string describe(const PluginEvent& event) {
    return "kind " + std::to_string(static_cast<int>(event.kind)) + ", tag \"" +
           fuzz::Printable(event.deviceTag) + "\", state \"" + fuzz::Printable(event.state) +
           "\", element " + (event.fromElement ? "yes" : "no") + ", dialog \"" +
           fuzz::Printable(event.dialogName) + "\", invokeId \"" + fuzz::Printable(event.invokeId) +
           "\"";
}

// Compares the same six fields that describe prints, so a failed comparison shows both events in
// full.
bool same(const PluginEvent& a, const PluginEvent& b) {
    return a.kind == b.kind && a.deviceTag == b.deviceTag && a.state == b.state &&
           a.fromElement == b.fromElement && a.dialogName == b.dialogName &&
           a.invokeId == b.invokeId;
}

// The match is exact and case-sensitive. Any other name, the empty one included, gives Other, so
// "dtm_state_changed" has to parse as Other too.
Kind documentedKind(const std::string& name) {
    if (name == "DTM_STATE_CHANGED")
        return Kind::DtmStateChanged;
    if (name == "ACTIVEX_OPENED")
        return Kind::ActiveXOpened;
    if (name == "ACTIVEX_CLOSED")
        return Kind::ActiveXClosed;
    return Kind::Other;
}

// Loads the text a second time as XML and takes the name from its root element, so the expected
// kind does not rest on what ParsePluginEvent reported. From there the kind decides which fields
// may be filled.
void checkFields(const PluginEvent& event, std::string_view text) {
    const std::optional<XmlDocument> document = LoadDomDocumentFromXml(text);
    // Text that does not load and a root element without a name attribute both end up as the empty
    // name, which documentedKind turns into Other.
    const std::string name =
        document ? document->documentElement().attribute("name").value_or("") : "";
    FUZZ_REQUIRE(event.kind == documentedKind(name),
                 "the kind does not follow the event name \"" + fuzz::Printable(name) + "\"");
    // Leaves out deviceTag and state, the two fields a state change may fill, so the Other case
    // has to test those two itself.
    const bool stateOnly = event.dialogName.empty() && event.invokeId.empty() && !event.fromElement;
    switch (event.kind) {
    case Kind::Other:
        FUZZ_REQUIRE(stateOnly && event.deviceTag.empty() && event.state.empty(),
                     "an event of no meaning carries fields: " + describe(event));
        break;
    case Kind::DtmStateChanged:
        FUZZ_REQUIRE(stateOnly, "a state change carries dialog fields: " + describe(event));
        break;
    case Kind::ActiveXOpened:
        // The tag and the dialog fields may be filled only when fromElement is set: invokeId "7"
        // passes with it and fails without it. The state must be empty either way.
        FUZZ_REQUIRE(event.state.empty() && (event.fromElement ||
                                             (event.deviceTag.empty() && event.dialogName.empty() &&
                                              event.invokeId.empty())),
                     "an opened dialog carries fields it does not read: " + describe(event));
        break;
    case Kind::ActiveXClosed:
        FUZZ_REQUIRE(event.deviceTag.empty() && event.state.empty() && event.dialogName.empty() &&
                         !event.fromElement,
                     "a closed dialog carries fields it does not read: " + describe(event));
        break;
    }
}

// The control's own writer, given the fields read: they come back as they went out.
void checkRewritten(const PluginEvent& event) {
    std::string text;
    switch (event.kind) {
    case Kind::DtmStateChanged:
        text = pluginframe::DtmStateChangedEvent(event.deviceTag, event.state);
        break;
    case Kind::ActiveXOpened:
        // The writer has no argument for fromElement, so an opened event without the element
        // cannot be expressed through it and is not compared.
        if (!event.fromElement)
            return;
        text = pluginframe::ActiveXOpenedEvent(event.deviceTag, event.dialogName, event.invokeId);
        break;
    case Kind::ActiveXClosed:
        text = pluginframe::ActiveXClosedEvent(event.invokeId);
        break;
    case Kind::Other:
        return;
    }
    const PluginEvent again = ParsePluginEvent(text);
    FUZZ_REQUIRE(same(event, again), "written again, the event reads otherwise:\n" +
                                         describe(event) + "\n" + describe(again) + "\nfrom " +
                                         fuzz::Printable(text));
}

// The states for which checkApplied expects dtmAvailable. "online" is among them, so it has to set
// both flags; an empty or unlisted state gives false.
bool knownState(const std::string& state) {
    return state == "configured" || state == "communicationset" || state == "goingonline" ||
           state == "goingoffline" || state == "online";
}

// The open device is made from the event's own tag and dialog name, so an opened dialog matches it
// by construction and the check can demand that the event takes effect.
void checkApplied(const PluginEvent& event) {
    DeviceState state;
    // Stored before the event is applied, so that a closed event has an id to match or to miss.
    state.onlineDialogInvokeId = "stored";
    const OpenDevice open{event.deviceTag, event.dialogName};
    const EventReaction reaction = ApplyPluginEvent(state, event, open, false);
    if (event.kind == Kind::DtmStateChanged) {
        // "online" must set both flags, "configured" only dtmAvailable, and "abc" neither. The
        // commands must be updated in all three cases.
        FUZZ_REQUIRE(
            state.dtmAvailable == knownState(event.state) &&
                state.dtmOnline == (event.state == "online") && reaction.updateDeviceCommands,
            "the device state does not follow the state \"" + fuzz::Printable(event.state) + "\"");
    }
    if (event.kind == Kind::ActiveXOpened && event.fromElement) {
        FUZZ_REQUIRE(state.onlineDialogInvokeId == event.invokeId &&
                         reaction.measuringState == DeviceState::kMeasuringOpen,
                     "the online dialog of the open device did not open Measuring");
    }
    if (event.kind == Kind::ActiveXClosed) {
        // Compares two truth values. For invokeId "stored" a measuring state must be reported and
        // the stored id emptied; for any other id the two must not happen together.
        FUZZ_REQUIRE((event.invokeId == "stored") == (reaction.measuringState.has_value() &&
                                                      state.onlineDialogInvokeId.empty()),
                     "a closed dialog does not follow the stored invoke id");
    }
    // The same event with no device open and the last argument true. Nothing is compared here; the
    // call only has to complete.
    DeviceState closed;
    ApplyPluginEvent(closed, event, std::nullopt, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    const PluginEvent event = ParsePluginEvent(text);
    checkFields(event, text);
    checkRewritten(event);
    checkApplied(event);
    return 0;
}
