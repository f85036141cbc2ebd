#pragma once

#include "dtm/CallbackGuard.h"
#include "dtm/DeviceLink.h"
#include "dtm/Scheduler.h"

namespace calden::pluginframe {

// A device that cannot be reached at all (its device description was refused): every
// connection fails with the reason, later, as a connection that got no answer does.
class UnavailableLink final : public DeviceLink {
public:
    // `connectingId` names the notice of a connection that starts, as the link that cannot be
    // made would have told it.
    UnavailableLink(std::string address, DtmMessage reason, Scheduler& scheduler,
                    std::string connectingId = "Connecting")
        : address_(std::move(address)), reason_(std::move(reason)), scheduler_(scheduler),
          connectingId_(std::move(connectingId)) {}

    void connect(std::function<void(Outcome)> done) override {
        scheduler_.runAfter(std::chrono::milliseconds(0),
                            alive_.guard([done = std::move(done), reason = reason_] {
                                Outcome outcome;
                                outcome.reason = reason;
                                done(std::move(outcome));
                            }));
    }
    void disconnect() override {}
    std::string address() const override { return address_; }
    DtmMessage connectingNotice(const std::string& tag) const override {
        return DtmMessage(connectingId_, {tag, address_});
    }
    void readParameters(Progress, std::function<void(ReadOutcome)>) override {}
    void writeParameters(std::vector<DeviceParameter>, Progress,
                         std::function<void(Outcome)>) override {}
    void finishNow() override {}
    std::optional<std::vector<DeviceParameter>> readParametersNow(DtmMessage* reason) override {
        *reason = reason_;
        return std::nullopt;
    }
    std::optional<DeviceIdentity> identity() const override { return std::nullopt; }
    bool writeProtected() const override { return false; }
    std::optional<bool> readWriteProtectionNow(DtmMessage* reason) override {
        *reason = reason_;
        return std::nullopt;
    }
    DeviceDiagnostics diagnostics() const override { return {}; }
    std::optional<Reading> reading() const override { return std::nullopt; }
    bool answering() const override { return false; }
    Outcome startLoopTest(double) override { return refused(); }
    void endLoopTest() override {}
    bool loopTestActive() const override { return false; }
    Outcome zeroTrim(std::string_view) override { return refused(); }
    Outcome resetToFactorySettings(std::string_view) override { return refused(); }

private:
    Outcome refused() const {
        Outcome outcome;
        outcome.reason = reason_;
        return outcome;
    }

    std::string address_;
    DtmMessage reason_;
    Scheduler& scheduler_;
    std::string connectingId_;
    CallbackGuard alive_; // never renewed: only the link's going drops a callback
};

} // namespace calden::pluginframe
