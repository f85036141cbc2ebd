#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QTimer>

#include "dtm/CallbackGuard.h"
#include "dtm/DeviceLink.h"
#include "dtm/WorkerThread.h"
#include "modbus/DeviceClient.h"
#include "modbus/DeviceDescription.h"

class QEventLoop;

namespace calden::pluginframe {

// A real device on the plant network, reached over Modbus TCP and known by its device
// description. The requests run one after another on a thread of the link's own, so the window
// never waits on the network; their outcomes come back through the event loop. While online the
// link reads the measured values and diagnostic bits every `pollInterval`.
class ModbusTcpLink final : public DeviceLink {
public:
    struct Timing {
        std::chrono::milliseconds connectTimeout{2000};
        std::chrono::milliseconds responseTimeout{1000};
        int retries = 2;
        std::chrono::milliseconds pollInterval{500};
    };

    ModbusTcpLink(const ModbusTcpConnection& connection,
                  std::shared_ptr<const modbus::DeviceDescription> description, Timing timing);
    // Waits for the request under way (bounded by the timeouts) before it goes.
    ~ModbusTcpLink() override;
    ModbusTcpLink(const ModbusTcpLink&) = delete;
    ModbusTcpLink& operator=(const ModbusTcpLink&) = delete;

    void connect(std::function<void(Outcome)> done) override;
    void disconnect() override;
    std::string address() const override;
    DtmMessage connectingNotice(const std::string& tag) const override {
        return DtmMessage("ConnectingTcp", {tag, address()});
    }

    void readParameters(Progress progress, std::function<void(ReadOutcome)> done) override;
    void writeParameters(std::vector<DeviceParameter> set, Progress progress,
                         std::function<void(Outcome)> done) override;
    void finishNow() override;
    std::optional<std::vector<DeviceParameter>> readParametersNow(DtmMessage* reason) override;

    std::optional<DeviceIdentity> identity() const override { return identity_; }
    bool writeProtected() const override { return writeProtected_; }
    std::optional<bool> readWriteProtectionNow(DtmMessage* reason) override;
    DeviceDiagnostics diagnostics() const override { return diagnostics_; }
    std::optional<Reading> reading() const override;
    bool answering() const override { return online_ && !silent_; }

    // A described device offers no service functions: they are refused with the reason.
    Outcome startLoopTest(double milliamps) override;
    void endLoopTest() override {}
    bool loopTestActive() const override { return false; }
    Outcome zeroTrim(std::string_view today) override;
    Outcome resetToFactorySettings(std::string_view today) override;

private:
    struct Worker;
    struct ConnectResult;
    // The device's parameter set as a job reads it: the failure, or the values.
    using Read =
        std::pair<std::optional<modbus::DeviceFailure>, std::vector<modbus::ParameterValue>>;
    std::function<Read(Worker&)> readJob() const;
    // Runs `job` on the link's thread, then `deliver` with its result on this one, unless the
    // link went or the connection changed meanwhile.
    template <typename Result>
    void run(std::function<Result(Worker&)> job, std::function<void(Result)> deliver);
    // Runs `job` and waits for its result in a local event loop that takes the user's input;
    // nothing when the link went or the connection changed meanwhile.
    template <typename Result>
    std::optional<Result> runAndWait(std::function<Result(Worker&)> job);
    void connected(ConnectResult result, const std::function<void(Outcome)>& done);
    void poll();
    void takeMeasured(const modbus::MeasuredValues& measured);

    ModbusTcpConnection connection_;
    std::shared_ptr<const modbus::DeviceDescription> description_;
    Timing timing_;
    std::unique_ptr<Worker> worker_; // only the link's thread touches it
    QTimer pollTimer_;
    bool polling_ = false; // a poll is under way
    // Renewed with every connection change: an outcome of an older one is dropped, and a wait
    // learns from it whether the link went meanwhile.
    CallbackGuard generation_;
    bool online_ = false;
    bool silent_ = false; // the last poll got no answer
    // A transfer under way: how to end it now, if asked to.
    bool transferRunning_ = false;
    QEventLoop* waiting_ = nullptr; // the wait of runAndWait, if one runs

    std::optional<DeviceIdentity> identity_;
    bool writeProtected_ = false;
    DeviceDiagnostics diagnostics_;
    std::vector<DeviceParameter> held_;            // the device's set as last read or written
    std::vector<modbus::ParameterValue> measured_; // as last read
    // Last: it goes first, waiting for the request under way before the rest goes.
    WorkerThread thread_;
};

} // namespace calden::pluginframe
