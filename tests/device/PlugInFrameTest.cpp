/*
 * Tests two plug-in frames: the placeholder, a bare panel that offers no interface, and the
 * scripted one that stands in for a real control in other tests. The scripted control logs each
 * method call as text, then answers from a script set for that method, and can send events to a
 * registered listener from inside a call. The fixture reaches it in two ways, through the
 * interfaces of the embedded frame and directly through `control`; both lead to the same object,
 * so the log shows calls from either side in one order.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFrame>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "device/PlaceholderPlugInFrame.h"
#include "support/ScriptedPlugInFrame.h"

namespace calden {
namespace {

using test::ScriptedPlugInFrame;

// The interfaces `frame` offers, by short name, in a fixed order.
std::string offeredInterfaces(const PlugInFrame& frame) {
    std::string names;
    // Puts a space only between names, so a frame with View and Project gives "View Project" and
    // one with nothing gives an empty string.
    const auto add = [&](bool offered, const char* name) {
        if (offered)
            names += names.empty() ? name : std::string(" ") + name;
    };
    add(PlugInFrameInterface<IPlugInFrameView>(frame) != nullptr, "View");
    add(PlugInFrameInterface<IPlugInFrameEvents>(frame) != nullptr, "Events");
    add(PlugInFrameInterface<IPlugInFrameProject>(frame) != nullptr, "Project");
    add(PlugInFrameInterface<IPlugInFrameDtm>(frame) != nullptr, "Dtm");
    add(PlugInFrameInterface<IPlugInFrameCommand>(frame) != nullptr, "Command");
    add(PlugInFrameInterface<IZetFdtTranslationEvent>(frame) != nullptr, "Translation");
    add(PlugInFrameInterface<IEventListener>(frame) != nullptr, "Listener");
    return names;
}

// An event listener that keeps what it receives and can act on it, as the main window does.
class RecordingListener : public ComObject, public IEventListener {
public:
    // The cast has to come before the conversion to void*: with two base classes the
    // IEventListener part may lie at another address than the object itself.
    void* findInterface(const Guid& iid) override {
        return iid == IEventListener::kIid ? static_cast<IEventListener*>(this) : nullptr;
    }
    HRESULT OnEvent(std::string_view eventXml) override {
        // Stored before the callback runs, so events that arrive through nested calls still appear
        // in the order they came.
        received.emplace_back(eventXml);
        if (onEvent)
            onEvent(eventXml);
        // Read after the callback, which may therefore change the answer to the very event it is
        // handling.
        return result;
    }

    std::vector<std::string> received;
    // May be left empty; the listener then only records.
    std::function<void(std::string_view)> onEvent;
    HRESULT result = S_OK;
};

TEST(PlaceholderPlugInFrameTest, IsASunkenPanelInItsParentThatOffersNoInterface) {
    QWidget parent;
    const PlugInFrame frame = CreatePlaceholderPlugInFrame(&parent);

    ASSERT_NE(frame.widget, nullptr);
    EXPECT_EQ(frame.widget->parentWidget(), &parent);
    const auto* panel = qobject_cast<QFrame*>(frame.widget);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->frameShape(), QFrame::Panel);
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);

    // The control exists yet answers no interface, which differs from the case of no control at
    // all tested below.
    ASSERT_NE(frame.control, nullptr);
    EXPECT_EQ(offeredInterfaces(frame), "");
    // A frame without any control is asked just the same.
    EXPECT_EQ(offeredInterfaces(PlugInFrame{}), "");
}

// Embeds a fresh scripted control for each test but registers no listener, so a test that expects
// events must call registerListener() first.
class ScriptedPlugInFrameTest : public testing::Test {
protected:
    void SetUp() override {
        // Embedded the way the main window does it: through a factory.
        const PlugInFrameFactory factory = [control = control](QWidget* host) {
            // The lambda holds its own shared pointer to the control, and the frame is built as a
            // child of the host it is given.
            return control->frame(host);
        };
        frame = factory(&parent);
    }

    // This helper and openProject() use the looked-up interface at once, so the control must still
    // offer it when they are called.
    HRESULT registerListener() {
        return PlugInFrameInterface<IPlugInFrameEvents>(frame)->RegisterEventListener(listener);
    }
    HRESULT openProject(std::string_view path, VARIANT_BOOL* opened) {
        return PlugInFrameInterface<IPlugInFrameProject>(frame)->OpenProject(path, opened);
    }

    std::shared_ptr<ScriptedPlugInFrame> control = std::make_shared<ScriptedPlugInFrame>();
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    // Declared after `control`, so it is destroyed first: the parent deletes its child widgets
    // while the fixture still holds the control.
    QWidget parent;
    PlugInFrame frame;
    // Starts as neither VARIANT_TRUE nor VARIANT_FALSE, so a flag that was not written can be told
    // from an answer.
    VARIANT_BOOL ok = 7;
};

TEST_F(ScriptedPlugInFrameTest, EmbedsItselfAndRecordsEveryCallInOrderWithItsArguments) {
    ASSERT_NE(frame.widget, nullptr);
    EXPECT_EQ(frame.widget->parentWidget(), &parent);
    EXPECT_EQ(frame.control, control);

    // The interfaces come from different lookups, yet their calls must end up in one common log.
    auto view = PlugInFrameInterface<IPlugInFrameView>(frame);
    auto project = PlugInFrameInterface<IPlugInFrameProject>(frame);
    auto dtm = PlugInFrameInterface<IPlugInFrameDtm>(frame);
    auto command = PlugInFrameInterface<IPlugInFrameCommand>(frame);
    auto translation = PlugInFrameInterface<IZetFdtTranslationEvent>(frame);
    view->SetSchemaPath("/opt/calden/schemas/");
    view->ShowProjectWindow(VARIANT_FALSE);
    view->ShowStatusBar(VARIANT_TRUE);
    registerListener();
    project->CloseProject(&ok);
    project->OpenProject("/projects/Pump 1.pfr", &ok);
    command->ExecuteCommand("SetLanguage", Variant(std::uint32_t{1031}), 0, &ok);
    dtm->ExecuteFunction("", "Connect", &ok);
    dtm->ExecuteFunction("PT-101", "OfflineDialog", &ok);
    project->SaveProjectAs("/home/u/copy.pfr", &ok);
    translation->OnLanguageChanged(1036);
    view->ShowStatusBar(1); // a C++ true, not VARIANT_TRUE

    // Only the two proper VARIANT_BOOL values are written as words; 1 is neither, so it stays a
    // number. An empty first argument leaves nothing before the comma, and a reserved argument of
    // 0 is left out.
    EXPECT_EQ(control->calls, (std::vector<std::string>{
                                  "SetSchemaPath(/opt/calden/schemas/)",
                                  "ShowProjectWindow(false)",
                                  "ShowStatusBar(true)",
                                  "RegisterEventListener",
                                  "CloseProject",
                                  "OpenProject(/projects/Pump 1.pfr)",
                                  "ExecuteCommand(SetLanguage,1031)",
                                  "ExecuteFunction(,Connect)",
                                  "ExecuteFunction(PT-101,OfflineDialog)",
                                  "SaveProjectAs(/home/u/copy.pfr)",
                                  "OnLanguageChanged(1036)",
                                  "ShowStatusBar(1)",
                              }));
    // Compares the pointers: the control must hold the registered object itself.
    EXPECT_EQ(control->listener(), listener);
}

TEST_F(ScriptedPlugInFrameTest, RendersCommandArgumentsAndKeepsThemWithTheirType) {
    struct Case {
        Variant argument;
        std::string rendered;
    };
    // Backslashes are escaped along with control characters, so a line feed and a backslash
    // followed by "n" give different text. The largest 32-bit unsigned value shows that it is not
    // printed as -1. An empty variant and an empty string also render differently.
    const std::vector<Case> cases = {
        {Variant(), "<empty>"},
        {Variant::null(), "<null>"},
        {Variant(std::int32_t{-5}), "-5"},
        {Variant(std::uint32_t{4294967295u}), "4294967295"},
        {Variant(false), "false"},
        {Variant(""), ""},
        {Variant("PT-101\n"), "PT-101\\n"},
        {Variant("a\\b\r\t"), "a\\\\b\\r\\t"},
        {Variant(Variant::Array{"PT-101", "OfflineDialog"}), "[PT-101,OfflineDialog]"},
        {Variant(Variant::Array{"PT-101", ""}), "[PT-101,]"},
        {Variant(Variant::Array{Variant(), Variant::Array{std::uint32_t{1}}}), "[<empty>,[1]]"},
    };
    for (const Case& c : cases) {
        control->ExecuteCommand("Command", c.argument, 0, &ok);
        EXPECT_EQ(control->calls.back(), "ExecuteCommand(Command," + c.rendered + ")");
        // Stops the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(control->commands.empty());
        EXPECT_EQ(control->commands.back().argument, c.argument) << c.rendered;
    }
    // Same text, other type: the typed record tells them apart.
    control->ExecuteCommand("SetLanguage", Variant(std::int32_t{1031}), 0, &ok);
    EXPECT_EQ(control->calls.back(), "ExecuteCommand(SetLanguage,1031)");
    // The log text is 1031 for both types, so a test that cares about the type must compare the
    // stored argument.
    EXPECT_NE(control->commands.back().argument, Variant(std::uint32_t{1031}));

    // A reserved value other than 0 does show up in the text, so a caller passing one by mistake
    // changes the log.
    control->ExecuteCommand("Upload", Variant("PT-101\n"), 7, &ok);
    EXPECT_EQ(control->calls.back(), "ExecuteCommand(Upload,PT-101\\n,reserved=7)");
    EXPECT_EQ(control->commands.back().reserved, 7);
    control->ExecuteFunction("A\\B", "Line\nFeed", &ok);
    EXPECT_EQ(control->calls.back(), "ExecuteFunction(A\\\\B,Line\\nFeed)");
}

TEST_F(ScriptedPlugInFrameTest, AnswersEachMethodFromItsOwnScript) {
    // Every method with a flag, called with the flag set to a value no answer uses.
    const std::vector<std::pair<std::string, std::function<HRESULT(VARIANT_BOOL*)>>> methods = {
        {"OpenProject", [&](VARIANT_BOOL* f) { return control->OpenProject("/p.pfr", f); }},
        {"SaveProjectAs", [&](VARIANT_BOOL* f) { return control->SaveProjectAs("/q.pfr", f); }},
        {"CloseProject", [&](VARIANT_BOOL* f) { return control->CloseProject(f); }},
        {"ExecuteFunction",
         [&](VARIANT_BOOL* f) { return control->ExecuteFunction("T", "Connect", f); }},
        {"ExecuteCommand",
         [&](VARIANT_BOOL* f) { return control->ExecuteCommand("PrintSel", Variant(), 0, f); }},
    };
    // Without any script, every one of these methods succeeds and sets its flag to VARIANT_TRUE.
    for (const auto& [name, call] : methods) {
        VARIANT_BOOL flag = 7;
        EXPECT_EQ(call(&flag), S_OK) << name;
        EXPECT_EQ(flag, VARIANT_TRUE) << name;
        // A null flag is refused but still recorded.
        const std::size_t before = control->calls.size();
        // The count is taken just before, so exactly one more entry proves that the refused call
        // was logged.
        EXPECT_EQ(call(nullptr), E_POINTER) << name;
        EXPECT_EQ(control->calls.size(), before + 1) << name;
    }

    // Result and flag are scripted apart; the flag is written even when the call fails.
    control->script("OpenProject").result = E_FAIL;
    // script() gives access to the stored answer, so a change holds for all later calls of that
    // method until it is set again.
    control->script("ExecuteFunction").flag = VARIANT_FALSE;
    control->script("ShowStatusBar").result = E_NOINTERFACE;
    control->script("OnLanguageChanged").result = S_FALSE;
    for (const auto& [name, call] : methods) {
        VARIANT_BOOL flag = 7;
        const HRESULT result = call(&flag);
        // OpenProject fails with its flag still VARIANT_TRUE, and ExecuteFunction succeeds with
        // VARIANT_FALSE: neither setting affects the other, nor the remaining methods.
        EXPECT_EQ(result, name == "OpenProject" ? E_FAIL : S_OK) << name;
        EXPECT_EQ(flag, name == "ExecuteFunction" ? VARIANT_FALSE : VARIANT_TRUE) << name;
    }
    EXPECT_EQ(control->ShowStatusBar(VARIANT_TRUE), E_NOINTERFACE);
    EXPECT_EQ(control->ShowProjectWindow(VARIANT_FALSE), S_OK);
    // S_FALSE is a success code, so only a comparison with the exact value shows that the script
    // was used.
    EXPECT_EQ(control->OnLanguageChanged(1031), S_FALSE);

    // What runs inside a call sees it recorded and can change its answer.
    std::string seen;
    // The hook runs after the call is logged and before the answer is taken, which is why the flag
    // it sets already counts for this same call.
    control->script("CloseProject").during = [&] {
        seen = control->calls.back();
        control->script("CloseProject").flag = VARIANT_FALSE;
    };
    EXPECT_EQ(control->CloseProject(&ok), S_OK);
    EXPECT_EQ(seen, "CloseProject");
    EXPECT_EQ(ok, VARIANT_FALSE);

    // A misspelt method name is a mistake in the test, not a silent no-op.
    EXPECT_THROW(control->script("OpenProjekt"), std::invalid_argument);
    // "Connect" is a function name passed to ExecuteFunction, not a method of the control, so
    // nothing can be queued for it.
    EXPECT_THROW(control->sendDuring("Connect", "<x/>"), std::invalid_argument);
}

TEST_F(ScriptedPlugInFrameTest, OffersTheChosenInterfacesOnly) {
    EXPECT_EQ(offeredInterfaces(frame), "View Events Project Dtm Command Translation");

    // The names come out in the fixed order of offeredInterfaces(), whatever the order of this
    // list.
    control->offered = {IPlugInFrameProject::kIid, IPlugInFrameCommand::kIid};
    EXPECT_EQ(offeredInterfaces(frame), "Project Command");

    control->offered = {IPlugInFrameView::kIid, IEventListener::kIid};
    EXPECT_EQ(offeredInterfaces(frame), "View"); // it is never a listener itself

    control->offered.clear();
    EXPECT_EQ(offeredInterfaces(frame), "");
    // Asking for interfaces leaves no trace in the log, so lookups do not disturb tests that
    // compare it.
    EXPECT_TRUE(control->calls.empty());
}

TEST_F(ScriptedPlugInFrameTest, SendsEventsInsideTheNextCallOfTheMethod) {
    ASSERT_EQ(registerListener(), S_OK);
    // The listener calls back into the control, as the main window opens a device dialog.
    listener->onEvent = [&](std::string_view eventXml) {
        // Reacts to the first event only, so exactly one nested call is expected in the log.
        if (eventXml == "<configured/>")
            PlugInFrameInterface<IPlugInFrameDtm>(frame)->ExecuteFunction("PT-101", "Offline", &ok);
    };
    control->sendDuring("OpenProject", "<configured/>");
    control->sendDuring("OpenProject", "<second/>");

    // Events queued for OpenProject must wait through calls of other methods.
    PlugInFrameInterface<IPlugInFrameProject>(frame)->CloseProject(&ok);
    EXPECT_TRUE(listener->received.empty());

    // Separate from `ok`, which the nested call writes, so the outer answer is checked on its own.
    VARIANT_BOOL opened = VARIANT_FALSE;
    EXPECT_EQ(openProject("/p.pfr", &opened), S_OK);
    // Both arrived before OpenProject returned, in order, with the nested call in between.
    EXPECT_EQ(listener->received, (std::vector<std::string>{"<configured/>", "<second/>"}));
    EXPECT_EQ(opened, VARIANT_TRUE);
    // OpenProject stands before ExecuteFunction because a call is logged on entry, before its
    // events go out.
    EXPECT_EQ(control->calls,
              (std::vector<std::string>{"RegisterEventListener", "CloseProject",
                                        "OpenProject(/p.pfr)", "ExecuteFunction(PT-101,Offline)"}));

    // Sent once only.
    EXPECT_EQ(openProject("/p.pfr", &opened), S_OK);
    // The count stays at 2, so the queue was emptied by the first OpenProject.
    EXPECT_EQ(listener->received.size(), 2u);

    // At once, from the test, with the listener's own answer.
    listener->result = S_FALSE;
    EXPECT_EQ(control->sendNow("<now/>"), S_FALSE);
    EXPECT_EQ(listener->received.back(), "<now/>");
    // Events sent during a call and events sent at once share this one record.
    EXPECT_EQ(control->events, (std::vector<std::string>{"<configured/>", "<second/>", "<now/>"}));
}

TEST_F(ScriptedPlugInFrameTest, RefusedRegistrationsKeepThePreviousListener) {
    ASSERT_EQ(registerListener(), S_OK);
    auto events = PlugInFrameInterface<IPlugInFrameEvents>(frame);

    // Not a listener at all: the placeholder's control answers no interface.
    const auto notAListener = CreatePlaceholderPlugInFrame(&parent).control;
    // Fails on the interface lookup, whereas the null pointer below is refused with a different
    // code.
    EXPECT_EQ(events->RegisterEventListener(notAListener), E_NOINTERFACE);
    EXPECT_EQ(events->RegisterEventListener(nullptr), E_POINTER);
    control->script("RegisterEventListener").result = E_FAIL;
    // A valid listener this time, refused only because the script says so.
    EXPECT_EQ(events->RegisterEventListener(std::make_shared<RecordingListener>()), E_FAIL);
    EXPECT_EQ(control->listener(), listener);
    EXPECT_EQ(control->calls.back(), "RegisterEventListener");
    // Entry 0 is the accepted registration and entry 1 the placeholder's, so 2 is the null one:
    // refused registrations are logged too.
    EXPECT_EQ(control->calls[2], "RegisterEventListener(null)");
    EXPECT_EQ(control->sendNow("<still/>"), S_OK);
    EXPECT_EQ(listener->received, std::vector<std::string>{"<still/>"});

    // An accepted listener replaces the previous one and hears what is sent while it registers.
    control->script("RegisterEventListener").result = S_OK;
    const auto next = std::make_shared<RecordingListener>();
    // The event reaches the new listener, so the replacement must happen before queued events are
    // sent.
    control->sendDuring("RegisterEventListener", "<hello/>");
    EXPECT_EQ(events->RegisterEventListener(next), S_OK);
    EXPECT_EQ(control->listener(), next);
    EXPECT_EQ(next->received, std::vector<std::string>{"<hello/>"});
    // Still only "<still/>": the replaced listener did not hear the greeting.
    EXPECT_EQ(listener->received.size(), 1u);
}

TEST_F(ScriptedPlugInFrameTest, AnEventWithNobodyToReceiveItFailsTheTest) {
    // The macro expects exactly one non-fatal failure with this text and keeps it from failing
    // this test.
    EXPECT_NONFATAL_FAILURE(control->sendNow("<lost/>"), "no event listener");
    control->sendDuring("CloseProject", "<lost/>");
    EXPECT_NONFATAL_FAILURE(control->CloseProject(&ok), "no event listener");
    // An event nobody received is not recorded as sent, either at once or from the queue.
    EXPECT_TRUE(control->events.empty());
}

} // namespace
} // namespace calden
