// The DTM of a real device over Modbus TCP, against the device simulator served on a free
// loopback port: the same states and notices as a simulated device's, exact round trips, and
// every fault told without touching the project's set.
#include <QTest>

#include <gtest/gtest.h>

#include "dtm/DeviceDtm.h"
#include "links/described/DescribedDeviceType.h"
#include "links/modbus/ModbusTcpLink.h"
#include "support/FakeModbusServer.h"
#include "support/LoopbackDevice.h"
#include "support/ManualScheduler.h"

namespace calden::pluginframe {
namespace {

using std::chrono::milliseconds;

class Observer : public DeviceDtm::Observer {
public:
    void dtmStateChanged(DeviceDtm& dtm) override { states.emplace_back(dtm.state()); }
    void dtmNotice(DeviceDtm&, const std::string& text) override { notices.push_back(text); }
    void dtmProgress(DeviceDtm&, int percent) override { progress.push_back(percent); }
    void dtmParametersChanged(DeviceDtm&) override {}
    bool dtmReviewLoad(DeviceDtm&, const std::vector<DeviceParameter>&) override {
        ++reviews;
        return true;
    }
    std::string lastNotice() const { return notices.empty() ? std::string() : notices.back(); }

    std::vector<std::string> states;
    std::vector<std::string> notices;
    std::vector<int> progress;
    int reviews = 0;
};

// Waits (on sockets, through the event loop) until `done` holds, at most ten seconds.
template <typename Condition>
bool eventually(Condition done) {
    return QTest::qWaitFor(done, 10000);
}

class ModbusDtmTest : public testing::Test {
protected:
    explicit ModbusDtmTest(ModbusTcpLink::Timing timing = quick()) : timing_(timing) {}

    static ModbusTcpLink::Timing quick() {
        ModbusTcpLink::Timing timing;
        timing.responseTimeout = milliseconds(5000); // answers come at once unless a fault says
        timing.pollInterval = milliseconds(20);
        return timing;
    }

    DeviceDtm& open(std::vector<DeviceParameter> set = {}, int port = 0) {
        ProjectDevice device{"GD-1", description->type, 0, std::move(set)};
        const ModbusTcpConnection connection{
            "127.0.0.1", static_cast<std::uint16_t>(port ? port : loopback.server.port()), 1,
            "generic.xml"};
        device.connection = connection;
        dtm = std::make_unique<DeviceDtm>(
            device, DescribedDeviceType(*description),
            std::make_unique<ModbusTcpLink>(connection, description, timing_), scheduler, texts,
            observer);
        dtm->configure();
        return *dtm;
    }
    DeviceDtm& openOnline(std::vector<DeviceParameter> set = {}) {
        DeviceDtm& opened = open(std::move(set));
        opened.connect();
        EXPECT_TRUE(eventually([&] { return opened.online(); })) << observer.lastNotice();
        return opened;
    }
    bool transferEnded() {
        return eventually([&] { return !dtm->transferRunning(); });
    }
    // The device's holding registers of parameter `id`.
    std::vector<std::uint16_t> held(const std::string& id) {
        const modbus::RegisterValue& value = description->findParameter(id)->value;
        return loopback.simulator.holding(value.address, value.registerCount());
    }

    std::shared_ptr<const modbus::DeviceDescription> description =
        std::make_shared<modbus::DeviceDescription>(devicesim::GenericDevice());
    modbus::LoopbackDevice loopback{*description};
    ModbusTcpLink::Timing timing_;
    test::ManualScheduler scheduler;
    DtmTexts texts;
    Observer observer;
    std::unique_ptr<DeviceDtm> dtm;
};

TEST_F(ModbusDtmTest, ConnectsLoadsEditsStoresAndMeasuresLikeASimulatedDevice) {
    DeviceDtm& device = openOnline();
    EXPECT_EQ(observer.states, (std::vector<std::string>{"configured", "goingonline", "online"}));
    ASSERT_TRUE(device.identity());
    EXPECT_EQ(device.identity()->manufacturer, "Calden");

    ASSERT_TRUE(device.upload());
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(observer.reviews, 1);
    const std::vector<DeviceParameter> defaults = device.device().parameters;
    EXPECT_EQ(observer.lastNotice(), "GD-1: parameters loaded from the device.");

    // Every data type and word order, written and read back exactly as typed.
    const std::vector<DeviceParameter> edits = {
        {"Mode", "Off"}, {"Offset", "-12.3"},  {"Counter", "3999999999"}, {"Limit", "-9876.54"},
        {"Gain", "0.1"}, {"Damping", "12.75"}, {"RangeUpper", "250"},     {"Unit", "mbar"},
    };
    for (const DeviceParameter& edit : edits)
        device.setParameter(edit.name, edit.value);
    const std::vector<DeviceParameter> stored = device.device().parameters;
    ASSERT_TRUE(device.download());
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(observer.lastNotice(), "GD-1: parameters stored in the device.");
    EXPECT_EQ(device.asLeft(), stored);

    ASSERT_TRUE(device.upload());
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(observer.reviews, 1) << "the device holds exactly what was stored";
    EXPECT_EQ(device.device().parameters, stored);

    // Measured values arrive while online, in the unit the device holds.
    ASSERT_TRUE(eventually([&] { return device.reading().has_value(); }));
    EXPECT_EQ(device.reading()->unit, "mbar");

    device.disconnect();
    scheduler.advance(DeviceDtm::kDisconnectTime);
    EXPECT_EQ(device.state(), "configured");
    EXPECT_FALSE(device.reading());
}

TEST_F(ModbusDtmTest, ANumberTypedWithAnExponentIsStoredAsItsValue) {
    DeviceDtm& device = openOnline();
    device.setParameter("Damping", "1.275e1"); // as the form takes "1,275e1"
    device.setParameter("Gain", "5E-1");
    ASSERT_TRUE(device.download());
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(observer.lastNotice(), "GD-1: parameters stored in the device.");
    ASSERT_TRUE(device.asLeft());
    const auto held = [&](const std::string& name) {
        for (const DeviceParameter& parameter : *device.asLeft())
            if (parameter.name == name)
                return parameter.value;
        return std::string();
    };
    EXPECT_EQ(held("Damping"), "12.75");
    EXPECT_EQ(held("Gain"), "0.5");
}

TEST_F(ModbusDtmTest, ARefusedBlockNamesTheParameterRefusedAndWhatTheDeviceHolds) {
    DeviceDtm& device = openOnline();
    const std::vector<std::uint16_t> damping = held("Damping");
    // Gain and Damping lie in one block; only Damping is beyond what the device takes.
    device.setParameter("Gain", "3");
    device.setParameter("Damping", "61");
    ASSERT_TRUE(device.download());
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(observer.lastNotice(),
              "GD-1: The device refused the parameters. The device refused the value of Damping "
              "(Modbus exception 3). Parameters written: Gain. Parameters not written: Damping.");
    EXPECT_EQ(held("Damping"), damping);
}

TEST_F(ModbusDtmTest, AValueTheDeviceRefusesIsToldAndNothingOfItsBlockIsWritten) {
    DeviceDtm& device = openOnline();
    const std::vector<std::uint16_t> before = held("Gain");
    // The device checks its own range (the form would have refused this too).
    device.setParameter("Gain", "5000");
    const std::vector<DeviceParameter> project = device.device().parameters;
    ASSERT_TRUE(device.download());
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(observer.lastNotice(), "GD-1: The device refused the parameters. The device "
                                     "refused the value of Gain (Modbus exception 3).");
    EXPECT_EQ(held("Gain"), before);
    EXPECT_EQ(device.device().parameters, project);
}

TEST_F(ModbusDtmTest, APortNobodyListensOnIsRefusedAndTheDeviceStaysConfigured) {
    int freePort = 0;
    {
        modbus::LoopbackDevice gone;
        freePort = gone.server.port();
    }
    DeviceDtm& device = open({}, freePort);
    device.connect();
    ASSERT_TRUE(eventually([&] { return device.notAnswering(); }));
    EXPECT_EQ(device.state(), "configured");
    EXPECT_EQ(observer.lastNotice(),
              "GD-1: No connection to 127.0.0.1:" + std::to_string(freePort) +
                  ". No Modbus TCP server accepts connections at the "
                  "device's address.");
}

class ModbusDtmFaultTest : public ModbusDtmTest {
protected:
    static ModbusTcpLink::Timing impatient() {
        ModbusTcpLink::Timing timing = quick();
        timing.responseTimeout = milliseconds(200);
        timing.retries = 1;
        timing.pollInterval = milliseconds(60000); // no poll mixes into the fault's count
        return timing;
    }
    ModbusDtmFaultTest() : ModbusDtmTest(impatient()) {}
};

// Before a write the switch is read from the device, not taken from the last poll (none runs
// here); the set read as the device came online is the one found.
TEST_F(ModbusDtmFaultTest, WriteProtectionIsReadAgainAndTheSetAsFoundAtConnection) {
    DeviceDtm& device = openOnline({{"Gain", "7"}});
    ASSERT_TRUE(device.asFound());
    EXPECT_NE(device.asFound(), device.device().parameters) << "the device holds its defaults";
    EXPECT_EQ(observer.reviews, 0);
    EXPECT_FALSE(device.writeProtected());

    ASSERT_TRUE(loopback.simulator.setCondition("WriteProtected", true));
    EXPECT_FALSE(device.writeProtected()) << "as last read";
    EXPECT_EQ(device.readWriteProtection(), std::optional<bool>(true));
    EXPECT_TRUE(device.writeProtected());
    ASSERT_TRUE(loopback.simulator.setCondition("WriteProtected", false));
    EXPECT_EQ(device.readWriteProtection(), std::optional<bool>(false));

    loopback.server.setFault(devicesim::Fault::Silent);
    EXPECT_EQ(device.readWriteProtection(), std::nullopt);
    EXPECT_EQ(observer.lastNotice(), "GD-1: The device's write protection could not be read. The "
                                     "device did not answer in time.");
}

TEST_F(ModbusDtmFaultTest, ASilentDeviceTimesOutAndTheProjectKeepsItsSet) {
    DeviceDtm& device = openOnline({{"Gain", "7"}});
    const std::vector<DeviceParameter> project = device.device().parameters;
    loopback.server.setFault(devicesim::Fault::Silent);
    ASSERT_TRUE(device.upload());
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(observer.lastNotice(), "GD-1: Nothing was loaded. The device did not answer in "
                                     "time. The project keeps its parameters.");
    EXPECT_EQ(device.device().parameters, project);
    EXPECT_EQ(observer.reviews, 0);
}

TEST_F(ModbusDtmFaultTest, AConnectionDroppedDuringAStoreNamesWhatTheDeviceAlreadyHolds) {
    DeviceDtm& device = openOnline();
    device.setParameter("Mode", "On");       // block at 0..9
    device.setParameter("RangeUpper", "80"); // block at 20..25
    // The device's set is read (two blocks), the first block written and read back, then the
    // connection drops for good.
    loopback.server.setFault(devicesim::Fault::Drop, 4);
    ASSERT_TRUE(device.download());
    ASSERT_TRUE(transferEnded());
    const std::string notice = observer.lastNotice();
    EXPECT_EQ(notice, "GD-1: It is not certain that the device took the parameters. The "
                      "connection to the device was lost. Parameters written: Mode. What the "
                      "device holds of Upper range value is not known, as it does not answer. "
                      "Store again once it answers.");
}

TEST_F(ModbusDtmFaultTest, AStoreWhoseAnswerIsLostTellsWhatTheDeviceHoldsNow) {
    DeviceDtm& device = openOnline();
    device.setParameter("Mode", "On");       // block at 0..9
    device.setParameter("RangeUpper", "80"); // block at 20..25
    // After the device's set is read (two blocks), it takes the first block's write and its
    // second attempt without an answer; then it answers again.
    loopback.server.setFault(devicesim::Fault::Lost, 2, 2);
    ASSERT_TRUE(device.download());
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(observer.lastNotice(),
              "GD-1: It is not certain that the device took the parameters. The device did not "
              "answer in time. Parameters written: Mode. Parameters not written: Upper range "
              "value.");
    EXPECT_EQ(held("Mode"), (std::vector<std::uint16_t>{1}));
}

TEST_F(ModbusDtmFaultTest, AnswersOfAGatewayAndLateAnswersAreNamed) {
    using modbus::test::Answer;
    using modbus::test::Bytes;
    const struct {
        const char* name;
        std::function<Bytes(const Bytes&, std::optional<Bytes>&)> reply;
        std::string reason;
    } cases[] = {
        {"exception 11",
         [](const Bytes& request, std::optional<Bytes>&) {
             return Answer(request, 3, {static_cast<std::uint8_t>(request[7] | 0x80), 11});
         },
         "No device answered behind the gateway at this unit id (Modbus exception 11)."},
        {"exception 5",
         [](const Bytes& request, std::optional<Bytes>&) {
             return Answer(request, 3, {static_cast<std::uint8_t>(request[7] | 0x80), 5});
         },
         "The device took the request but has not finished it yet (Modbus exception 5)."},
        {"an answer to the request before",
         [](const Bytes& request, std::optional<Bytes>& previous) {
             Bytes answer;
             if (previous)
                 answer = Answer(*previous, 5, {3, 2, 0, 1});
             previous = request;
             return answer;
         },
         "The device's answer came too late."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Bytes> previous;
        modbus::test::FakeServer server(
            [&](const Bytes& request) { return c.reply(request, previous); });
        DeviceDtm& device = open({}, server.port());
        device.connect();
        ASSERT_TRUE(eventually([&] { return device.notAnswering(); }));
        EXPECT_EQ(observer.lastNotice(), "GD-1: No connection to 127.0.0.1:" +
                                             std::to_string(server.port()) + ". " + c.reason);
        dtm.reset();
    }
}

} // namespace
} // namespace calden::pluginframe
