// The plug-in frame's events read from their texts and applied to the device state, without a
// window.

#include "device/PluginEvent.h"

#include <gtest/gtest.h>

#include "device/DeviceState.h"

namespace calden {
namespace {

using Kind = PluginEvent::Kind;

// Tag and state go in unescaped, so a case can send a spelling the rules do not know, such as
// "Online", but must keep quotes, & and < out of its values or the text stops being XML.
std::string dtmState(const std::string& tag, const std::string& state) {
    return "<Event name=\"DTM_STATE_CHANGED\"><Dtm name=\"" + tag + "\" state=\"" + state +
           "\"/></Event>";
}
// The line break and indent put white space between Event and ActiveX. A reader that took the
// first child node as it comes would meet that text instead of the element.
std::string opened(const std::string& tag, const std::string& dialog, const std::string& id) {
    return "<Event name=\"ACTIVEX_OPENED\">\n  <ActiveX tag=\"" + tag + "\"><Dialog name=\"" +
           dialog + "\" invokeId=\"" + id + "\"/></ActiveX>\n</Event>";
}
// A close names no device and no dialog; the invokeId is all there is to match it with the dialog
// that was opened.
std::string closed(const std::string& id) {
    return "<Event name=\"ACTIVEX_CLOSED\"><ActiveX invokeId=\"" + id + "\"/></Event>";
}

TEST(ParsePluginEvent, ReadsWhatEachEventCarries) {
    struct Case {
        const char* name;
        std::string text;
        Kind kind;
        std::string tag, state, dialog, invokeId;
        // True in the indented opening alone. With the letter x ahead of ActiveX it is false and
        // the tag stays empty, though the element carries tag "A": white space is passed over,
        // other text is not.
        bool fromElement;
    };
    // A missing element or attribute reads as an empty string and leaves the kind as the event's
    // name gives it. Text that breaks off gives Other, even where a known name was already
    // complete.
    const Case cases[] = {
        {"state", dtmState("PT-101", "online"), Kind::DtmStateChanged, "PT-101", "online", "", "",
         false},
        {"state in a namespace",
         R"(<e:Event xmlns:e="urn:x" name="DTM_STATE_CHANGED"><e:Dtm name="A" state="configured"/></e:Event>)",
         Kind::DtmStateChanged, "A", "configured", "", "", false},
        {"state without Dtm", R"(<Event name="DTM_STATE_CHANGED"/>)", Kind::DtmStateChanged, "", "",
         "", "", false},
        {"opened, indented", opened("PT-101", "OnlineValues", "7"), Kind::ActiveXOpened, "PT-101",
         "", "OnlineValues", "7", true},
        {"opened with text first", R"(<Event name="ACTIVEX_OPENED">x<ActiveX tag="A"/></Event>)",
         Kind::ActiveXOpened, "", "", "", "", false},
        {"closed", closed("8"), Kind::ActiveXClosed, "", "", "", "8", false},
        {"closed without id", R"(<Event name="ACTIVEX_CLOSED"/>)", Kind::ActiveXClosed, "", "", "",
         "", false},
        {"other name", R"(<Event name="EVENT_DTMSTATE_CHANGED"/>)", Kind::Other, "", "", "", "",
         false},
        {"no name", "<Event/>", Kind::Other, "", "", "", "", false},
        {"broken", "<Event name=\"DTM_STATE_CHANGED\"><Dtm", Kind::Other, "", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginEvent event = ParsePluginEvent(c.text);
        EXPECT_EQ(event.kind, c.kind);
        EXPECT_EQ(event.deviceTag, c.tag);
        EXPECT_EQ(event.state, c.state);
        EXPECT_EQ(event.dialogName, c.dialog);
        EXPECT_EQ(event.invokeId, c.invokeId);
        EXPECT_EQ(event.fromElement, c.fromElement);
    }
}

TEST(ApplyPluginEvent, FollowsTheRulesOfEachEvent) {
    const OpenDevice pt101{"PT-101", "OnlineValues"};
    const OpenDevice withoutOnline{"PT-001", ""};
    struct Case {
        const char* name;
        DeviceState before;
        std::string text;
        // No value means no project is open. That differs from a device with an empty dialog name:
        // a configured event then still counts, but reacts with 0 where pt101 gives 1.
        std::optional<OpenDevice> open;
        // Changes the reaction, not the state: configured gives {true, 1, true, false} normally
        // and {true, 1, false, false} while closing.
        bool closing;
        DeviceState after;
        EventReaction reaction;
    };
    const DeviceState none;
    // Measuring state 1 here and 2 in dialogOpen must come through each event unchanged: opening
    // the dialog puts 2 into the reaction and closing it 1, while the state keeps what it had.
    const DeviceState online{true, true, 1, ""};
    const DeviceState dialogOpen{true, true, 2, "7"};
    // State and tag are compared by exact case: "Online" clears both flags, "pt-101" changes
    // nothing. Without a project, configured only sets the reaction's last flag. A close counts
    // when its id equals the stored one, so an empty id matches an empty stored id and reacts with
    // 1, project or not.
    const Case cases[] = {
        {"online",
         none,
         dtmState("PT-101", "online"),
         pt101,
         false,
         {true, true, 0, ""},
         {true, std::nullopt, false, false}},
        {"unknown state",
         online,
         dtmState("PT-101", "Online"),
         pt101,
         false,
         {false, false, 1, ""},
         {true, std::nullopt, false, false}},
        {"configured",
         none,
         dtmState("PT-101", "configured"),
         pt101,
         false,
         {true, false, 0, ""},
         {true, 1, true, false}},
        {"configured while closing",
         none,
         dtmState("PT-101", "configured"),
         pt101,
         true,
         {true, false, 0, ""},
         {true, 1, false, false}},
        {"configured without online dialog",
         none,
         dtmState("PT-001", "configured"),
         withoutOnline,
         false,
         {true, false, 0, ""},
         {true, 0, true, false}},
        {"another device", none, dtmState("pt-101", "online"), pt101, false, none, {}},
        {"configured without project",
         online,
         dtmState("PT-101", "configured"),
         std::nullopt,
         false,
         online,
         {false, std::nullopt, false, true}},
        {"online without project",
         none,
         dtmState("PT-101", "online"),
         std::nullopt,
         false,
         none,
         {}},
        {"online dialog opened",
         online,
         opened("PT-101", "OnlineValues", "7"),
         pt101,
         false,
         {true, true, 1, "7"},
         {false, 2, false, false}},
        {"offline dialog opened",
         online,
         opened("PT-101", "OfflineParameters", "5"),
         pt101,
         false,
         online,
         {}},
        {"opened without project",
         online,
         opened("PT-101", "OnlineValues", "7"),
         std::nullopt,
         false,
         online,
         {}},
        {"other dialog closed", dialogOpen, closed("8"), pt101, false, dialogOpen, {}},
        {"online dialog closed",
         dialogOpen,
         closed("7"),
         pt101,
         false,
         {true, true, 2, ""},
         {false, 1, false, false}},
        {"closed without id, none stored",
         online,
         R"(<Event name="ACTIVEX_CLOSED"><ActiveX/></Event>)",
         std::nullopt,
         false,
         online,
         {false, 1, false, false}},
        {"configured with the dialog open",
         dialogOpen,
         dtmState("PT-101", "configured"),
         pt101,
         false,
         {true, false, 2, "7"},
         {true, 1, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The event is applied in place, so each case works on its own copy and the shared start
        // states stay as they are.
        DeviceState state = c.before;
        const EventReaction reaction =
            ApplyPluginEvent(state, ParsePluginEvent(c.text), c.open, c.closing);
        EXPECT_EQ(state.dtmAvailable, c.after.dtmAvailable);
        EXPECT_EQ(state.dtmOnline, c.after.dtmOnline);
        EXPECT_EQ(state.measuringState, c.after.measuringState) << "set by the window only";
        EXPECT_EQ(state.onlineDialogInvokeId, c.after.onlineDialogInvokeId);
        EXPECT_EQ(reaction, c.reaction);
    }
}

} // namespace
} // namespace calden
