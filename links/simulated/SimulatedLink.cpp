/*
 * Passes a link user's calls to one device of the plant and delays connections and transfers
 * through the scheduler. Each of these renews the generation before it queues its step, so at most
 * one such chain is live. A transfer keeps its real work in finish_, which runs once, after the
 * last step or early through finishNow. Accepted writes, trims and resets then go through saved,
 * which writes the plant's store.
 */
#include "links/simulated/SimulatedLink.h"

#include "dtm/IsoTimes.h"

namespace calden::pluginframe {

SimulatedLink::SimulatedLink(const ProjectDevice& device, SimulatedPlant& plant,
                             Scheduler& scheduler)
    : device_(plant.deviceFor(device)), plant_(plant), scheduler_(scheduler) {}

SimulatedLink::~SimulatedLink() = default;

void SimulatedLink::later(std::chrono::milliseconds delay, std::function<void()> task) {
    scheduler_.runAfter(delay, generation_.guard(std::move(task)));
}

std::string SimulatedLink::address() const {
    return std::to_string(device_.address());
}

void SimulatedLink::connect(std::function<void(Outcome)> done) {
    generation_.renew();
    later(device_.connectTime, [this, done = std::move(done)] {
        generation_.renew();
        Outcome outcome;
        // Read when the time is up, not when connect was called, so a device switched meanwhile
        // answers by its state at that moment.
        outcome.done = device_.reachable;
        if (!device_.reachable) {
            outcome.reason = DtmMessage("NoAnswer");
        } else {
            online_ = true;
            // Measuring time counts from here: reading gives the value for the time since this
            // connection.
            onlineSince_ = scheduler_.now();
            // Read as any configuration tool reads a transmitter that comes online; the
            // device's "configuration changed" stays for the user to see.
            outcome.held = device_.parameters();
        }
        done(std::move(outcome));
    });
}

// The done of a connection or transfer still pending here is not called, as its step is dropped
// with the old generation.
void SimulatedLink::disconnect() {
    generation_.renew();
    // A loop test holds the plant's output: it never outlives the connection.
    device_.endLoopTest();
    online_ = false;
    finish_ = nullptr;
    progress_ = nullptr;
}

void SimulatedLink::readParameters(Progress progress, std::function<void(ReadOutcome)> done) {
    progress_ = std::move(progress);
    finish_ = [this, done = std::move(done)] {
        ReadOutcome read;
        read.outcome.done = true;
        read.parameters = device_.readConfiguration();
        done(std::move(read));
    };
    steps_ = 0;
    // Renewed before the first step is queued; done afterwards, it would drop that step as well.
    generation_.renew();
    later(kTransferStep, [this] { transferStep(); });
}

void SimulatedLink::writeParameters(std::vector<DeviceParameter> set, Progress progress,
                                    std::function<void(Outcome)> done) {
    progress_ = std::move(progress);
    finish_ = [this, set = std::move(set), done = std::move(done)] {
        Outcome outcome;
        // The set reaches the device only here, at the end of the transfer. Until then the device
        // holds its old parameters, and a refused set changes and saves nothing.
        outcome.done = device_.write(set, &outcome.reason, IsoDate(scheduler_.wallClock()));
        if (outcome.done)
            outcome = saved();
        done(std::move(outcome));
    };
    steps_ = 0;
    generation_.renew();
    later(kTransferStep, [this] { transferStep(); });
}

void SimulatedLink::transferStep() {
    // Four steps report 20, 40, 60 and 80 percent; the fifth finishes instead, nominally 500 ms
    // after the start, so 100 is not reported.
    if (++steps_ < kTransferSteps) {
        if (progress_)
            progress_(steps_ * 100 / kTransferSteps);
        later(kTransferStep, [this] { transferStep(); });
        return;
    }
    finishTransfer();
}

void SimulatedLink::finishNow() {
    if (finish_)
        finishTransfer();
}

void SimulatedLink::finishTransfer() {
    generation_.renew(); // the pending step is dropped
    // Taken out and cleared before it runs, so that done may start another transfer without its
    // finish_ and progress_ being wiped afterwards.
    const std::function<void()> finish = std::move(finish_);
    finish_ = nullptr;
    progress_ = nullptr;
    if (finish)
        finish();
}

std::optional<std::vector<DeviceParameter>> SimulatedLink::readParametersNow(DtmMessage* reason) {
    if (!online_) {
        *reason = DtmMessage("NoAnswer");
        return std::nullopt;
    }
    return device_.readConfiguration();
}

std::optional<DeviceIdentity> SimulatedLink::identity() const {
    return device_.identity();
}

bool SimulatedLink::writeProtected() const {
    return device_.writeProtected;
}

std::optional<bool> SimulatedLink::readWriteProtectionNow(DtmMessage* reason) {
    if (!online_) {
        *reason = DtmMessage("NoAnswer");
        return std::nullopt;
    }
    return device_.writeProtected;
}

DeviceDiagnostics SimulatedLink::diagnostics() const {
    return device_.diagnostics;
}

std::optional<DeviceLink::Reading> SimulatedLink::reading() const {
    if (!online_)
        return std::nullopt;
    // One elapsed time serves the value and the output current, so that both describe the same
    // moment.
    const std::chrono::milliseconds elapsed = scheduler_.now() - onlineSince_;
    Reading reading;
    reading.value = device_.measuredValue(elapsed);
    reading.unit = device_.parameterValue(device_.deviceType().unitParameter);
    reading.rangeLower = device_.numberParameter("RangeLower", 0);
    reading.rangeUpper = device_.numberParameter("RangeUpper", 1);
    reading.outputCurrent = device_.outputCurrent(elapsed);
    reading.loopTestActive = device_.loopTestCurrent().has_value();
    return reading;
}

// A failed save still counts as done, since the device has already changed; only the note tells of
// it.
DeviceLink::Outcome SimulatedLink::saved() {
    Outcome outcome;
    outcome.done = true;
    outcome.held = device_.parameters();
    DtmMessage unsaved;
    if (!plant_.save(&unsaved))
        outcome.note = unsaved;
    return outcome;
}

// Does not go through saved: a loop test is a passing state that the store does not keep.
DeviceLink::Outcome SimulatedLink::startLoopTest(double milliamps) {
    Outcome outcome;
    outcome.done = device_.startLoopTest(milliamps, &outcome.reason);
    return outcome;
}

void SimulatedLink::endLoopTest() {
    device_.endLoopTest();
}

bool SimulatedLink::loopTestActive() const {
    return device_.loopTestCurrent().has_value();
}

DeviceLink::Outcome SimulatedLink::zeroTrim(std::string_view today) {
    Outcome outcome;
    if (!device_.zeroTrim(&outcome.reason, today))
        return outcome;
    return saved();
}

DeviceLink::Outcome SimulatedLink::resetToFactorySettings(std::string_view today) {
    Outcome outcome;
    if (!device_.resetToFactorySettings(&outcome.reason, today))
        return outcome;
    return saved();
}

} // namespace calden::pluginframe
