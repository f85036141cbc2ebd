/*
 * Drives the plug-in frame control the way a host does, through its project, function and command
 * calls, and compares the results with events, status texts, Qt widgets, printed PDFs, project
 * files and simulated devices. The fixture builds one control on a test host that supplies the
 * plant, the scheduler, a print target and scripted answers to message boxes and file dialogs.
 * Connections and transfers move on when a test advances the scheduler, so the state in between
 * can be checked without real waiting. A typical test opens a project, opens a dialog, goes
 * online, gives a command, advances and then looks at both the screen and the device. The
 * recording listener keeps events in order of arrival, and tests clear it so that an expectation
 * covers just the steps that follow.
 */
#include "pluginframe/PlugInFrameControl.h"

#include <filesystem>

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "PdfText.h"
#include "dtm/DtmEvents.h"
#include "dtm/FormNumbers.h"
#include "dtmui/OnlineValuesDialog.h"
#include "links/simulated/SimulatedLink.h"
#include "pluginframe/PlugInFrameWidget.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Records the control's events; `react` runs inside OnEvent, as a host's handling would.
class RecordingListener : public ComObject, public IEventListener {
public:
    // The cast selects the IEventListener base before the pointer becomes untyped. With two base
    // classes the address of that base can differ from the address of the object, so returning
    // this directly could hand out the wrong one.
    void* findInterface(const Guid& iid) override {
        return iid == IEventListener::kIid ? static_cast<IEventListener*>(this) : nullptr;
    }
    HRESULT OnEvent(std::string_view eventXml) override {
        // The view is copied into a string of its own, because the tests read the events long
        // after the call that delivered them. Recording comes before reacting, so events caused by
        // a reaction stand behind the one that caused them.
        events.emplace_back(eventXml);
        // An empty std::function throws when called, and most tests set no reaction.
        if (react)
            react(events.back());
        return S_OK;
    }
    std::vector<std::string> events;
    std::function<void(const std::string&)> react;
};

// Each test gets a fresh host, plant and control, so invoke ids start again at 1 and a device
// changed in one test does not affect the next.
class PlugInFrameControlTest : public testing::Test {
protected:
    // The translations are given their path and registered with the host's classes before the
    // control is created from the host's services. The listener is registered last, so the
    // recording begins with a control that has no project open.
    PlugInFrameControlTest() {
        translations.setTranslationPath(CALDEN_SOURCE_DIR "/Translation/");
        RegisterTranslateObjClass(host.classes, translations.context());
        control = PlugInFrameControl::Create(host.services(), &parent);
        control->RegisterEventListener(listener);
    }

    // Separates the two results of the call: the HRESULT must be S_OK even for a file that does
    // not load, and the flag tells whether a project was opened. Broken.pfr, for example, gives
    // S_OK with VARIANT_FALSE.
    bool open(const std::string& file) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control->OpenProject(host.project(file), &ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    // An empty tag addresses the project as a whole, which Connect and Disconnect accept; opening
    // a dialog needs the tag of a device. A refusal comes back in the flag while the HRESULT stays
    // S_OK.
    bool function(std::string_view tag, std::string_view name) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control->ExecuteFunction(tag, name, &ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    // The HRESULT is left unchecked here because refusals differ: a Download while offline and an
    // argument of the wrong kind both end as false. Tests that care about E_INVALIDARG call
    // ExecuteCommand themselves.
    bool command(std::string_view name, const Variant& argument) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        control->ExecuteCommand(name, argument, 0, &ok);
        return ok == VARIANT_TRUE;
    }
    // Connects the whole project but waits only for the connect time of the given device, so
    // others may still be connecting afterwards. The tag must exist in the plant, since the result
    // of the lookup is dereferenced. A failed ASSERT leaves this helper only; the calling test
    // carries on.
    void goOnline(const std::string& tag) {
        ASSERT_TRUE(function("", "Connect"));
        host.scheduler.advance(host.plant.find(tag)->connectTime);
        ASSERT_TRUE(control->dtm(tag)->online());
    }
    // Reads the temporary message of the status bar, which is empty when none is showing.
    std::string status() const {
        return control->widget()->statusBar()->currentMessage().toStdString();
    }
    QTabWidget* tabs() const { return control->widget()->dialogs(); }
    // An editor of the offline dialog in front.
    QLineEdit* field(const char* parameter) const {
        // The editors carry the parameter's name as their object name. Only the tab in front is
        // searched, so the result is null when another dialog covers the offline one or the
        // parameter has no line edit.
        return tabs()->currentWidget()->findChild<QLineEdit*>(QString::fromLatin1(parameter));
    }
    // What the user does: types into a field without leaving it (the tool bar takes no focus).
    static void typeInto(QLineEdit* editor, const char* text) {
        // Key clicks go through the editor's own input handling, as setText would not. The
        // selection makes the new text replace the old one: typing 500 over 150 gives 500, not
        // 150500. Nothing is committed yet, which lets tests check what happens to a value still
        // being typed.
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(text));
    }
    // Types into a field of the offline dialog in front and commits it with Return.
    void enter(const char* parameter, const char* text) {
        // Return makes a QLineEdit emit editingFinished when its input is acceptable. That is the
        // difference from typeInto alone: the value then belongs to the set held by the DTM and
        // not just to the screen.
        typeInto(field(parameter), text);
        QTest::keyClick(field(parameter), Qt::Key_Return);
    }
    // Reads the simulated device itself, not the offline set, so it proves that a transfer
    // arrived. A parameter the device does not have reads as an empty string.
    std::string held(const std::string& tag, const std::string& parameter) {
        return host.plant.find(tag)->parameterValue(parameter);
    }

    // Members are destroyed in reverse order, so the fixture lets go of the control before the
    // parent widget, the translations and the host it was created with. Keep the control below
    // them when adding members.
    test::ControlHost host;
    calden::test::TranslationSetup translations;
    QWidget parent;
    std::shared_ptr<PlugInFrameControl> control;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(PlugInFrameControlTest, OpeningAProjectConfiguresItsDtmsBeforeTheCallReturns) {
    ASSERT_TRUE(open("PT-101.pfr"));
    EXPECT_THAT(listener->events,
                ElementsAre(R"(<Event name="DTM_STATE_CHANGED">)"
                            R"(<Dtm name="PT-101" state="configured"/></Event>)"));
    const QTreeWidget* window = control->widget()->projectWindow();
    ASSERT_EQ(window->topLevelItemCount(), 1);
    EXPECT_EQ(window->topLevelItem(0)->text(PlugInFrameWidget::TagColumn),
              QStringLiteral("PT-101"));
    // The column shows the translated name of the type, not the identifier PressureTransmitter
    // that project files use.
    EXPECT_EQ(window->topLevelItem(0)->text(PlugInFrameWidget::TypeColumn),
              QStringLiteral("Pressure transmitter"));

    // Connecting reports goingonline at once and online when the device has answered.
    listener->events.clear();
    ASSERT_TRUE(function("", "Connect"));
    // No time has passed yet, so goingonline must have been delivered inside the call itself.
    EXPECT_THAT(listener->events, ElementsAre(DtmStateChangedEvent("PT-101", "goingonline")));
    host.scheduler.advance(milliseconds{10000});
    EXPECT_THAT(listener->events, ElementsAre(DtmStateChangedEvent("PT-101", "goingonline"),
                                              DtmStateChangedEvent("PT-101", "online")));
    listener->events.clear();
    ASSERT_TRUE(function("", "Disconnect"));
    host.scheduler.advance(milliseconds{10000});
    // A disconnected device returns to configured, the same state it had after loading; there is
    // no separate offline state in the events.
    EXPECT_THAT(listener->events, ElementsAre(DtmStateChangedEvent("PT-101", "goingoffline"),
                                              DtmStateChangedEvent("PT-101", "configured")));
}

// Loading must succeed completely before the open project is given up. The three files fail in
// different ways: one is cut off after its opening tag, one is well formed but has another root
// element, and one does not exist.
TEST_F(PlugInFrameControlTest, FileThatDoesNotLoadChangesNothing) {
    ASSERT_TRUE(open("PT-101.pfr"));
    listener->events.clear();
    const std::string broken = host.directory.write("projects/Broken.pfr", "<PlugInFrameProject>");
    const std::string other = host.directory.write("projects/Other.pfr", "<Catalogue/>");
    for (const char* file : {"Broken.pfr", "Other.pfr", "Missing.pfr"}) {
        EXPECT_FALSE(open(file)) << file;
        EXPECT_THAT(status(), HasSubstr(file));
        EXPECT_TRUE(listener->events.empty()) << file;
        EXPECT_NE(control->dtm("PT-101"), nullptr) << "the open project stays open";
    }
    // A refused open must not write to the file either, for instance by saving an empty project
    // over it.
    EXPECT_EQ(calden::test::ReadFileContent(broken), "<PlugInFrameProject>");
    EXPECT_EQ(calden::test::ReadFileContent(other), "<Catalogue/>");
}

TEST_F(PlugInFrameControlTest, UnreachableDeviceFallsBackToConfigured) {
    ASSERT_TRUE(open("SpareTransmitter.pfr"));
    // The flag is set before Connect, so the attempt itself runs into the silence.
    host.plant.find("PT-999")->reachable = false;
    listener->events.clear();
    ASSERT_TRUE(function("", "Connect"));
    host.scheduler.advance(milliseconds{60000});
    // The events have no state for a failed attempt: the DTM simply goes back to configured,
    // exactly as after a disconnect. The status bar is where the failure is told, with the tag of
    // the device.
    EXPECT_THAT(listener->events, ElementsAre(DtmStateChangedEvent("PT-999", "goingonline"),
                                              DtmStateChangedEvent("PT-999", "configured")));
    EXPECT_THAT(status(), HasSubstr("PT-999"));
    // Upload and Download take the tag ended by a line feed as their argument. The tag is right
    // here, so the refusal comes from the missing connection.
    EXPECT_FALSE(command("Upload", "PT-999\n"));
}

// The spare transmitter does not answer at first. Its form says so and offers Connect, which
// tries the same DTM again with the same states and events; Load and Store meanwhile are
// refused without asking anything.
TEST_F(PlugInFrameControlTest, ADeviceThatDidNotAnswerIsConnectedAgainFromItsForm) {
    ASSERT_TRUE(open("SpareTransmitter.pfr"));
    // The reference is kept so that the same device can be made to answer later in the test.
    SimulatedDevice& device = *host.plant.find("PT-999");
    device.reachable = false;
    ASSERT_TRUE(function("PT-999", "OfflineParameters"));
    // isVisible is true only when all the parents are shown too, so the checks on the Connect
    // button need the parent widget on screen.
    control->widget()->resize(1000, 600);
    parent.show();
    QWidget* form = tabs()->currentWidget();
    auto* connectButton = form->findChild<QPushButton*>(QStringLiteral("connect"));
    const auto* state = form->findChild<QLabel*>(QStringLiteral("connectionState"));
    ASSERT_NE(connectButton, nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), QStringLiteral("Not connected"));
    EXPECT_TRUE(connectButton->isVisible());
    EXPECT_EQ(connectButton->text(), QStringLiteral("Connect"));

    ASSERT_TRUE(function("", "Connect"));
    EXPECT_EQ(state->text(), QStringLiteral("Connecting"));
    EXPECT_FALSE(connectButton->isVisible()) << "no second attempt while one runs";
    host.scheduler.advance(milliseconds{60000});
    EXPECT_EQ(state->text(), QStringLiteral("Not answering"));
    // The project window tells this state apart from a device that was not asked yet, although
    // both are configured in the events.
    EXPECT_EQ(
        control->widget()->projectWindow()->topLevelItem(0)->text(PlugInFrameWidget::StateColumn),
        QStringLiteral("Not answering"));
    ASSERT_TRUE(connectButton->isVisible());

    // Not connected: Load and Store are refused cleanly, nothing asked, nothing written.
    EXPECT_FALSE(command("Upload", "PT-999\n"));
    EXPECT_EQ(status(), "PT-999: the device is not connected.");
    // Editing works without a connection. The new value stays in the offline set, is refused by
    // the Download that follows, and reaches the device only after the connection succeeds further
    // down.
    enter("RangeUpper", "20");
    EXPECT_FALSE(command("Download", "PT-999\n"));
    EXPECT_EQ(status(), "PT-999: the device is not connected.");
    // The refusal has to come before the reviewer is involved; nobody should be asked to confirm a
    // store that cannot take place.
    EXPECT_TRUE(host.reviewer.reviews.empty());
    EXPECT_NE(held("PT-999", "RangeUpper"), "20");

    // The device answers now: Connect on the form goes online with the usual events.
    device.reachable = true;
    listener->events.clear();
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_THAT(listener->events, ElementsAre(DtmStateChangedEvent("PT-999", "goingonline")));
    // Advancing by exactly the connect time is enough, so the second attempt starts afresh and
    // carries no delay over from the failed one.
    host.scheduler.advance(device.connectTime);
    EXPECT_THAT(listener->events, ElementsAre(DtmStateChangedEvent("PT-999", "goingonline"),
                                              DtmStateChangedEvent("PT-999", "online")));
    EXPECT_TRUE(control->dtm("PT-999")->online());
    EXPECT_EQ(state->text(), QStringLiteral("Connected"));
    EXPECT_FALSE(connectButton->isVisible());
    EXPECT_TRUE(command("Download", "PT-999\n"));
    host.scheduler.advance(milliseconds{10000});
    EXPECT_EQ(held("PT-999", "RangeUpper"), "20");

    // In the language chosen.
    ASSERT_TRUE(command("SetLanguage", std::uint32_t{1031}));
    // The form was opened in English and stays open; its texts change in place.
    EXPECT_EQ(state->text(), QStringLiteral("Verbunden"));
    ASSERT_TRUE(function("", "Disconnect"));
    host.scheduler.advance(milliseconds{60000});
    EXPECT_EQ(connectButton->text(), QStringLiteral("Verbinden"));
}

TEST_F(PlugInFrameControlTest, DialogsReportOpeningAndClosingWithTheirInvokeIds) {
    ASSERT_TRUE(open("PT-101.pfr"));
    listener->events.clear();
    ASSERT_TRUE(function("PT-101", "OfflineParameters"));
    ASSERT_TRUE(function("PT-101", "OnlineValues"));
    ASSERT_TRUE(function("PT-101", "OfflineParameters")); // already open: brought forward
    // The repeated request is reported as an opening with the id the dialog already has, so a host
    // gets an answer to each request and still knows one dialog by one id. The tab count of 2
    // shows that no second form was made.
    EXPECT_THAT(listener->events,
                ElementsAre(ActiveXOpenedEvent("PT-101", "OfflineParameters", "1"),
                            ActiveXOpenedEvent("PT-101", "OnlineValues", "2"),
                            ActiveXOpenedEvent("PT-101", "OfflineParameters", "1")));
    EXPECT_EQ(tabs()->count(), 2);
    EXPECT_EQ(tabs()->currentIndex(), 0);

    listener->events.clear();
    // The id is gone after the first close, so repeating it is refused. The id must also match
    // exactly: a line feed after it is an error here, whereas Upload and Download expect one after
    // the tag.
    EXPECT_TRUE(command("CloseActiveX", "2"));
    EXPECT_FALSE(command("CloseActiveX", "2"));
    EXPECT_FALSE(command("CloseActiveX", "1\n"));
    // The user closes the other one with its tab.
    Q_EMIT tabs()->tabCloseRequested(0);
    // Closing by command and closing by the tab's own button report the same event, so a host need
    // not know who closed the dialog.
    EXPECT_THAT(listener->events, ElementsAre(ActiveXClosedEvent("2"), ActiveXClosedEvent("1")));
    EXPECT_EQ(tabs()->count(), 0);

    // A new dialog gets a new id; unknown devices and functions are refused.
    listener->events.clear();
    ASSERT_TRUE(function("PT-101", "OnlineValues"));
    // Ids count on and are not given out again. Online values had id 2 before it was closed and
    // now gets 3, so a late request for 2 cannot hit the new dialog.
    EXPECT_THAT(listener->events, ElementsAre(ActiveXOpenedEvent("PT-101", "OnlineValues", "3")));
    // Tags are compared with their case.
    EXPECT_FALSE(function("pt-101", "OfflineParameters"));
    EXPECT_FALSE(function("PT-101", "Calibrate"));
    // The empty tag that Connect accepts does not name a device, so there is nothing to open a
    // form for.
    EXPECT_FALSE(function("", "OfflineParameters"));
}

TEST_F(PlugInFrameControlTest, ClosingOrReopeningClosesTheDialogsFirst) {
    ASSERT_TRUE(open("PT-101.pfr"));
    ASSERT_TRUE(function("PT-101", "OfflineParameters"));
    listener->events.clear();
    ASSERT_TRUE(open("TT-201.pfr"));
    // The order matters to a host: the dialog of the old project is reported closed before a
    // device of the new project is reported configured.
    EXPECT_THAT(listener->events,
                ElementsAre(ActiveXClosedEvent("1"), DtmStateChangedEvent("TT-201", "configured")));
    EXPECT_EQ(control->dtm("PT-101"), nullptr);

    listener->events.clear();
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(control->CloseProject(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    // Closing is repeatable. The flag is true with no project open, while a null result pointer is
    // rejected with E_POINTER.
    EXPECT_EQ(control->CloseProject(&ok), S_OK); // nothing open: still fine
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_FALSE(function("", "Connect"));
    EXPECT_EQ(control->CloseProject(nullptr), E_POINTER);
}

// Events are delivered synchronously, so the control can be entered again before its own call has
// finished. It must therefore have its state in order before it reports, and must not rely on the
// project still being there afterwards.
TEST_F(PlugInFrameControlTest, HostMayCallBackOrEvenCloseWhileAnEventIsDelivered) {
    // As the main window does: "configured" asks for the offline dialog from inside the call.
    listener->react = [this](const std::string& event) {
        if (event == DtmStateChangedEvent("PT-101", "configured"))
            function("PT-101", "OfflineParameters");
    };
    ASSERT_TRUE(open("PT-101.pfr"));
    // The opening stands last, although OpenProject was still running when the reaction asked for
    // the dialog. The event therefore went out from within the outer call.
    EXPECT_EQ(listener->events.back(), ActiveXOpenedEvent("PT-101", "OfflineParameters", "1"));

    // A host that closes the project while the device's answer is reported.
    listener->react = [this](const std::string& event) {
        if (event == DtmStateChangedEvent("PT-101", "online")) {
            // This closes the project from inside the report of the device's answer, so the DTM
            // being reported is taken away while the control is still dealing with it.
            VARIANT_BOOL ok = VARIANT_FALSE;
            control->CloseProject(&ok);
        }
    };
    ASSERT_TRUE(function("", "Connect"));
    host.scheduler.advance(milliseconds{60000});
    EXPECT_EQ(control->dtm("PT-101"), nullptr);
    // After the close nothing more may be reported for the device, so the closing of its dialog is
    // the last event.
    EXPECT_EQ(listener->events.back(), ActiveXClosedEvent("1"));
}

TEST_F(PlugInFrameControlTest, EditedParametersGoToTheDeviceAndIntoTheProjectFiles) {
    ASSERT_TRUE(open("PT-101.pfr"));
    ASSERT_TRUE(function("PT-101", "OfflineParameters"));
    auto* upper = tabs()->currentWidget()->findChild<QLineEdit*>(QStringLiteral("RangeUpper"));
    ASSERT_NE(upper, nullptr);
    // setText does not emit editingFinished, so the signal is sent by hand to commit the value.
    upper->setText(QStringLiteral("35.50"));
    Q_EMIT upper->editingFinished();

    EXPECT_FALSE(command("Download", "PT-101\n")) << "not connected yet";
    goOnline("PT-101");
    ASSERT_TRUE(command("Download", "PT-101\n"));
    // The parent is not shown in this test, so isVisible would be false in any case. isVisibleTo
    // asks whether the bar would show if the control's widget did.
    EXPECT_TRUE(control->widget()->progress()->isVisibleTo(control->widget()));
    host.scheduler.advance(milliseconds{10000});
    EXPECT_FALSE(control->widget()->progress()->isVisibleTo(control->widget()));
    const auto& held = host.plant.find("PT-101")->parameters();
    // Values are compared as text. The trailing zero of 35.50 must survive the way through the
    // form and the transfer instead of being rewritten as 35.5.
    EXPECT_NE(std::find(held.begin(), held.end(), DeviceParameter{"RangeUpper", "35.50"}),
              held.end());

    // Save as writes the edited set; closing writes it back into the project's own file. The
    // project's description stays with it.
    const std::string copy = host.project("Copy.pfr");
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Save as comes first and the close second, so both files must end with the edited value: the
    // copy from the first call and PT-101.pfr from the second.
    ASSERT_EQ(control->SaveProjectAs(copy, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(control->CloseProject(&ok), S_OK);
    for (const std::string& file : {copy, host.project("PT-101.pfr")}) {
        ProjectData data;
        DtmMessage error;
        ASSERT_TRUE(ReadProjectData(file, &data, &error)) << error.id;
        // Parameters keep their order in the file; the upper range value is the second one.
        EXPECT_EQ(data.devices.at(0).parameters.at(1), (DeviceParameter{"RangeUpper", "35.50"}))
            << file;
        // The expected text has 29 characters, so whatever follows it in the description is not
        // compared.
        EXPECT_EQ(data.description.substr(0, 29), "Boiler feed pump 1, discharge") << file;
    }
    // With no project open the call itself still succeeds and the flag carries the refusal, as
    // with opening.
    EXPECT_EQ(control->SaveProjectAs(copy, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE) << "no project open";
}

// The values typed on screen are the set: 200 would lie above the upper end the DTM holds
// (150), but not above the 500 typed beside it.
TEST_F(PlugInFrameControlTest, DownloadAndPrintTakeWhatTheFormShows) {
    ASSERT_TRUE(open("TT-201.pfr"));
    ASSERT_TRUE(function("TT-201", "OfflineParameters"));
    goOnline("TT-201");
    // The lower value is committed with Return and the upper one is only typed. Checking 200
    // against the held 150 would reject a range that is valid on screen, 200 to 500, so the set
    // has to be judged as a whole.
    typeInto(field("RangeLower"), "200");
    QTest::keyClick(field("RangeLower"), Qt::Key_Return);
    typeInto(field("RangeUpper"), "500");
    ASSERT_TRUE(command("Download", "TT-201\n"));
    host.scheduler.advance(milliseconds{10000});
    EXPECT_EQ(held("TT-201", "RangeLower"), "200");
    EXPECT_EQ(held("TT-201", "RangeUpper"), "500");

    // A field showing an invalid entry stops the store and the print before anything is
    // written, and says which field and why.
    typeInto(field("DampingTime"), "99");
    // This entry is valid and stands beside the invalid one. It must not be stored either, which
    // is why the device still holds 500 after the refused command: the set goes as a whole or not
    // at all.
    typeInto(field("RangeUpper"), "600");
    EXPECT_FALSE(command("Download", "TT-201\n"));
    EXPECT_EQ(status(), "TT-201: The entry in \"Damping time\" is not valid. Enter a number "
                        "from 0 to 60.");
    // The refusal happens before a transfer starts, so the time advanced below cannot bring a late
    // write.
    EXPECT_FALSE(control->dtm("TT-201")->transferRunning());
    EXPECT_FALSE(command("PrintEx", Variant::Array{"TT-201", "OfflineParameters"}));
    EXPECT_FALSE(command("PrintSel", Variant()));
    EXPECT_TRUE(host.printTarget.files.empty());
    host.scheduler.advance(milliseconds{10000});
    EXPECT_EQ(held("TT-201", "RangeUpper"), "500");
    EXPECT_EQ(held("TT-201", "DampingTime"), "2.0");

    // Corrected, both go; closing keeps a value typed last.
    typeInto(field("DampingTime"), "3");
    EXPECT_TRUE(command("PrintSel", Variant()));
    // Typed without Return, then closed at once. The saved file must hold 4, not the 3 that was
    // printed.
    typeInto(field("DampingTime"), "4");
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(control->CloseProject(&ok), S_OK);
    ProjectData saved;
    DtmMessage error;
    ASSERT_TRUE(ReadProjectData(host.project("TT-201.pfr"), &saved, &error)) << error.id;
    EXPECT_EQ(saved.devices.at(0).parameters.at(1), (DeviceParameter{"RangeUpper", "600"}));
    EXPECT_EQ(saved.devices.at(0).parameters.at(4), (DeviceParameter{"DampingTime", "4"}));
}

// Return, Enter and Escape typed into a field are the control's, also inside a dialog that
// Return would accept and Escape reject.
TEST_F(PlugInFrameControlTest, KeysTypedIntoAFieldDoNotEndTheWindowAroundTheControl) {
    QDialog window;
    auto* okButton = new QPushButton(QStringLiteral("OK"), &window); // owned by the window
    // A default button is pressed by Return in a QDialog, and Escape rejects the dialog. Without
    // this set-up the keys would have nothing to trigger and the test would pass for the wrong
    // reason.
    okButton->setDefault(true);
    QObject::connect(okButton, &QPushButton::clicked, &window, &QDialog::accept);
    const auto embedded = PlugInFrameControl::Create(host.services(), &window);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(embedded->OpenProject(host.project("PT-101.pfr"), &ok), S_OK);
    ASSERT_EQ(embedded->ExecuteFunction("PT-101", "OfflineParameters", &ok), S_OK);
    window.show();
    auto* damping = embedded->widget()->dialogs()->currentWidget()->findChild<QLineEdit*>(
        QStringLiteral("DampingTime"));
    ASSERT_NE(damping, nullptr);
    damping->setFocus();
    // QDialog emits finished for accept and reject alike, so one spy covers both ways of ending
    // the window.
    QSignalSpy ended(&window, &QDialog::finished);

    typeInto(damping, "2.5");
    QTest::keyClick(damping, Qt::Key_Return);
    typeInto(damping, "3");
    // The keypad's Enter is a key of its own, apart from Return, and has to commit as well. Both
    // have been typed by the time the DTM is checked, so it holds 3, the later value.
    QTest::keyClick(damping, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(embedded->dtm("PT-101")->device().parameters.at(4),
              (DeviceParameter{"DampingTime", "3"}));
    typeInto(damping, "4");
    QTest::keyClick(damping, Qt::Key_Escape);
    // Escape takes back the uncommitted 4 and shows the last committed value again; the DTM never
    // got the 4.
    EXPECT_EQ(damping->text(), QStringLiteral("3"));
    EXPECT_EQ(embedded->dtm("PT-101")->device().parameters.at(4),
              (DeviceParameter{"DampingTime", "3"}));
    // Also where nothing in the form wants them.
    QTest::keyClick(embedded->widget()->projectWindow(), Qt::Key_Escape);
    QTest::keyClick(embedded->widget()->projectWindow(), Qt::Key_Return);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(window.isVisible());
}

// Closing cannot leave a device half written, so the control finishes the transfer within the call
// and tells the user the outcome in one message. The cases cover a completed write, a completed
// read and a write the device refuses.
TEST_F(PlugInFrameControlTest, ClosingDuringATransferCompletesItAndSaysHowItEnded) {
    // A device refuses a parameter it does not have; the offline set of PT-102 differs from
    // what its device holds.
    host.directory.write("projects/Odd.pfr",
                         R"(<PlugInFrameProject version="1"><Device tag="PT-555" )"
                         R"(type="PressureTransmitter" address="55"><Parameter name="Colour" )"
                         R"(value="red"/></Device></PlugInFrameProject>)");
    struct Case {
        const char* file;
        const char* tag;
        const char* command;
        bool closeByOpening; // else CloseProject
        const char* told;
        MessageIcon icon;
    };
    // The second case closes by opening another project, which must take the same path as
    // CloseProject. The refused write is a warning, since the edits did not reach the device.
    const Case cases[] = {
        {"PT-101.pfr", "PT-101", "Download", false,
         "PT-101: The project was closed while the parameters were being written to the device. "
         "Writing was completed, and the device holds the new parameters.",
         MessageIcon::Information},
        {"PT-102.pfr", "PT-102", "Upload", true,
         "PT-102: The project was closed while the parameters were being read from the device. "
         "Reading was completed, and the parameters read are saved with the project.",
         MessageIcon::Information},
        {"Odd.pfr", "PT-555", "Download", false,
         "PT-555: The project was closed while the parameters were being written to the device. "
         "The device refused them. The device has no parameter \"Colour\". It keeps its previous "
         "parameters.",
         MessageIcon::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        host.user.messages.clear();
        ASSERT_TRUE(open(c.file));
        // PT-101 needs an edit so that there is something new to write; the other two cases
        // already differ from their device.
        if (std::string_view(c.tag) == "PT-101") {
            ASSERT_TRUE(function(c.tag, "OfflineParameters"));
            typeInto(field("RangeUpper"), "35.5");
            QTest::keyClick(field("RangeUpper"), Qt::Key_Return);
        }
        goOnline(c.tag);
        ASSERT_TRUE(command(c.command, std::string(c.tag) + "\n"));
        // One step is enough to have the transfer under way but not finished, so the close meets
        // it in the middle.
        host.scheduler.advance(SimulatedLink::kTransferStep);
        VARIANT_BOOL ok = VARIANT_FALSE;
        if (c.closeByOpening)
            ASSERT_TRUE(open("TT-202.pfr"));
        else
            ASSERT_EQ(control->CloseProject(&ok), S_OK);
        // Exactly one message: the close and the end of the transfer must not both report.
        ASSERT_EQ(host.user.messages.size(), 1U);
        EXPECT_EQ(host.user.messages[0].text, c.told);
        EXPECT_EQ(host.user.messages[0].caption, "Closing the project");
        EXPECT_EQ(host.user.messages[0].icon, c.icon);
        EXPECT_FALSE(control->widget()->progress()->isVisibleTo(control->widget()));
    }
    EXPECT_EQ(held("PT-101", "RangeUpper"), "35.5");
    // An empty value means that the refused parameter was not added to the device.
    EXPECT_EQ(held("PT-555", "Colour"), "");
    // What was read went into the project file with the close.
    ProjectData saved;
    DtmMessage error;
    ASSERT_TRUE(ReadProjectData(host.project("PT-102.pfr"), &saved, &error)) << error.id;
    // The whole set is compared, so the close must have waited for the complete reading before it
    // wrote the file.
    EXPECT_EQ(saved.devices.at(0).parameters, host.plant.find("PT-102")->parameters());
    // The steps still pending find nothing to do.
    host.scheduler.advance(milliseconds{10000});
    // Transfer steps scheduled before the close are still in the scheduler and run now, after
    // their project is gone. They must change nothing.
    EXPECT_EQ(held("PT-101", "RangeUpper"), "35.5");
}

TEST_F(PlugInFrameControlTest, ProjectFileThatCannotBeWrittenIsReportedAndMayGoElsewhere) {
    // The project's folder is gone by the time the project closes.
    const auto editAndLoseTheFolder = [this] {
        // Inside the lambda a failed ASSERT returns from the lambda only. The edit is left
        // uncommitted on purpose; closing takes it from the form.
        ASSERT_TRUE(open("PT-101.pfr"));
        ASSERT_TRUE(function("PT-101", "OfflineParameters"));
        typeInto(field("RangeUpper"), "38");
        std::filesystem::remove_all(host.projects);
    };
    editAndLoseTheFolder();
    const std::string lost = host.project("PT-101.pfr");
    // This folder does not exist either, so the first file the user chooses fails as well and the
    // question has to come a second time.
    const std::string nowhere = host.directory.file("nowhere/Kept.pfr");
    // The file exists beforehand, which shows that the chosen target is replaced and not merely
    // created.
    const std::string kept = host.directory.write("kept/Kept.pfr", "old");
    // The answers are used in order. The first Yes leads to the nowhere file, which fails; the
    // second Yes leads to the kept file, which succeeds. That makes two questions and two file
    // dialogs.
    host.user.messageAnswers = {MessageResult::Yes, MessageResult::Yes};
    host.user.saveAnswers = {nowhere, kept};
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(control->CloseProject(&ok), S_OK);

    ASSERT_EQ(host.user.messages.size(), 2U);
    // The path in the question follows the latest attempt: first the project's own file, then the
    // one the user chose in its place.
    for (std::size_t i = 0; i < 2; ++i) {
        const MessageRequest& asked = host.user.messages[i];
        EXPECT_THAT(asked.text, HasSubstr("The changed parameters could not be saved in " +
                                          (i == 0 ? lost : nowhere) +
                                          ". The folder does not exist. Do you want"));
        EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    }
    ASSERT_EQ(host.user.saveDialogs.size(), 2U);
    EXPECT_EQ(host.user.saveDialogs[0].defaultExtension, "pfr");
    ProjectData saved;
    DtmMessage error;
    ASSERT_TRUE(ReadProjectData(kept, &saved, &error)) << error.id;
    EXPECT_EQ(saved.devices.at(0).parameters.at(1), (DeviceParameter{"RangeUpper", "38"}));
    EXPECT_THAT(status(), HasSubstr(kept));

    // A cancelled file dialog asks again; "No" lets the set go, knowingly.
    std::filesystem::create_directories(host.projects);
    // The folder was removed above, so the project is copied back from the demo files for a second
    // round.
    std::filesystem::copy_file(CALDEN_SOURCE_DIR "/demo/projects/PT-101.pfr", lost);
    editAndLoseTheFolder();
    host.user.messages.clear();
    host.user.saveDialogs.clear();
    // Yes opens the file dialog, the missing answer stands for cancelling it, the question returns
    // and No ends it. Hence two messages but one file dialog. Cancelling alone must not discard
    // the set.
    host.user.messageAnswers = {MessageResult::Yes, MessageResult::No};
    host.user.saveAnswers = {std::nullopt};
    ASSERT_EQ(control->CloseProject(&ok), S_OK);
    EXPECT_EQ(host.user.messages.size(), 2U);
    EXPECT_EQ(host.user.saveDialogs.size(), 1U);
    EXPECT_FALSE(std::filesystem::exists(lost));
}

TEST_F(PlugInFrameControlTest, UploadReplacesTheOfflineSetShownInTheDialog) {
    ProjectDevice fieldValues{
        "PT-102", "PressureTransmitter", 12, {{"RangeUpper", "30"}, {"PressureUnit", "psi"}}};
    // The device is given its values before the project opens, so it differs from the project file
    // and the Upload has something to change.
    host.plant.deviceFor(fieldValues);
    ASSERT_TRUE(open("PT-102.pfr"));
    ASSERT_TRUE(function("PT-102", "OfflineParameters"));
    goOnline("PT-102");
    // Only the part before the line feed names the device; the rest of the argument is ignored.
    ASSERT_TRUE(command("Upload", "PT-102\nanything after the line feed"));
    host.scheduler.advance(milliseconds{10000});
    auto* upper = tabs()->currentWidget()->findChild<QLineEdit*>(QStringLiteral("RangeUpper"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->text(), QStringLiteral("30"));
    // The form is checked above and the DTM here, as the reading has to replace both.
    EXPECT_EQ(control->dtm("PT-102")->device().parameters, host.plant.find("PT-102")->parameters());
}

TEST_F(PlugInFrameControlTest, OnlineDialogShowsLiveValuesWhileConnected) {
    ASSERT_TRUE(open("PT-101.pfr"));
    ASSERT_TRUE(function("PT-101", "OnlineValues"));
    auto* online = qobject_cast<OnlineValuesDialog*>(tabs()->currentWidget());
    ASSERT_NE(online, nullptr);
    // Before the device is connected the dialog shows no value at all rather than a zero that
    // could be taken for a measurement.
    EXPECT_TRUE(online->valueText().isEmpty());
    goOnline("PT-101");
    // One refresh interval after going online the first value is there, with its unit.
    host.scheduler.advance(PlugInFrameControl::kOnlineRefresh);
    const QString first = online->valueText();
    EXPECT_TRUE(first.endsWith(QStringLiteral(" bar"))) << first.toStdString();
    // Twenty further intervals give the simulated value time to move, which proves that the dialog
    // keeps reading.
    host.scheduler.advance(PlugInFrameControl::kOnlineRefresh * 20);
    EXPECT_NE(online->valueText(), first);
}

TEST_F(PlugInFrameControlTest, LanguageReachesTheDtmTexts) {
    ASSERT_TRUE(open("PT-101.pfr"));
    ASSERT_TRUE(function("PT-101", "OfflineParameters"));
    EXPECT_TRUE(command("SetLanguage", std::uint32_t{1031}));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("PT-101 – Offline-Parameter"));
    EXPECT_EQ(
        control->widget()->projectWindow()->topLevelItem(0)->text(PlugInFrameWidget::TypeColumn),
        QStringLiteral("Druckmessumformer"));
    EXPECT_EQ(
        control->widget()->projectWindow()->topLevelItem(0)->text(PlugInFrameWidget::StateColumn),
        QStringLiteral("Nicht verbunden"));
    // A transfer's progress as the language writes a percentage.
    QProgressBar* progress = control->widget()->progress();
    // The bar is set directly, so its text can be checked without a running transfer. The text
    // must also change with the language while the value stays at 80.
    progress->setValue(80);
    EXPECT_EQ(progress->text(), QStringLiteral("80\u202F%"));
    // The host's notification and the SetLanguage command lead to the same result, so the test
    // mixes the two.
    EXPECT_EQ(control->OnLanguageChanged(1036), S_OK);
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("PT-101 – Paramètres hors ligne"));
    EXPECT_EQ(progress->text(), QStringLiteral("80\u202F%"));
    EXPECT_EQ(control->OnLanguageChanged(1033), S_OK);
    EXPECT_EQ(progress->text(), QStringLiteral("80%"));
    EXPECT_EQ(control->OnLanguageChanged(1036), S_OK);

    // Starts as true, so the false expected below must have been written by the control.
    VARIANT_BOOL ok = VARIANT_TRUE;
    // The language id has to arrive as an unsigned 32-bit value. The same number as a signed one
    // is refused, although 1031 itself is a known language.
    EXPECT_EQ(control->ExecuteCommand("SetLanguage", std::int32_t{1031}, 0, &ok), E_INVALIDARG);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_FALSE(command("SetLanguage", std::uint32_t{9999}));
    // Both refusals leave the French texts in place; an unknown language does not fall back to a
    // default.
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("PT-101 – Paramètres hors ligne"));
}

TEST_F(PlugInFrameControlTest, PrintsTheDeviceAskedForToTheChosenTarget) {
    // Without a project there is no selection to print, and the status bar says so.
    EXPECT_FALSE(command("PrintSel", Variant()));
    EXPECT_THAT(status(), HasSubstr("no device"));

    ASSERT_TRUE(open("TT-201.pfr"));
    // PrintEx names the device and the dialog in an array, while PrintSel prints the device
    // selected in the project window. Both write one file each.
    EXPECT_TRUE(command("PrintEx", Variant::Array{"TT-201", "OfflineParameters"}));
    EXPECT_TRUE(command("PrintSel", Variant()));
    ASSERT_EQ(host.printTarget.files.size(), 2U);
    // A PDF file begins with this signature, which is enough here to show that a real document was
    // written.
    for (const std::string& file : host.printTarget.files)
        EXPECT_EQ(calden::test::ReadFileContent(file).substr(0, 5), "%PDF-");

    host.printTarget.cancel = true;
    EXPECT_FALSE(command("PrintEx", Variant::Array{"TT-201", "OfflineParameters"}));
    EXPECT_FALSE(command("PrintEx", Variant::Array{"PT-101", "OfflineParameters"}));

    // Only "ParameterList" may stand where a caller chooses the printout.
    struct Case {
        const char* name;
        const char* command;
        Variant argument;
    };
    // Arguments are checked strictly: the printout's name is case sensitive, must be a string and
    // may appear once. A silent fallback would print something the caller did not ask for.
    const Case refused[] = {
        {"no array", "PrintEx", Variant()},
        {"another printout", "PrintEx", Variant::Array{"TT-201", "OfflineParameters", "Report"}},
        {"a number for the printout", "PrintEx",
         Variant::Array{"TT-201", "OfflineParameters", std::int32_t{1}}},
        {"more than the printout", "PrintEx",
         Variant::Array{"TT-201", "OfflineParameters", "ParameterList", "ParameterList"}},
        {"another printout of the selection", "PrintSel", "parameterlist"},
        {"a number for the selection", "PrintSel", std::uint32_t{0}},
        {"an unknown command", "Calibrate", Variant()},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Begins as true for each case, so a call that returned an error without touching the flag
        // would be noticed.
        VARIANT_BOOL ok = VARIANT_TRUE;
        EXPECT_EQ(control->ExecuteCommand(c.command, c.argument, 0, &ok), E_INVALIDARG);
        EXPECT_EQ(ok, VARIANT_FALSE);
    }
}

// The field holds other values than the project (Load finds them), then the user changes two of
// them and stores the set: the report shows both sets and marks exactly those two. Callers that
// ask for the parameter list still get the plain printout.
TEST_F(PlugInFrameControlTest, CommissioningReportShowsWhatWasFoundAndWhatWasLeft) {
    // The device starts with an upper value of 30 and a damping time of 2.0. The edits below
    // change these to 32.5 and 4, which gives the two marked rows of the report.
    host.plant.deviceFor({"PT-102",
                          "PressureTransmitter",
                          12,
                          {{"RangeUpper", "30"}, {"Damping", "Off"}, {"DampingTime", "2.0"}}});
    ASSERT_TRUE(open("PT-102.pfr"));
    ASSERT_TRUE(function("PT-102", "OfflineParameters"));
    goOnline("PT-102");
    // The values read here become the As found column. The later Download supplies As left.
    ASSERT_TRUE(command("Upload", "PT-102\n"));
    host.scheduler.advance(milliseconds{10000});
    typeInto(field("RangeUpper"), "32.5");
    typeInto(field("DampingTime"), "4");
    ASSERT_TRUE(command("Download", "PT-102\n"));
    host.scheduler.advance(milliseconds{10000});
    ASSERT_EQ(held("PT-102", "RangeUpper"), "32.5");

    // With no printout named, the report is chosen.
    ASSERT_TRUE(command("PrintEx", Variant::Array{"PT-102", "OfflineParameters"}));
    EXPECT_EQ(status(), "PT-102: commissioning report printed.");
    ASSERT_EQ(host.printTarget.files.size(), 1U);
    const std::string report = test::PdfText(host.printTarget.files[0]);
    // The expected time is built with the same formatting and clock as the printout. The scheduler
    // is not advanced between printing and this line, so the two agree.
    const std::string printedAt = FormNumbers(LanguageConventions("en", "1"))
                                      .dateTime(host.scheduler.wallClock())
                                      .toStdString();
    for (const char* text :
         {"Commissioning report", "Project description", "Main steam header pressure",
          "Serial number", "As found", "As left", "Signature"})
        EXPECT_THAT(report, HasSubstr(text));
    EXPECT_THAT(test::Words(test::LineStartingWith(report, "Date and time")), HasSubstr(printedAt));
    // As found, as left, unit, and the mark of a change.
    const std::pair<const char*, const char*> rows[] = {
        {"Lower range value", "0 0 bar"},       {"Upper range value", "30 32.5 bar *"},
        {"Pressure unit", "bar bar"},           {"Damping time", "2.0 4 s *"},
        {"Transfer function", "Linear Linear"}, {"Output on failure", "High (21 mA) High (21 mA)"},
    };
    // Each row is compared whole once its gaps are reduced to single blanks. The equality also
    // catches a mark too many: the pressure unit must read bar bar with no star behind it.
    for (const auto& [name, cells] : rows)
        EXPECT_EQ(test::Words(test::LineStartingWith(report, name)),
                  std::string(name) + " " + cells);

    // The plain list of what the form shows, for callers that ask for it.
    ASSERT_TRUE(command("PrintEx", Variant::Array{"PT-102", "OfflineParameters", "ParameterList"}));
    ASSERT_TRUE(command("PrintSel", "ParameterList"));
    EXPECT_EQ(status(), "PT-102: parameters printed.");
    ASSERT_EQ(host.printTarget.files.size(), 3U);
    // File 0 is the report; 1 and 2 are the lists from PrintEx and PrintSel.
    for (const std::size_t job : {1U, 2U}) {
        const std::string list = test::PdfText(host.printTarget.files[job]);
        EXPECT_THAT(list, HasSubstr("Offline parameters"));
        EXPECT_THAT(test::LineStartingWith(list, "Upper range value"), HasSubstr("32.5 bar"));
        EXPECT_THAT(list, Not(HasSubstr("As found")));
    }

    // In German, with the language's numbers and dates.
    ASSERT_TRUE(command("SetLanguage", std::uint32_t{1031}));
    ASSERT_TRUE(command("PrintSel", Variant()));
    const std::string german = test::PdfText(host.printTarget.files.back());
    EXPECT_THAT(test::Words(test::LineStartingWith(german, "Datum und Uhrzeit")),
                HasSubstr(FormNumbers(LanguageConventions("de", "1"))
                              .dateTime(host.scheduler.wallClock())
                              .toStdString()));
    for (const char* text : {"Inbetriebnahmeprotokoll", "Projektbeschreibung", "Seriennummer",
                             "Vor dem Eingriff", "Nach dem Eingriff", "Unterschrift",
                             "Geändert: Der hinterlassene Wert weicht vom vorgefundenen ab."})
        EXPECT_THAT(german, HasSubstr(text));
    // The set holds 32.5 with a point; the decimal comma appears only in the printed text.
    EXPECT_THAT(test::LineStartingWith(german, "Messbereichsende"), HasSubstr("32,5"));
}

// Whether `icon` shows the picture of the built-in project window icon `name`.
void expectIcon(const QIcon& icon, const char* name) {
    const QIcon expected(QStringLiteral(":/calden/pluginframe/%1.svg").arg(QLatin1String(name)));
    ASSERT_FALSE(expected.isNull()) << name;
    // QIcon has no comparison of its own, so both icons are drawn at the same size and compared
    // pixel by pixel.
    EXPECT_EQ(icon.pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage()) << name;
}

// A device of each type and of each condition in one project: PT-101 answers, TT-202 reports a
// sensor fault, PT-999 never answers.
TEST_F(PlugInFrameControlTest, ProjectWindowShowsEachDevicesTypeAndCondition) {
    DtmMessage error;
    // The project is written by the test, with empty parameter sets. The type Analyser is none of
    // the two transmitter types and so has to get the general icon.
    ASSERT_TRUE(WriteProjectData(host.project("Plant.pfr"),
                                 {{{"PT-101", "PressureTransmitter", 10, {}},
                                   {"TT-202", "TemperatureTransmitter", 22, {}},
                                   {"PT-999", "PressureTransmitter", 99, {}},
                                   {"XY-1", "Analyser", 5, {}}}},
                                 &error));
    ASSERT_TRUE(open("Plant.pfr"));
    host.plant.find("TT-202")->diagnostics.sensorFault = true;
    host.plant.find("PT-999")->reachable = false;
    host.plant.find("XY-1")->reachable = false;
    const QTreeWidget* window = control->widget()->projectWindow();
    // Looks the row up afresh at each use, so the checks do not depend on items staying the same
    // objects through state and language changes.
    const auto row = [window](int index) { return window->topLevelItem(index); };
    // Checks icon, tip and text of one row together. A diagnostic condition changes only the icon
    // and the tip; the text goes on saying Connected, because the connection itself is fine.
    const auto expectCondition = [&](int index, const char* icon, const char* tip,
                                     const char* state) {
        SCOPED_TRACE(row(index)->text(PlugInFrameWidget::TagColumn).toStdString());
        expectIcon(row(index)->icon(PlugInFrameWidget::StateColumn), icon);
        EXPECT_EQ(row(index)->toolTip(PlugInFrameWidget::StateColumn).toStdString(), tip);
        EXPECT_EQ(row(index)->text(PlugInFrameWidget::StateColumn).toStdString(), state);
    };
    expectIcon(row(0)->icon(PlugInFrameWidget::TagColumn), "type-pressure");
    expectIcon(row(1)->icon(PlugInFrameWidget::TagColumn), "type-temperature");
    expectIcon(row(3)->icon(PlugInFrameWidget::TagColumn), "type-other");
    expectCondition(0, "state-offline", "Not connected", "Not connected");

    ASSERT_TRUE(function("", "Connect"));
    expectCondition(0, "state-connecting", "Connecting", "Connecting");
    host.scheduler.advance(milliseconds{60000});
    expectCondition(0, "state-online", "Connected", "Connected");
    expectCondition(1, "state-diagnostic", "Diagnostic condition\nSensor fault", "Connected");
    expectCondition(2, "state-not-answering", "Not answering", "Not answering");

    // A loop test holds the output: a simulation, told by the service function itself.
    ASSERT_TRUE(control->dtm("PT-101")->startLoopTest(12));
    expectCondition(0, "state-diagnostic",
                    "Diagnostic condition\nSimulation active: the output is held", "Connected");
    control->dtm("PT-101")->endLoopTest();
    expectCondition(0, "state-online", "Connected", "Connected");

    // What the device reports meanwhile shows as the online values are read; a changed
    // configuration alone is no alarm.
    ASSERT_TRUE(function("PT-101", "OnlineValues"));
    // The two flags are set one after the other with a refresh between them, so the alarm seen at
    // the end can only come from the second one. The online dialog must be open, since its reading
    // is what brings the condition in.
    host.plant.find("PT-101")->diagnostics.configurationChanged = true;
    host.scheduler.advance(PlugInFrameControl::kOnlineRefresh);
    expectCondition(0, "state-online", "Connected", "Connected");
    host.plant.find("PT-101")->diagnostics.outOfRange = true;
    host.scheduler.advance(PlugInFrameControl::kOnlineRefresh);
    expectCondition(0, "state-diagnostic", "Diagnostic condition\nMeasured value out of range",
                    "Connected");

    // Disconnecting gives up waiting for the device that did not answer.
    ASSERT_TRUE(function("", "Disconnect"));
    // The device that did not answer has no connection to end, so it shows the new state at once.
    // The others need time to disconnect and are checked after the scheduler has moved on.
    expectCondition(2, "state-offline", "Not connected", "Not connected");
    host.scheduler.advance(milliseconds{60000});
    expectCondition(0, "state-offline", "Not connected", "Not connected");
    expectCondition(1, "state-offline", "Not connected", "Not connected");

    // The tips speak the chosen language.
    ASSERT_TRUE(command("SetLanguage", std::uint32_t{1031}));
    EXPECT_EQ(row(0)->toolTip(PlugInFrameWidget::StateColumn).toStdString(), "Nicht verbunden");
    EXPECT_EQ(row(1)->toolTip(PlugInFrameWidget::TagColumn).toStdString(),
              "Temperaturmessumformer");
}

// Each column of the project window is as wide as its header and its texts need, in every
// language and state (German and French names are longer than the English ones).
TEST_F(PlugInFrameControlTest, ProjectWindowColumnsFitTheirTextsInEveryLanguage) {
    DtmMessage error;
    ASSERT_TRUE(WriteProjectData(host.project("Plant.pfr"),
                                 {{{"PT-101", "PressureTransmitter", 10, {}},
                                   {"TT-202", "TemperatureTransmitter", 22, {}},
                                   {"PT-999", "PressureTransmitter", 99, {}}}},
                                 &error));
    ASSERT_TRUE(open("Plant.pfr"));
    host.plant.find("PT-999")->reachable = false;
    // Hidden at first, as the main window starts; shown later as View > Project window does.
    control->ShowProjectWindow(VARIANT_FALSE);
    // A size is needed for the check that no column hides behind the scroll bar, which would mean
    // nothing on a widget that was not laid out.
    control->widget()->resize(1000, 600);
    parent.show();
    QCoreApplication::processEvents();
    control->ShowProjectWindow(VARIANT_TRUE);
    QTreeWidget* window = control->widget()->projectWindow();
    const auto expectFit = [&](const char* moment) {
        QCoreApplication::processEvents(); // the header lays itself out as the window is shown
        for (int column = 0; column < window->columnCount(); ++column) {
            SCOPED_TRACE(std::string(moment) + ", column " + std::to_string(column));
            // The tree's own measure of its cells (public as the item view's).
            const QAbstractItemView& view = *window;
            // A column needs the larger of two widths, that of its header and that of its widest
            // cell. If the header asks for 60 and a cell for 110, then 110 is required.
            const int needed =
                std::max(window->header()->sectionSizeHint(column), view.sizeHintForColumn(column));
            EXPECT_GE(window->header()->sectionSize(column), needed);
        }
        // All of it in view: no text hidden behind a scroll bar.
        EXPECT_EQ(window->horizontalScrollBar()->maximum(), 0) << moment;
    };
    // Each language runs through the same states, because the widest state text differs from one
    // to the next. The U suffix makes the values unsigned, as SetLanguage requires.
    for (const std::uint32_t language : {1033U, 1031U, 1036U}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(command("SetLanguage", language));
        expectFit("not connected");
        ASSERT_TRUE(function("", "Connect"));
        expectFit("connecting");
        host.scheduler.advance(milliseconds{60000});
        // Confirms that the third device really shows the long text before its fit is measured.
        // The text comes from the control's own translations, so the line holds in all three
        // languages.
        EXPECT_EQ(window->topLevelItem(2)->text(PlugInFrameWidget::StateColumn).toStdString(),
                  control->texts().name("NotAnswering"));
        expectFit("connected, one not answering");
        ASSERT_TRUE(function("", "Disconnect"));
        expectFit("disconnecting");
        // Lets the disconnect finish, so the next language begins again from a project that is not
        // connected.
        host.scheduler.advance(milliseconds{60000});
    }

    // Too narrow for its columns beside a form (the frame's share of an 800 pixel window): the
    // project window goes above the dialogs, every column in view; wide again, beside them.
    ASSERT_TRUE(function("PT-101", PlugInFrameControl::kOfflineDialog));
    const auto* splitter = control->widget()->findChild<QSplitter*>();
    for (const int width : {520, 1000}) {
        SCOPED_TRACE(width);
        control->widget()->resize(width, 600);
        expectFit("resized");
        // The narrow width is tried first, so the second round also proves the way back from
        // stacked to side by side.
        EXPECT_EQ(splitter->orientation(), width < 1000 ? Qt::Vertical : Qt::Horizontal);
        // Stacked above the dialogs, the project window must still be high enough for its header
        // and its three devices.
        EXPECT_GE(window->height(), window->header()->height() + 3 * window->sizeHintForRow(0));
    }
}

// Double-clicking a device, or Enter on it, opens its offline dialog as the host's request does.
TEST_F(PlugInFrameControlTest, DoubleClickOrEnterOnADeviceOpensItsOfflineDialog) {
    ASSERT_TRUE(open("TT-201.pfr"));
    control->widget()->resize(1000, 600);
    parent.show();
    QTreeWidget* window = control->widget()->projectWindow();
    listener->events.clear();
    const QRect rect = window->visualItemRect(window->topLevelItem(0));
    // An empty rectangle would mean that the row is not laid out, and the clicks below would miss
    // it.
    ASSERT_FALSE(rect.isEmpty());
    // On the device's tag: a double-click comes as a click and a second press.
    const QPoint tag(rect.left() + 12, rect.center().y());
    // An item view receives its mouse events on the viewport, and the rectangle of the row is in
    // viewport coordinates too.
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, tag);
    EXPECT_TRUE(listener->events.empty()) << "a click only chooses the device";
    QTest::mouseDClick(window->viewport(), Qt::LeftButton, {}, tag);
    EXPECT_THAT(listener->events,
                ElementsAre(ActiveXOpenedEvent("TT-201", "OfflineParameters", "1")));
    ASSERT_EQ(tabs()->count(), 1);
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("TT-201 – Offline parameters"));

    // Closing first makes the next opening a new dialog with id 2, so the keyboard events cannot
    // be mistaken for the one opened by the mouse.
    ASSERT_TRUE(command("CloseActiveX", "1"));
    listener->events.clear();
    window->setFocus();
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    // Asked again, the open dialog is reported again with its id, as for the host.
    EXPECT_THAT(listener->events,
                ElementsAre(ActiveXOpenedEvent("TT-201", "OfflineParameters", "2"),
                            ActiveXOpenedEvent("TT-201", "OfflineParameters", "2")));
    EXPECT_EQ(tabs()->count(), 1);
}

TEST_F(PlugInFrameControlTest, ViewCallsShowAndHideItsParts) {
    control->ShowProjectWindow(VARIANT_FALSE);
    control->ShowStatusBar(VARIANT_FALSE);
    // isHidden tells whether the part itself was hidden. isVisible would be false throughout, as
    // the parent is not shown in this test.
    EXPECT_TRUE(control->widget()->projectWindow()->isHidden());
    EXPECT_TRUE(control->widget()->statusBar()->isHidden());
    control->ShowProjectWindow(VARIANT_TRUE);
    control->ShowStatusBar(VARIANT_TRUE);
    EXPECT_FALSE(control->widget()->projectWindow()->isHidden());
    EXPECT_FALSE(control->widget()->statusBar()->isHidden());
    control->SetSchemaPath("/schemas/");
    EXPECT_EQ(control->schemaPath(), "/schemas/");

    // A listener without the event interface is refused; none at all stops the events.
    EXPECT_EQ(control->RegisterEventListener(control), E_NOINTERFACE);
    control->RegisterEventListener(nullptr);
    ASSERT_TRUE(open("PT-101.pfr"));
    // The listener registered by the fixture was replaced by none, so opening a project adds
    // nothing to its record.
    EXPECT_TRUE(listener->events.empty());
}

// A parameter kept nowhere yet is marked in the form and on the tab, and the status bar says
// what is unsaved after each edit; saving clears the one, storing or loading the other.
TEST_F(PlugInFrameControlTest, UnsavedChangesAreMarkedUntilSavedOrStored) {
    ASSERT_TRUE(open("PT-102.pfr"));
    ASSERT_TRUE(function("PT-102", "OfflineParameters"));
    const QString title = QStringLiteral("PT-102 – Offline parameters");
    EXPECT_EQ(tabs()->tabText(0), title);
    // The caption of an editor is a label named after the parameter with .caption behind it, for
    // example RangeUpper.caption.
    const auto caption = [&](const char* parameter) {
        return tabs()->currentWidget()->findChild<QLabel*>(QString::fromLatin1(parameter) +
                                                           QStringLiteral(".caption"));
    };
    const QString notSaved = QStringLiteral("Changed: not saved in the project yet.");
    const QString notStored = QStringLiteral("Changed: not stored in the device yet.");

    // What the device holds is not known yet: only the project is spoken of.
    enter("DampingTime", "2.5");
    // Nothing has been read from or written to the device yet, so there is nothing to compare the
    // set with, and the message leaves the device out instead of guessing.
    EXPECT_EQ(status(), "PT-102: 1 changed parameter not saved in the project.");
    EXPECT_EQ(tabs()->tabText(0), title + QStringLiteral(" *"));
    EXPECT_EQ(caption("DampingTime")->text(), QStringLiteral("Damping time *"));
    EXPECT_TRUE(caption("DampingTime")->font().bold());
    EXPECT_EQ(caption("DampingTime")->toolTip(), notSaved);
    EXPECT_EQ(caption("RangeUpper")->text(), QStringLiteral("Upper range value"));
    EXPECT_FALSE(caption("RangeUpper")->font().bold());
    // The marks belong to the set, not to the dialog: closed and opened again, it shows them.
    Q_EMIT tabs()->tabCloseRequested(0);
    ASSERT_EQ(tabs()->count(), 0);
    ASSERT_TRUE(function("PT-102", "OfflineParameters"));
    EXPECT_EQ(tabs()->tabText(0), title + QStringLiteral(" *"));
    EXPECT_EQ(caption("DampingTime")->toolTip(), notSaved);

    // Once the device was read, it is known what it holds.
    goOnline("PT-102");
    ASSERT_TRUE(command("Upload", "PT-102\n"));
    host.scheduler.advance(milliseconds{10000});
    // The reading replaced the edited 2.5 with the value of the device, which equals the one in
    // the project, so the mark disappears without saving.
    EXPECT_EQ(tabs()->tabText(0), title);
    enter("DampingTime", "2.5");
    enter("RangeUpper", "30");
    EXPECT_EQ(status(), "PT-102: 2 changed parameters not saved in the project, 2 not stored "
                        "in the device.");
    // The two notes are independent and stand on separate lines. The Download that follows removes
    // only the second, and saving removes the first.
    EXPECT_EQ(caption("RangeUpper")->toolTip(), notSaved + QLatin1Char('\n') + notStored);

    ASSERT_TRUE(command("Download", "PT-102\n"));
    host.scheduler.advance(milliseconds{10000});
    EXPECT_EQ(caption("RangeUpper")->toolTip(), notSaved);
    EXPECT_EQ(tabs()->tabText(0), title + QStringLiteral(" *"));

    // Saved as another file: the marks go, and the project's own file still gets the set when
    // the project closes.
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(control->SaveProjectAs(host.project("Copy.pfr"), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(tabs()->tabText(0), title);
    EXPECT_EQ(caption("RangeUpper")->text(), QStringLiteral("Upper range value"));
    EXPECT_TRUE(caption("RangeUpper")->toolTip().isEmpty());
    // The project and the device both hold 30 now, so 25 differs from both and is counted once for
    // each.
    enter("RangeUpper", "25");
    EXPECT_EQ(status(), "PT-102: 1 changed parameter not saved in the project, 1 not stored in "
                        "the device.");
    // Typing the old value again removes the change. The marks come from comparing values, not
    // from a flag that an edit would leave set.
    enter("RangeUpper", "30");
    EXPECT_EQ(status(), "PT-102: no unsaved changes.");

    // In French, with the narrow no-break space before the colon.
    EXPECT_TRUE(command("SetLanguage", std::uint32_t{1036}));
    enter("DampingTime", "3");
    EXPECT_EQ(status(), "PT-102\u202F: 1 paramètre modifié non enregistré dans le projet, 1 à "
                        "écrire dans l’appareil.");
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("PT-102 – Paramètres hors ligne *"));

    // The marks were cleared by saving to Copy.pfr, yet the close must still write PT-102.pfr,
    // where neither the 30 nor the later damping time of 3 has been saved.
    ASSERT_EQ(control->CloseProject(&ok), S_OK);
    ProjectData saved;
    DtmMessage error;
    ASSERT_TRUE(ReadProjectData(host.project("PT-102.pfr"), &saved, &error)) << error.id;
    EXPECT_EQ(saved.devices.at(0).parameters.at(1), (DeviceParameter{"RangeUpper", "30"}));
    EXPECT_EQ(saved.devices.at(0).parameters.at(4), (DeviceParameter{"DampingTime", "3"}));
}

// The unit chosen with the keyboard converts the range; the note reaches the status bar, and
// the device takes the converted set.
TEST_F(PlugInFrameControlTest, ConvertedRangeIsToldAndTakenByTheDevice) {
    ASSERT_TRUE(open("PT-102.pfr"));
    ASSERT_TRUE(function("PT-102", "OfflineParameters"));
    goOnline("PT-102");
    auto* unit = tabs()->currentWidget()->findChild<QComboBox*>(QStringLiteral("PressureUnit"));
    ASSERT_NE(unit, nullptr);
    // The End key moves a combo box to its last entry, which is psi here. It counts as a choice by
    // the user, as setting the index from code might not.
    QTest::keyClick(unit, Qt::Key_End);
    // One bar is about 14.50377 psi, so 25 bar become 362.594 psi, given with three decimals. The
    // lower end stays 0.
    EXPECT_EQ(status(), "The range was converted from 0 to 25 bar to 0 to 362.594 psi.");
    EXPECT_EQ(field("RangeUpper")->text(), QStringLiteral("362.594"));

    ASSERT_TRUE(command("Download", "PT-102\n"));
    host.scheduler.advance(milliseconds{10000});
    EXPECT_EQ(status(), "PT-102: parameters stored in the device.");
    // The device must receive range and unit together. A unit of psi with the old 25 would be a
    // range almost fifteen times too small.
    EXPECT_EQ(held("PT-102", "RangeUpper"), "362.594");
    EXPECT_EQ(held("PT-102", "PressureUnit"), "psi");
}

// Who the device is shows in the offline dialog once it came online.
TEST_F(PlugInFrameControlTest, OfflineDialogShowsTheIdentityOnceTheDeviceWasOnline) {
    ASSERT_TRUE(open("PT-102.pfr"));
    ASSERT_TRUE(function("PT-102", "OfflineParameters"));
    QWidget* page = tabs()->currentWidget();
    // A missing label and a hidden one both give an empty text, so the checks hold however the
    // form leaves out what it does not know. Visibility is asked relative to the page, as the
    // parent is not shown.
    const auto shown = [&](const char* name) {
        auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
        return label == nullptr || !label->isVisibleTo(page) ? QString() : label->text();
    };
    EXPECT_EQ(shown("identityUnknown"), QStringLiteral("Connect the device to read its identity."));
    EXPECT_TRUE(shown("identity.Model").isEmpty());
    // The dialog is already open when the device comes online, so the hint has to give way to the
    // identity in place.
    goOnline("PT-102");
    EXPECT_TRUE(shown("identityUnknown").isEmpty());
    EXPECT_EQ(shown("identity.Model"), QStringLiteral("SP 400"));
    EXPECT_EQ(shown("identity.DeviceTag"), QStringLiteral("PT-102"));
    // The serial number is taken from the DTM and not written out, so the test checks that the
    // form and the DTM agree.
    EXPECT_EQ(shown("identity.SerialNumber"),
              QString::fromStdString(control->dtm("PT-102")->identity()->serialNumber));
    // It stays known while offline again.
    ASSERT_TRUE(function("PT-102", "Disconnect"));
    // Disconnect was given the device's tag this time instead of the empty one for the whole
    // project; both are accepted. The time advanced lets it finish before the label is read again.
    host.scheduler.advance(milliseconds{10000});
    EXPECT_EQ(shown("identity.Model"), QStringLiteral("SP 400"));
}

} // namespace
} // namespace calden::pluginframe
