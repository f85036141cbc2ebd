// Projects whose devices are on the plant network: the demo's PT-103 and a generic device,
// served by the device simulator on a free loopback port, driven through the control as the
// main window drives it.
#include <functional>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "dtmui/OfflineParameterDialog.h"
#include "dtmui/OnlineValuesDialog.h"
#include "modbus/DeviceDescription.h"
#include "modbus/RegisterBlocks.h"
#include "pluginframe/PlugInFrameControl.h"
#include "pluginframe/PlugInFrameWidget.h"
#include "support/LoopbackDevice.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

using std::chrono::milliseconds;

// Loads a description from the demo's folder in the source tree. A refused file adds a test
// failure with file, line and reason, but the function still returns, so the test runs on with
// whatever the loader left in the description.
modbus::DeviceDescription shipped(const std::string& file) {
    modbus::DeviceDescription description;
    modbus::DescriptionError error;
    if (!modbus::LoadDeviceDescription(CALDEN_SOURCE_DIR "/demo/descriptions/" + file, &description,
                                       &error))
        ADD_FAILURE() << file << ":" << error.line << ": " << error.reasonId;
    return description;
}

// The test sets up device first, because project() writes that device's port into the file.
// Members are destroyed in reverse order: the control's reference goes first, then the parent
// widget and the host it was created from, and the simulated device last.
class ModbusProjectTest : public testing::Test {
protected:
    ModbusProjectTest() {
        translations.setTranslationPath(CALDEN_SOURCE_DIR "/Translation/");
        RegisterTranslateObjClass(host.classes, translations.context());
        // Set before the control is created. Tests that need other timing change host.modbusTiming
        // and then create the control again.
        host.modbusTiming.pollInterval = milliseconds(20);
        control = PlugInFrameControl::Create(host.services(), &parent);
    }

    // A project file with one device at the loopback device's port.
    std::string project(const std::string& file, const std::string& type,
                        const std::string& description) {
        // The tag is fixed to X-1, which dtm(), command() and the default of offlineDialog() rely
        // on. The device must exist already, since its port is read here. The arguments go into
        // the XML unescaped, so they must not hold quotes or markup characters.
        return host.directory.write(
            file, R"(<PlugInFrameProject version="1"><Device tag="X-1" type=")" + type +
                      R"(" address="0"><Connection kind="ModbusTcp" host="127.0.0.1" port=")" +
                      std::to_string(device->server.port()) + R"(" unitId="1" description=")" +
                      description + R"("/></Device></PlugInFrameProject>)");
    }
    // Two results are kept apart: S_OK is expected in every case, while a refusal comes back
    // through ok. Starting from VARIANT_FALSE means that a call which leaves ok untouched counts
    // as refused. An empty tag is what the tests pass for Connect.
    bool call(const std::string& tag, const std::string& function) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control->ExecuteFunction(tag, function, &ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    bool open(const std::string& path) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control->OpenProject(path, &ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    // Runs a command for X-1 alone; the argument is the tag followed by a line feed. True means
    // that the command was accepted. For Download and Upload the transfer may still be running
    // then, so tests wait with transferEnded() or look at transferRunning().
    bool command(const char* name) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control->ExecuteCommand(name, Variant(std::string("X-1\n")), 0, &ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    // Connect returns before the device is online, so the wait keeps the event loop running for up
    // to 10 seconds. A failed ASSERT here leaves this helper but not the calling test, which goes
    // on to its next line.
    void connect() {
        ASSERT_TRUE(call("", "Connect"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dtm().online(); }, 10000)) << status();
    }
    // Returns false if the transfer is still running after 10 seconds, so callers assert the
    // result.
    bool transferEnded() {
        return QTest::qWaitFor([&] { return !dtm().transferRunning(); }, 10000);
    }
    // Needs an open project that holds X-1, because the pointer is dereferenced unchecked.
    DeviceDtm& dtm() { return *control->dtm("X-1"); }
    std::string status() const {
        return control->widget()->statusBar()->currentMessage().toStdString();
    }
    // Opens the form through the control and then takes the current tab, so it relies on the new
    // page being brought to the front. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    OfflineParameterDialog& offlineDialog(const std::string& tag = "X-1") {
        EXPECT_TRUE(call(tag, "OfflineParameters"));
        auto* page =
            qobject_cast<OfflineParameterDialog*>(control->widget()->dialogs()->currentWidget());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // A pointer, because the description differs from test to test and is known only in the test
    // body.
    std::unique_ptr<modbus::LoopbackDevice> device;
    test::ControlHost host;
    calden::test::TranslationSetup translations;
    QWidget parent;
    std::shared_ptr<PlugInFrameControl> control;
};

// Walks one device through edit form, connect, store, load and measuring. It calls the control
// directly where the fixture's helpers are tied to X-1, as this project's tag is PT-103.
TEST_F(ModbusProjectTest, TheDemosNetworkTransmitterIsLoadedEditedStoredAndMeasured) {
    device = std::make_unique<modbus::LoopbackDevice>(shipped("pressure-transmitter.xml"));
    // The demo's own project, at the port of this test's device.
    std::string text = calden::test::ReadFileContent(host.project("PT-103.pfr"));
    // Must match the demo project's text exactly. If the port there is changed, find() returns
    // npos and replace() throws std::out_of_range, which fails the test here.
    const std::string demoPort = "port=\"15020\"";
    text.replace(text.find(demoPort), demoPort.size(),
                 "port=\"" + std::to_string(device->server.port()) + "\"");
    const std::string path = host.directory.write("PT-103.pfr", text);
    // The description goes beside the copied project, in the same directory.
    std::filesystem::copy_file(CALDEN_SOURCE_DIR "/demo/descriptions/pressure-transmitter.xml",
                               host.directory.file("pressure-transmitter.xml"));
    ASSERT_TRUE(open(path));

    OfflineParameterDialog& form = offlineDialog("PT-103");
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("address"))->text().toStdString(),
              "127.0.0.1:" + std::to_string(device->server.port()) + ", unit 1 (Modbus TCP)");

    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(control->ExecuteFunction("", "Connect", &ok), S_OK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->dtm("PT-103")->online(); }, 10000));
    DeviceDtm& pt103 = *control->dtm("PT-103");
    // Asserted first, because the next line dereferences it.
    ASSERT_TRUE(pt103.identity());
    EXPECT_FALSE(pt103.identity()->manufacturer.empty());

    // Store: the project's range (0 to 10 bar) goes to the device after the review.
    EXPECT_EQ(control->ExecuteCommand("Download", Variant(std::string("PT-103\n")), 0, &ok), S_OK);
    // True here means that the reads before the write and the review went through and the write
    // was begun. Its end is awaited below.
    ASSERT_EQ(ok, VARIANT_TRUE) << status();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pt103.transferRunning(); }, 10000));
    // The reviewer was asked once. The same count after the Load shows that a Load without
    // differences asks nobody.
    EXPECT_EQ(host.reviewer.reviews.size(), 1U);
    EXPECT_EQ(status(), "PT-103: parameters stored in the device.");

    // Load finds what was stored, spelling and all ("1.0" stays "1.0").
    EXPECT_EQ(control->ExecuteCommand("Upload", Variant(std::string("PT-103\n")), 0, &ok), S_OK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pt103.transferRunning(); }, 10000));
    EXPECT_EQ(host.reviewer.reviews.size(), 1U) << status();
    EXPECT_EQ(status(),
              "PT-103: the device holds the project's parameters, so there is nothing to load.");

    // Measuring: the reading comes in the unit the device holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pt103.reading().has_value(); }, 10000));
    EXPECT_EQ(pt103.reading()->unit, "bar");
    // The lower bound lies a little under 4, the current at the lower end of the range, so a
    // reading at or just below that end passes.
    EXPECT_GE(pt103.reading()->outputCurrent, 3.8);
}

// What a device said about itself while it answered is no status once it stops answering.
TEST_F(ModbusProjectTest, ADeviceThatStopsAnsweringIsNotShownInOrder) {
    device = std::make_unique<modbus::LoopbackDevice>(shipped("pressure-transmitter.xml"));
    ASSERT_TRUE(open(project("X.pfr", "PressureTransmitter", "pressure-transmitter.xml")));
    connect();
    ASSERT_TRUE(call("X-1", std::string(PlugInFrameControl::kOnlineDialog)));
    auto* page = qobject_cast<OnlineValuesDialog*>(control->widget()->dialogs()->currentWidget());
    ASSERT_NE(page, nullptr);
    // Looks the label up by object name and reads it at the time of the call, so one lambda serves
    // before and after the fault.
    const auto shown = [&](const char* name) {
        return page->findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString();
    };
    // Two clocks are at work: the device is polled in real time while qWaitFor runs the event
    // loop, but the control's refresh hangs on the host's scheduler, which moves when told. Each
    // check therefore advances one refresh period before it looks. Without that the page would
    // keep its old texts however long the test waited.
    const auto refreshedUntil = [&](const std::function<bool()>& done) {
        return QTest::qWaitFor(
            [&] {
                host.scheduler.advance(PlugInFrameControl::kOnlineRefresh);
                return done();
            },
            10000);
    };
    ASSERT_TRUE(refreshedUntil([&] { return shown("diagnostics") == "Everything in order"; }))
        << shown("diagnostics");

    // The item is fetched once and read until the end of the test, so a state change has to update
    // this row in place and not replace it.
    const QTreeWidgetItem* row = control->widget()->projectWindow()->topLevelItem(0);
    // Joins the cell's text and its tooltip, so one comparison catches either of them lagging
    // behind.
    const auto rowSays = [&] {
        return row->text(PlugInFrameWidget::StateColumn).toStdString() + " / " +
               row->toolTip(PlugInFrameWidget::StateColumn).toStdString();
    };
    EXPECT_EQ(rowSays(), "Connected / Connected");

    // The device stops answering; the connection stays. The status bar, the page and the
    // project window say so, and the status bar says it once.
    device->server.setFault(devicesim::Fault::Drop);
    // Waits for the reading to be withdrawn, which is how the loss shows in the device object;
    // online() stays true, as checked below.
    ASSERT_TRUE(refreshedUntil([&] { return !dtm().reading(); }));
    // One more refresh with the reading surely gone, so that the texts compared next are drawn
    // from that state.
    host.scheduler.advance(PlugInFrameControl::kOnlineRefresh);
    EXPECT_TRUE(dtm().online());
    EXPECT_EQ(shown("diagnostics"), "Not answering");
    EXPECT_EQ(shown("connection"), "Not connected");
    EXPECT_EQ(rowSays(), "Not answering / Not answering");
    const std::string silence = "X-1: The device no longer answers. Its values are shown again as "
                                "soon as it answers.";
    EXPECT_EQ(status(), silence);
    // Overwrites the status bar to prove that the silence is told once: if the next refresh
    // repeated the message, this text would be replaced.
    control->widget()->showMessage(QStringLiteral("something else"));
    host.scheduler.advance(PlugInFrameControl::kOnlineRefresh);
    EXPECT_EQ(status(), "something else");

    // It answers again: online once more, told once.
    device->server.setFault(devicesim::Fault::None);
    ASSERT_TRUE(refreshedUntil([&] { return dtm().reading().has_value(); }));
    host.scheduler.advance(PlugInFrameControl::kOnlineRefresh);
    EXPECT_EQ(status(), "X-1: online.");
    EXPECT_EQ(rowSays(), "Connected / Connected");
    EXPECT_EQ(shown("diagnostics"), "Everything in order");
}

TEST_F(ModbusProjectTest, AGenericDeviceShowsTheDescriptionsOwnTextsInTheUsersLanguage) {
    device = std::make_unique<modbus::LoopbackDevice>(shipped("generic-device.xml"));
    // Named without a folder and not beside the project: the shipped description is taken.
    ASSERT_TRUE(open(project("Generic.pfr", "GenericModbusDevice", "generic-device.xml")));
    VARIANT_BOOL ok = VARIANT_FALSE;
    // 1031 is the Windows language identifier for German, matching the "de" texts compared below.
    // The language is set before the form is opened.
    ASSERT_EQ(control->ExecuteCommand("SetLanguage", Variant(std::uint32_t{1031}), 0, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    OfflineParameterDialog& form = offlineDialog();
    // A second load of the same file supplies the expected texts, so the test follows changes to
    // the shipped description.
    const modbus::DeviceDescription generic = shipped("generic-device.xml");
    for (const modbus::ParameterDescription& parameter : generic.parameters) {
        if (parameter.value.type == modbus::DataType::String)
            continue;
        // Names the parameter in a failure message, since the loop runs the same checks for many.
        SCOPED_TRACE(parameter.id);
        auto* caption = form.findChild<QLabel*>(QString::fromStdString(parameter.id + ".caption"));
        ASSERT_NE(caption, nullptr);
        // Compares the beginning only, so the caption may carry more after the description's text.
        // at() throws if a parameter has no German text, which fails the test as well.
        EXPECT_TRUE(caption->text().startsWith(QString::fromStdString(parameter.text.at("de"))))
            << caption->text().toStdString();
    }
}

TEST_F(ModbusProjectTest, ARefusedDescriptionIsToldWithFileAndLineAndTheDeviceCannotConnect) {
    device = std::make_unique<modbus::LoopbackDevice>(shipped("generic-device.xml"));
    std::string broken =
        calden::test::ReadFileContent(CALDEN_SOURCE_DIR "/demo/descriptions/generic-device.xml");
    // The first scale of the file becomes 0.
    const std::string scale = "scale=\"";
    // Points just behind the opening quote; the next quote found from there ends the value. So
    // scale="0.1" has 3 characters replaced and becomes scale="0", with the rest of the file and
    // its line numbers unchanged.
    const std::size_t value = broken.find(scale) + scale.size();
    broken.replace(value, broken.find('"', value) - value, "0");
    host.directory.write("broken.xml", broken);
    const std::string path = project("Broken.pfr", "GenericModbusDevice", "broken.xml");
    // A refused description does not fail the opening: the project opens and the user gets one
    // message.
    ASSERT_TRUE(open(path));
    ASSERT_EQ(host.user.messages.size(), 1U);
    const std::string told = host.user.messages.front().text;
    // rfind() with position 0 tests whether the text starts with the prefix. The prefix stops
    // before the line number, so edits to the shipped file that move the scale do not break this
    // check.
    EXPECT_EQ(told.rfind("X-1: The device description " + host.directory.file("broken.xml") +
                             " was refused (line ",
                         0),
              0U)
        << told;
    EXPECT_NE(told.find("The scale of"), std::string::npos) << told;

    // A copy, compared at the end to show that the failed connect left the project's parameters as
    // they were.
    const std::vector<DeviceParameter> before = dtm().device().parameters;
    // Connect itself is accepted; that the device cannot be used shows afterwards, as
    // notAnswering() and in the status bar.
    ASSERT_TRUE(call("", "Connect"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The wait moves the host's scheduler along by 10 ms at each check, besides running
            // the event loop.
            host.scheduler.advance(milliseconds(10));
            return dtm().notAnswering();
        },
        10000));
    EXPECT_NE(status().find("The device's description could not be used"), std::string::npos)
        << status();
    EXPECT_EQ(dtm().device().parameters, before);
}

// Download does not return until the reads before the write have ended, and runs the event loop
// meanwhile. The test puts its own steps into that loop through timers and checks afterwards what
// they saw.
TEST_F(ModbusProjectTest, AStoreAgainstASilentDeviceTakesTheUsersInputWhileTheFormWaits) {
    device = std::make_unique<modbus::LoopbackDevice>(shipped("generic-device.xml"));
    host.modbusTiming.responseTimeout = milliseconds(300);
    // Without retries the first unanswered request ends the Store after about 300 ms, which is
    // still long enough for the timers below to fire inside it.
    host.modbusTiming.retries = 0;
    // Creates the control anew with the changed timing. The assignment releases the constructor's
    // control once the new one exists.
    control = PlugInFrameControl::Create(host.services(), &parent);
    ASSERT_TRUE(open(project("Generic.pfr", "GenericModbusDevice", "generic-device.xml")));
    OfflineParameterDialog& form = offlineDialog();
    connect();
    auto* setpoint = form.findChild<QLineEdit*>(QStringLiteral("Setpoint"));
    ASSERT_NE(setpoint, nullptr);
    ASSERT_TRUE(setpoint->isEnabled());

    // While the device's set is read before the Store, the user types elsewhere; the form is
    // read-only and a Load is refused as busy.
    device->server.setFault(devicesim::Fault::Silent);
    QLineEdit elsewhere;
    // Each default is the opposite of what is expected, so the checks fail if the timers do not
    // fire during the Store.
    struct Seen {
        bool busy = false;
        bool formEditable = true;
        std::string typed;
        bool loadStarted = true;
    } seen;
    // Queued before the Store and run by the event loop inside it. The lambdas capture locals by
    // reference, which works because the Store is over before these go out of scope.
    QTimer::singleShot(0, &elsewhere, [&] {
        // The event queue takes ownership of a posted event, so it has to be created with new.
        QCoreApplication::postEvent(&elsewhere, new QKeyEvent(QEvent::KeyPress, Qt::Key_A,
                                                              Qt::NoModifier, QStringLiteral("a")));
        // A second timer, so that the key press posted above is delivered before the state is
        // sampled.
        QTimer::singleShot(0, &elsewhere, [&] {
            seen.busy = dtm().transferRunning();
            seen.formEditable = setpoint->isEnabled();
            seen.typed = elsewhere.text().toStdString();
            // Asks for a Load from inside the running Store; it has to be turned away and not
            // start a second transfer.
            seen.loadStarted = command("Upload");
        });
    });
    // False, because the read before the write failed and no write was begun. By the time this
    // returns, the timers have filled seen.
    EXPECT_FALSE(command("Download"));
    EXPECT_TRUE(seen.busy);
    EXPECT_FALSE(seen.formEditable);
    EXPECT_EQ(seen.typed, "a");
    EXPECT_FALSE(seen.loadStarted);
    // The first read before a write is the write protection's.
    EXPECT_EQ(status(), "X-1: The device's write protection could not be read. The device did "
                        "not answer in time.");
    // After the failure the device is free and the form can be edited again. The review list stays
    // empty because the Store ended before there was a set to review.
    EXPECT_FALSE(dtm().transferRunning());
    EXPECT_TRUE(setpoint->isEnabled());
    EXPECT_TRUE(host.reviewer.reviews.empty());
}

TEST_F(ModbusProjectTest, AStoreWhoseAnswerIsLostIsToldInTheUsersLanguage) {
    const modbus::DeviceDescription generic = shipped("generic-device.xml");
    device = std::make_unique<modbus::LoopbackDevice>(generic);
    host.modbusTiming.responseTimeout = milliseconds(200);
    // One retry makes two attempts for a request, which is why the fault below has to swallow two
    // answers before the write is given up.
    host.modbusTiming.retries = 1;
    host.modbusTiming.pollInterval = milliseconds(60000); // no poll mixes into the fault's count
    control = PlugInFrameControl::Create(host.services(), &parent);
    ASSERT_TRUE(open(project("Generic.pfr", "GenericModbusDevice", "generic-device.xml")));
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(control->ExecuteCommand("SetLanguage", Variant(std::uint32_t{1031}), 0, &ok), S_OK);
    connect();
    dtm().setParameter("Mode", "Manual"); // a block of its own at 0
    dtm().setParameter("Setpoint", "60"); // the next one, from 2
    // The write protection is read with the measured values, the set for the review and again
    // before the write; then the device takes the first block's write and its second attempt
    // without an answer.
    std::vector<modbus::RegisterSpan> spans;
    // Works out how many requests precede the write instead of fixing a number: PlanReads groups
    // the registers into blocks, and each block is one request. The count then follows changes to
    // the shipped description.
    for (const modbus::ParameterDescription& parameter : generic.parameters)
        spans.push_back(
            {parameter.value.table, parameter.value.address, parameter.value.registerCount()});
    std::vector<modbus::RegisterSpan> measured;
    for (const modbus::MeasuredValueDescription& value : generic.measuredValues)
        measured.push_back({value.value.table, value.value.address, value.value.registerCount()});
    // Diagnostic bits are read along with the measured values; each adds a span of one register in
    // the input table, and PlanReads may join it with its neighbours.
    for (const modbus::DiagnosticBit& bit : generic.diagnostics)
        measured.push_back({modbus::RegisterTable::Input, bit.address, 1});
    const auto reads = static_cast<int>(modbus::PlanReads(spans).size());
    const auto measuredReads = static_cast<int>(modbus::PlanReads(measured).size());
    // The fault is set after connecting, so requests made until then do not count. With 2 measured
    // reads and 3 reads for the set, 2 + 2 * 3 = 8 requests would be answered, and the 9th and
    // 10th, the first write and its retry, would lose their answers. A further read or poll before
    // the write would shift the fault onto the wrong request.
    device->server.setFault(devicesim::Fault::Lost, measuredReads + 2 * reads, 2);
    // Accepted, since the reads and the review succeed; the lost answer shows when the transfer
    // has ended.
    ASSERT_TRUE(command("Download")) << status();
    ASSERT_TRUE(transferEnded());
    // The first block, Mode, is listed as written although its answer was lost, and Setpoint as
    // not written, because the Store stops at the first block without an answer.
    EXPECT_EQ(status(),
              "X-1: Es ist nicht sicher, ob das Gerät die Parameter übernommen hat. Das Gerät hat "
              "nicht rechtzeitig geantwortet. Geschriebene Parameter: Betriebsart. Nicht "
              "geschriebene Parameter: Sollwert.");
}

// A level gauge of another maker: its range ends have ids of their own, its units declare their
// factors.
constexpr const char* kLevelGauge = R"(<?xml version="1.0" encoding="UTF-8"?>
<DeviceDescription xmlns="urn:calden:device-description:1" formatVersion="1" type="LevelGauge"
                   measuredVariable="Level" rangeLower="EmptyLevel" rangeUpper="FullLevel">
  <Text lang="en">Level gauge</Text>
  <Identity><Fixed id="Manufacturer" value="Acme"/></Identity>
  <Parameters>
    <Parameter id="LevelUnit" address="0" type="uint16" default="m" group="Range">
      <Text lang="en">Level unit</Text>
      <Choice raw="0" id="m" factor="1"><Text lang="en">m</Text></Choice>
      <Choice raw="1" id="cm" factor="0.01"><Text lang="en">cm</Text></Choice>
    </Parameter>
    <Parameter id="EmptyLevel" address="1" type="float32" unitParameter="LevelUnit" minimum="0"
               maximum="60" default="0" group="Range"><Text lang="en">Empty level</Text></Parameter>
    <Parameter id="FullLevel" address="3" type="float32" unitParameter="LevelUnit" minimum="0"
               maximum="60" default="10" group="Range"><Text lang="en">Full level</Text></Parameter>
  </Parameters>
  <MeasuredValues>
    <MeasuredValue id="Level" address="0" type="float32" unitParameter="LevelUnit">
      <Text lang="en">Level</Text>
    </MeasuredValue>
    <MeasuredValue id="Current" address="2" type="float32" unit="mA">
      <Text lang="en">Loop current</Text>
    </MeasuredValue>
  </MeasuredValues>
</DeviceDescription>
)";

// Uses ids and units that differ from the shipped descriptions, so the conversion has to come from
// the file's factors and its rangeLower and rangeUpper. The simulator and the project take the
// same description.
TEST_F(ModbusProjectTest, ADescriptionsOwnUnitsConvertTheRangeItNames) {
    const std::string file = host.directory.write("level.xml", kLevelGauge);
    modbus::DeviceDescription level;
    modbus::DescriptionError error;
    ASSERT_TRUE(modbus::LoadDeviceDescription(file, &level, &error)) << error.reasonId;
    device = std::make_unique<modbus::LoopbackDevice>(level);
    ASSERT_TRUE(open(project("Level.pfr", "LevelGauge", "level.xml")));
    OfflineParameterDialog& form = offlineDialog();
    auto* unit = form.findChild<QComboBox*>(QStringLiteral("LevelUnit"));
    auto* full = form.findChild<QLineEdit*>(QStringLiteral("FullLevel"));
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(full, nullptr);

    // Centimetres chosen with the keyboard: the range's ends and their limits convert.
    unit->setFocus();
    // One step down from the default m, the first choice, to cm, the second.
    QTest::keyClick(unit, Qt::Key_Down);
    ASSERT_EQ(unit->currentData().toString(), QStringLiteral("cm"));
    // The default of 10 m converts by the factors: 10 * 1 / 0.01 = 1000.
    EXPECT_EQ(full->text(), QStringLiteral("1000"));
    full->setFocus();
    full->selectAll();
    // Shows that the limit was converted too: the maximum of 60 m is 6000 cm, so 5000 is allowed,
    // while an unconverted limit of 60 would refuse it.
    QTest::keyClicks(full, QStringLiteral("5000"));
    QTest::keyClick(full, Qt::Key_Return);
    EXPECT_EQ(FindParameter(dtm().device().parameters, "FullLevel")->value, "5000");
    EXPECT_EQ(FindParameter(dtm().device().parameters, "LevelUnit")->value, "cm");

    // Online, the primary value and the range the description names give the loop current.
    connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dtm().reading().has_value(); }, 10000));
    // Copied, so that the value and the current compared below belong to the same reading.
    const DeviceDtm::Reading reading = *dtm().reading();
    // Metres and 10, not the cm and 5000 of the project: nothing was stored, so the device still
    // holds the description's defaults, and the reading goes by the device.
    EXPECT_EQ(reading.unit, "m");
    EXPECT_EQ(reading.rangeUpper, 10);
    // The range runs from 0 to 10 m over 4 to 20 mA, so a level of 5 m gives 4 + 16 * 5 / 10 = 12
    // mA.
    EXPECT_NEAR(reading.outputCurrent, 4 + 16 * reading.value / 10, 0.01);
}

} // namespace
} // namespace calden::pluginframe
