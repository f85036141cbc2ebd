/*
 * Drives device DTMs over simulated links on a clock that moves only when a test advances it. The
 * fixture gives each DTM a link to one shared plant, so what one DTM downloads another can upload.
 * What a DTM reports lands in the observer, and the tests compare that log with the sequence they
 * expect. A usual test opens a DTM, connects it, starts a transfer and then advances the clock far
 * enough for the answers to arrive.
 */
#include "dtm/DeviceDtm.h"

#include <gtest/gtest.h>

#include "links/simulated/SimulatedLink.h"
#include "support/ManualScheduler.h"
#include "support/ShippedDeviceTypes.h"

namespace calden::pluginframe {
namespace {

using std::chrono::milliseconds;

// Records what a DTM reports, as "state:online", "notice:...", "progress:40".
class RecordingObserver : public DeviceDtm::Observer {
public:
    void dtmStateChanged(DeviceDtm& dtm) override {
        log.push_back("state:" + std::string(dtm.state()));
    }
    // Notices stay out of the log, so a test can compare the whole sequence of states and progress
    // without knowing the wording of the texts.
    void dtmNotice(DeviceDtm&, const std::string& text) override { notices.push_back(text); }
    void dtmProgress(DeviceDtm&, int percent) override {
        log.push_back("progress:" + std::to_string(percent));
    }
    void dtmParametersChanged(DeviceDtm&) override { log.push_back("parameters"); }
    bool dtmReviewLoad(DeviceDtm&, const std::vector<DeviceParameter>&) override {
        log.push_back("review");
        return takeLoad;
    }
    bool takeLoad = true;

    std::vector<std::string> log;
    std::vector<std::string> notices;
};

class DeviceDtmTest : public testing::Test {
protected:
    // The type and the link are made from the device before it is moved into the DTM. The vector
    // holds pointers, so the returned reference stays valid when a further DTM is opened.
    // configure() already logs "state:configured".
    DeviceDtm& open(ProjectDevice device) {
        DeviceType type = calden::test::ShippedDeviceType(device.type);
        auto link = std::make_unique<SimulatedLink>(device, plant, scheduler);
        dtms.push_back(std::make_unique<DeviceDtm>(std::move(device), std::move(type),
                                                   std::move(link), scheduler, texts, observer));
        dtms.back()->configure();
        return *dtms.back();
    }
    // Advances by exactly the connect time the plant holds for this device, then clears the log,
    // so a test sees only what follows the connection.
    DeviceDtm& openOnline(ProjectDevice device) {
        DeviceDtm& dtm = open(std::move(device));
        dtm.connect();
        scheduler.advance(plant.find(dtm.tag())->connectTime);
        EXPECT_TRUE(dtm.online());
        observer.log.clear();
        return dtm;
    }
    // Covers the time of all steps at once; a test that needs to look at a half-done transfer must
    // advance the scheduler itself.
    void finishTransfer() {
        scheduler.advance(SimulatedLink::kTransferStep * SimulatedLink::kTransferSteps);
    }

    test::ManualScheduler scheduler;
    SimulatedPlant plant{calden::test::ShippedDeviceTypes()};
    DtmTexts texts;
    RecordingObserver observer;
    // Declared after the scheduler, plant, texts and observer, so the DTMs are destroyed before
    // what they were given to work with.
    std::vector<std::unique_ptr<DeviceDtm>> dtms;
    const ProjectDevice pump{"PT-101", "PressureTransmitter", 5, {{"RangeUpper", "40"}}};
};

TEST_F(DeviceDtmTest, ConnectionGoesOnlineAfterTheDeviceAnswersAndBackOnDisconnect) {
    DeviceDtm& dtm = open(pump);
    plant.find("PT-101")->connectTime = milliseconds{800};
    dtm.connect();
    dtm.connect(); // already under way: nothing more
    EXPECT_EQ(observer.log, (std::vector<std::string>{"state:configured", "state:goingonline"}));
    // 799 ms is one short of the 800 set above, so the DTM must still wait; the next millisecond
    // completes the connection.
    scheduler.advance(milliseconds{799});
    EXPECT_FALSE(dtm.online());
    scheduler.advance(milliseconds{1});
    EXPECT_TRUE(dtm.online());
    EXPECT_FALSE(dtm.reading() == std::nullopt);

    dtm.disconnect();
    scheduler.advance(DeviceDtm::kDisconnectTime);
    EXPECT_EQ(observer.log,
              (std::vector<std::string>{"state:configured", "state:goingonline", "state:online",
                                        "state:goingoffline", "state:configured"}));
    // A reading exists only while online: the one seen before the disconnect is gone, not kept as
    // a last value.
    EXPECT_EQ(dtm.reading(), std::nullopt);
}

TEST_F(DeviceDtmTest, UnreachableDeviceFallsBackToConfiguredWithANotice) {
    DeviceDtm& dtm = open(pump);
    plant.find("PT-101")->reachable = false;
    dtm.connect();
    // A minute is longer than the DTM waits for an answer. It then returns to configured and stays
    // marked as not answering until the next connect or disconnect, each of which clears the mark
    // at once, before any time passes.
    scheduler.advance(milliseconds{60000});
    EXPECT_EQ(observer.log.back(), "state:configured");
    ASSERT_FALSE(observer.notices.empty());
    EXPECT_NE(observer.notices.back().find("PT-101"), std::string::npos);
    EXPECT_FALSE(dtm.upload());
    EXPECT_TRUE(dtm.notAnswering());

    // The next attempt starts afresh; a disconnect gives up waiting for the device.
    dtm.connect();
    EXPECT_FALSE(dtm.notAnswering());
    scheduler.advance(milliseconds{60000});
    EXPECT_TRUE(dtm.notAnswering());
    dtm.disconnect();
    EXPECT_FALSE(dtm.notAnswering());
    plant.find("PT-101")->reachable = true;
    dtm.connect();
    scheduler.advance(milliseconds{60000});
    EXPECT_TRUE(dtm.online());
    EXPECT_FALSE(dtm.notAnswering());
}

TEST_F(DeviceDtmTest, DisconnectWhileGoingOnlineDropsTheLateAnswer) {
    DeviceDtm& dtm = open(pump);
    dtm.connect();
    dtm.disconnect();
    // The answer to the first connect would fall into this minute; it must not put the DTM online
    // after the user has given up.
    scheduler.advance(milliseconds{60000});
    EXPECT_EQ(observer.log.back(), "state:configured");
    EXPECT_EQ(std::count(observer.log.begin(), observer.log.end(), "state:online"), 0);
}

TEST_F(DeviceDtmTest, ParameterSetsSurviveARoundTripExactly) {
    DeviceDtm& writer = openOnline(pump);
    // Values such as "-0.250" and "1.5e1" are compared as text, and the list in its order, so a
    // rewritten number or another sequence of parameters fails the test.
    const std::vector<DeviceParameter> edited = {
        {"RangeLower", "-0.250"}, {"RangeUpper", "1.5e1"}, {"PressureUnit", "kPa"},
        {"Damping", "Off"},       {"DampingTime", "0.75"}, {"TransferFunction", "SquareRoot"},
        {"FailSafe", "Low"}};
    for (const DeviceParameter& parameter : edited)
        writer.setParameter(parameter.name, parameter.value);
    ASSERT_TRUE(writer.download());
    EXPECT_FALSE(writer.download()); // one transfer at a time
    finishTransfer();
    // The whole log is compared, so it also shows that setParameter reports no "parameters" to the
    // observer. The final -1 follows 100 when the transfer is over.
    EXPECT_EQ(observer.log,
              (std::vector<std::string>{"progress:0", "progress:20", "progress:40", "progress:60",
                                        "progress:80", "progress:100", "progress:-1"}));

    // Another project's DTM of the same device loads exactly what was stored.
    ProjectDevice stale = pump;
    // Differs from what the device holds, so the equality below can only come from the upload.
    stale.parameters = {{"RangeUpper", "99"}};
    DeviceDtm& reader = openOnline(stale);
    ASSERT_TRUE(reader.upload());
    finishTransfer();
    EXPECT_EQ(reader.device().parameters, edited);
    EXPECT_TRUE(reader.modified());
    EXPECT_NE(std::find(observer.log.begin(), observer.log.end(), "parameters"),
              observer.log.end());
}

TEST_F(DeviceDtmTest, RefusedDownloadLeavesTheDeviceAsItWas) {
    DeviceDtm& dtm = openOnline(pump);
    const auto held = plant.find("PT-101")->parameters();
    // 50 lies above the pump's 40. download() still returns true because the transfer starts; the
    // refusal arrives later, as a notice, and nothing is written.
    dtm.setParameter("RangeLower", "50"); // above the upper end
    ASSERT_TRUE(dtm.download());
    finishTransfer();
    EXPECT_EQ(plant.find("PT-101")->parameters(), held);
    EXPECT_NE(observer.notices.back().find("PT-101"), std::string::npos);
}

TEST_F(DeviceDtmTest, TransfersNeedAConnectionAndEndWithIt) {
    DeviceDtm& offline = open(pump);
    EXPECT_FALSE(offline.upload());
    EXPECT_FALSE(offline.download());

    DeviceDtm& dtm = openOnline({"TT-201", "TemperatureTransmitter", 7, {}});
    ASSERT_TRUE(dtm.upload());
    dtm.disconnect();
    // Lets the time of the dropped upload pass, so a late result would have its chance to report
    // "parameters".
    finishTransfer();
    EXPECT_FALSE(dtm.transferRunning());
    EXPECT_EQ(std::count(observer.log.begin(), observer.log.end(), "parameters"), 0);
}

TEST_F(DeviceDtmTest, PendingStepsOfAGoneDtmDoNothing) {
    DeviceDtm& dtm = openOnline(pump);
    dtm.upload();
    dtm.disconnect();
    // Destroys the DTM while its steps still wait in the scheduler. The log is cleared afterwards
    // because disconnect() itself writes to it; from then on any entry would come from a step that
    // outlived its owner.
    dtms.clear();
    observer.log.clear();
    scheduler.advance(milliseconds{60000});
    EXPECT_TRUE(observer.log.empty());
}

TEST_F(DeviceDtmTest, ReadingStaysInTheDeviceRangeWithItsUnit) {
    DeviceDtm& dtm =
        openOnline({"TT-201",
                    "TemperatureTransmitter",
                    7,
                    {{"RangeLower", "20"}, {"RangeUpper", "80"}, {"TemperatureUnit", "K"}}});
    // Two minutes of readings, one a second, since a single value could lie within 20 to 80 by
    // chance. The ends of the range are allowed.
    for (int second = 0; second < 120; ++second) {
        scheduler.advance(milliseconds{1000});
        const auto reading = dtm.reading();
        ASSERT_TRUE(reading.has_value());
        EXPECT_GE(reading->value, 20.0);
        EXPECT_LE(reading->value, 80.0);
        EXPECT_EQ(reading->unitParameter, "TemperatureUnit");
        EXPECT_EQ(reading->unit, "K");
    }
}

} // namespace
} // namespace calden::pluginframe
