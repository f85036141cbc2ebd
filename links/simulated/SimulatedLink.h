#pragma once

#include <memory>

#include "dtm/CallbackGuard.h"
#include "dtm/DeviceLink.h"
#include "dtm/Scheduler.h"
#include "links/simulated/SimulatedPlant.h"

namespace calden::pluginframe {

// A device of the simulated plant, reached as a real one would be: a connection answers after
// the device's connection time (or not at all when it is unreachable), a transfer takes
// kTransferSteps steps of kTransferStep, and whatever changes the device is saved to the
// plant's store.
class SimulatedLink final : public DeviceLink {
public:
    static constexpr std::chrono::milliseconds kTransferStep{100};
    static constexpr int kTransferSteps = 5;

    SimulatedLink(const ProjectDevice& device, SimulatedPlant& plant, Scheduler& scheduler);
    ~SimulatedLink() override;
    SimulatedLink(const SimulatedLink&) = delete;
    SimulatedLink& operator=(const SimulatedLink&) = delete;

    void connect(std::function<void(Outcome)> done) override;
    void disconnect() override;
    std::string address() const override;

    void readParameters(Progress progress, std::function<void(ReadOutcome)> done) override;
    void writeParameters(std::vector<DeviceParameter> set, Progress progress,
                         std::function<void(Outcome)> done) override;
    void finishNow() override;
    std::optional<std::vector<DeviceParameter>> readParametersNow(DtmMessage* reason) override;

    std::optional<DeviceIdentity> identity() const override;
    bool writeProtected() const override;
    std::optional<bool> readWriteProtectionNow(DtmMessage* reason) override;
    DeviceDiagnostics diagnostics() const override;
    std::optional<Reading> reading() const override;
    bool answering() const override { return online_; }

    Outcome startLoopTest(double milliamps) override;
    void endLoopTest() override;
    bool loopTestActive() const override;
    Outcome zeroTrim(std::string_view today) override;
    Outcome resetToFactorySettings(std::string_view today) override;

private:
    // Runs `task` after `delay` unless this link is gone or a connection or transfer began
    // meanwhile.
    void later(std::chrono::milliseconds delay, std::function<void()> task);
    void transferStep();
    void finishTransfer();
    // The outcome of a change to the device: done, with a note when the store was not saved.
    Outcome saved();

    SimulatedDevice& device_;
    SimulatedPlant& plant_;
    Scheduler& scheduler_;
    bool online_ = false;
    std::chrono::milliseconds onlineSince_{0};
    // The running transfer: its steps done, and what finishes it.
    int steps_ = 0;
    Progress progress_;
    std::function<void()> finish_;
    // Renewed with every connection and transfer: older pending steps are dropped.
    CallbackGuard generation_;
};

} // namespace calden::pluginframe
