/*
 * Feeds DTM events to the main window and checks what they do to its device flags, to the commands
 * in the menu and tool bar, and to the calls that reach the frame. Each test starts from the
 * window that SetUp opened on the first project, sends event texts or chooses a command, and then
 * reads window->device, the actions or the recorded lists. Those lists only grow, and most are
 * compared whole, so a test has to clear them right before the step it wants to judge.
 */
#include <algorithm>

#include <QAction>
#include <QTest>
#include <QToolBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "support/MainWindowFixture.h"

namespace calden {
namespace {

using ::testing::ElementsAre;

// A window with the first demo project (PT-101, online dialog "OnlineValues") open.
class DeviceCommandStateTest : public testing::Test, public test::MainWindowFixture {
protected:
    // Starting the window and opening the project may leave calls and pauses behind; both lists
    // are emptied so that ElementsAre sees only what the test itself causes.
    void SetUp() override {
        window = makeWindow();
        test::selectItem(*window, kProjectItemBase + 0);
        frame->calls.clear();
        setup.services.pauses.clear();
    }
    // The window has to answer S_OK to whatever arrives, even to a tag it does not follow or to a
    // text that breaks off in the middle of an element.
    void send(const std::string& event) { EXPECT_EQ(frame->sendNow(event), S_OK); }
    // The arguments go into the XML unescaped, so they must not contain quotes, ampersands or
    // angle brackets. The id given here is the one closed() has to repeat.
    static std::string opened(const std::string& tag, const std::string& dialog,
                              const std::string& id) {
        return "<Event name=\"ACTIVEX_OPENED\">\n  <ActiveX tag=\"" + tag + "\"><Dialog name=\"" +
               dialog + "\" invokeId=\"" + id + "\"/></ActiveX>\n</Event>";
    }
    // The closing report names neither tag nor dialog, so the invokeId is all the window can match
    // it by.
    static std::string closed(const std::string& id) {
        return "<Event name=\"ACTIVEX_CLOSED\"><ActiveX invokeId=\"" + id + "\"/></Event>";
    }
    // Leaves measuring open under invokeId 7. "configured" comes first, as it would from a device,
    // and makes measuring ready; it also requests the offline dialog, which is why the calls are
    // cleared at the end.
    void openOnlineDialog() {
        send(test::dtmState("PT-101", "configured"));
        send(opened("PT-101", "OnlineValues", "7"));
        frame->calls.clear();
    }
    bool enabled(int command) const { return window->toolBarButton(command)->isEnabled(); }
    // As the user chooses them: the menu's own item, or a click on the tool bar button.
    void choose(int command) const { window->menuAction(command)->trigger(); }
    // The click goes to the widget the tool bar made for the action, so a greyed button ignores it
    // just as it would ignore the user.
    void click(int command) const {
        QTest::mouseClick(window->toolBar()->widgetForAction(window->toolBarButton(command)),
                          Qt::LeftButton);
    }

    // As a member of the derived class it is destroyed before the fixture base, so frame and setup
    // still exist while the window closes.
    std::unique_ptr<CCaldenDlg> window;
};

// State names are compared with their case: "Online" counts as unknown, and an unknown or empty
// state clears both flags.
TEST_F(DeviceCommandStateTest, StatesSetTheDeviceFlagsAndCommands) {
    struct Case {
        const char* state;
        bool available;
        bool online;
    };
    // All rows run on one window without a reset, so the order matters: "goingoffline" has to take
    // back the online flag set by the row before, and "Online" has to take back the available
    // flag.
    for (const Case& c : {Case{"configured", true, false}, Case{"communicationset", true, false},
                          Case{"goingonline", true, false}, Case{"online", true, true},
                          Case{"goingoffline", true, false}, Case{"Online", false, false},
                          Case{"", false, false}}) {
        SCOPED_TRACE(c.state);
        send(test::dtmState("PT-101", c.state));
        EXPECT_EQ(window->device.dtmAvailable, c.available);
        EXPECT_EQ(window->device.dtmOnline, c.online);
        // The offline dialog needs the DTM; Load and Store need the device connected.
        EXPECT_EQ(enabled(ID_DEVICE_OFFLINEDLG), c.available);
        for (int command : {ID_DEVICE_UPLOAD, ID_DEVICE_DOWNLOAD}) {
            EXPECT_EQ(enabled(command), c.online) << command;
            EXPECT_EQ(window->menuAction(command)->isEnabled(), c.online) << command;
        }
    }
}

// Flags of the old device must not outlive a change of project, or Load and Store would be offered
// for a device that has not reported yet.
TEST_F(DeviceCommandStateTest, LoadAndStoreWaitForTheNextProjectsDevice) {
    struct Case {
        const char* name;
        std::int32_t item;
    };
    for (const Case& c :
         {Case{"No Project", kNoProjectItem}, Case{"another project", kProjectItemBase + 1}}) {
        SCOPED_TRACE(c.name);
        test::selectItem(*window, kProjectItemBase + 0);
        send(test::dtmState("PT-101", "online"));
        // Without this precondition the checks below would also pass if the commands had never
        // been enabled.
        ASSERT_TRUE(window->menuAction(ID_DEVICE_UPLOAD)->isEnabled());

        test::selectItem(*window, c.item);
        for (int command : {ID_DEVICE_UPLOAD, ID_DEVICE_DOWNLOAD}) {
            EXPECT_FALSE(window->menuAction(command)->isEnabled()) << command;
            EXPECT_FALSE(enabled(command)) << command;
        }
        EXPECT_FALSE(enabled(ID_DEVICE_OFFLINEDLG));
        // Changing the project may make calls of its own. After the clearing, an empty list means
        // that triggering the disabled item did nothing.
        frame->calls.clear();
        choose(ID_DEVICE_UPLOAD);
        EXPECT_TRUE(frame->calls.empty());
    }
}

TEST_F(DeviceCommandStateTest, ConfiguredMakesMeasuringReadyAndRequestsTheOfflineDialog) {
    send(test::dtmState("PT-101", "configured"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_TRUE(enabled(ID_DEVICE_MEASURING));
    EXPECT_THAT(frame->calls, ElementsAre("ExecuteFunction(PT-101,OfflineParameters)"));

    // A "configured" that arrives while the window itself closes the project.
    frame->calls.clear();
    // The hook sends the event from inside the CloseProject call, so the window receives it before
    // its own closing has returned. It is removed afterwards so that later closings run without
    // it.
    frame->script("CloseProject").during = [this] { send(test::dtmState("PT-101", "configured")); };
    test::selectItem(*window, kNoProjectItem);
    frame->script("CloseProject").during = nullptr;
    // Counted instead of compared whole, because closing the project records other calls as well.
    EXPECT_EQ(std::count(frame->calls.begin(), frame->calls.end(),
                         "ExecuteFunction(PT-101,OfflineParameters)"),
              0)
        << "no dialog while the window closes the project";
    // PT-101 has to be open again, otherwise the events below would be ignored merely for lack of
    // a project.
    test::selectItem(*window, kProjectItemBase + 0);

    // Another device, a tag in another case, a broken text: nothing changes.
    send(test::dtmState("pt-101", "online"));
    // "online" is sent because it would set dtmOnline if the tag were accepted; one check after
    // all three events is therefore enough.
    send(test::dtmState("PT-102", "online"));
    send("<Event name=\"DTM_STATE_CHANGED\"><Dtm");
    EXPECT_FALSE(window->device.dtmOnline);
}

TEST_F(DeviceCommandStateTest, ProjectWithoutOnlineDialogHasNoMeasuring) {
    // This project's tag is PT-001. The event has to carry it, since events for other tags change
    // nothing.
    test::selectItem(*window, kProjectItemBase + 7);
    send(test::dtmState("PT-001", "configured"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringUnavailable);
    EXPECT_FALSE(enabled(ID_DEVICE_MEASURING));
    EXPECT_FALSE(window->menuAction(ID_DEVICE_MEASURING)->isEnabled());
}

TEST_F(DeviceCommandStateTest, NoProjectOpenConfiguredChangesNoFlags) {
    test::selectItem(*window, kNoProjectItem);
    send(test::dtmState("PT-101", "online"));
    frame->calls.clear();
    send(test::dtmState("PT-101", "configured"));
    EXPECT_FALSE(window->device.dtmOnline);
    // Only the window is translated again, which tells the frame the language.
    EXPECT_THAT(frame->calls,
                ElementsAre("OnLanguageChanged(1033)", "ExecuteCommand(SetLanguage,1033)"));
}

TEST_F(DeviceCommandStateTest, OnlineDialogOpensAndClosesByItsInvokeId) {
    send(test::dtmState("PT-101", "configured"));
    // The offline dialog of the same device reports its opening too, but only the project's online
    // dialog moves the measuring state.
    send(opened("PT-101", "OfflineParameters", "5"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringReady);

    send(opened("PT-101", "OnlineValues", "7"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringOpen);
    EXPECT_EQ(window->device.onlineDialogInvokeId, "7");
    EXPECT_TRUE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
    EXPECT_FALSE(enabled(ID_FILE_OPEN));
    EXPECT_FALSE(window->menuAction(ID_FILE_SAVE_AS)->isEnabled());

    // Id 8 does not belong to the open dialog, so 7 stays open; only the matching id empties
    // onlineDialogInvokeId and frees the file commands.
    send(closed("8"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringOpen);
    send(closed("7"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_EQ(window->device.onlineDialogInvokeId, "");
    EXPECT_FALSE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
    EXPECT_TRUE(enabled(ID_FILE_OPEN));
}

TEST_F(DeviceCommandStateTest, TransfersConnectFirstOnlyWhenNotOnline) {
    send(test::dtmState("PT-101", "configured"));
    frame->calls.clear();
    // The menu's item waits for the connection; a caller of the command itself connects first.
    choose(ID_DEVICE_DOWNLOAD);
    EXPECT_TRUE(frame->calls.empty());
    // Called directly, the command connects, pauses 2000 ms and downloads. Pauses are recorded in
    // a list of their own, so their place between the two calls is not checked.
    window->RunCommand([this] { window->OnStoreToDevice(); });
    EXPECT_THAT(frame->calls,
                ElementsAre("ExecuteFunction(,Connect)", "ExecuteCommand(Download,PT-101\\n)"));
    EXPECT_THAT(setup.services.pauses, ElementsAre(std::chrono::milliseconds(2000)));

    // Both lists are emptied so that the second half can show a transfer with neither Connect nor
    // pause once the device is online.
    frame->calls.clear();
    setup.services.pauses.clear();
    send(test::dtmState("PT-101", "online"));
    click(ID_DEVICE_UPLOAD);
    EXPECT_THAT(frame->calls, ElementsAre("ExecuteCommand(Upload,PT-101\\n)"));
    EXPECT_TRUE(setup.services.pauses.empty());
    EXPECT_FALSE(window->view.busy);
}

TEST_F(DeviceCommandStateTest, MeasuringKeepsItsCheckMarkUntilTheDialogHasClosed) {
    openOnlineDialog();
    QAction* measuring = window->menuAction(ID_DEVICE_MEASURING);
    ASSERT_TRUE(measuring->isChecked());

    // Triggering a checkable action flips its mark before the handler runs, so the window has to
    // put the mark back while the dialog is still open.
    choose(ID_DEVICE_MEASURING);
    EXPECT_THAT(frame->calls,
                ElementsAre("ExecuteFunction(,Disconnect)", "ExecuteCommand(CloseActiveX,7)"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringUnavailable);
    EXPECT_TRUE(measuring->isChecked()) << "the dialog has not reported its closing yet";
    send(closed("7"));
    EXPECT_FALSE(measuring->isChecked());

    // Opening: the mark comes with the dialog's report, not with the click.
    frame->calls.clear();
    click(ID_DEVICE_MEASURING);
    EXPECT_THAT(frame->calls,
                ElementsAre("ExecuteFunction(,Connect)", "ExecuteFunction(PT-101,OnlineValues)"));
    EXPECT_FALSE(measuring->isChecked());
    send(opened("PT-101", "OnlineValues", "8"));
    EXPECT_TRUE(measuring->isChecked());
}

TEST_F(DeviceCommandStateTest, MeasuringRestoresItsStateWhenTheControlRefuses) {
    openOnlineDialog();
    // Only ExecuteCommand refuses. Disconnect goes through ExecuteFunction, so it is the closing
    // of the dialog that fails, and the state returns to open with id 7 kept for the later report.
    frame->script("ExecuteCommand").flag = VARIANT_FALSE;
    choose(ID_DEVICE_MEASURING);
    EXPECT_THAT(frame->calls,
                ElementsAre("ExecuteFunction(,Disconnect)", "ExecuteCommand(CloseActiveX,7)"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringOpen);
    EXPECT_TRUE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
    EXPECT_FALSE(window->menuAction(ID_FILE_OPEN)->isEnabled());
    EXPECT_EQ(window->device.onlineDialogInvokeId, "7");

    // Opening refused: ready again.
    send(closed("7"));
    frame->calls.clear();
    // Connect and the opening of the dialog both go through ExecuteFunction, so both are refused;
    // the list shows that the dialog is requested even after a refused Connect.
    frame->script("ExecuteFunction").flag = VARIANT_FALSE;
    choose(ID_DEVICE_MEASURING);
    EXPECT_THAT(frame->calls,
                ElementsAre("ExecuteFunction(,Connect)", "ExecuteFunction(PT-101,OnlineValues)"));
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_TRUE(window->menuAction(ID_DEVICE_MEASURING)->isEnabled());
    EXPECT_FALSE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
    EXPECT_TRUE(window->menuAction(ID_FILE_OPEN)->isEnabled());
}

TEST_F(DeviceCommandStateTest, MeasuringWithoutAProjectStillConnectsAndPausesWithoutACheckMark) {
    // A project was open once, so the item can carry a mark.
    send(test::dtmState("PT-101", "configured"));
    test::selectItem(*window, kNoProjectItem);
    frame->calls.clear();
    // The state left by closing the project is remembered rather than named; the test only
    // requires that the command does not change it.
    const int before = window->device.measuringState;
    choose(ID_DEVICE_MEASURING);
    EXPECT_THAT(frame->calls, ElementsAre("ExecuteFunction(,Connect)"));
    // The pauses were last emptied in SetUp, so a single entry also shows that neither the event
    // nor the change of project paused.
    EXPECT_THAT(setup.services.pauses, ElementsAre(std::chrono::milliseconds(2000)));
    EXPECT_EQ(window->device.measuringState, before);
    EXPECT_FALSE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
}

} // namespace
} // namespace calden
