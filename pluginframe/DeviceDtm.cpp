/*
 * Takes one project device through connecting, transfers, service work and disconnecting, and
 * reports the steps to an observer. Connecting, disconnecting and transfers do not block: each
 * sets its state and leaves the next step to later(), which drops a step once attempt_ has changed
 * or the object is gone. Transfers and service work start only while online with no transfer
 * running. device_.parameters is the project's set and saved_ its last saved copy, while asFound_
 * and asLeft_ record what the device itself held.
 */
#include "pluginframe/DeviceDtm.h"

#include <algorithm>

#include "pluginframe/DtmEvents.h"
#include "pluginframe/IsoTimes.h"

namespace calden::pluginframe {

DeviceDtm::DeviceDtm(ProjectDevice device, SimulatedPlant& plant, Scheduler& scheduler,
                     const DtmTexts& texts, Observer& observer)
    : device_(std::move(device)), type_(BuiltInDeviceType(device_.type)), plant_(plant),
      fieldDevice_(plant.deviceFor(device_)), scheduler_(scheduler), texts_(texts),
      observer_(observer), self_(std::make_shared<DeviceDtm*>(this)) {
    // A set written before its type had some parameter gets the type's default for it, so
    // that the form and the device speak of the same parameters; it is saved with the project
    // the next time anyway.
    for (const ParameterDefinition& definition : type_.parameters) {
        const bool present =
            std::any_of(device_.parameters.begin(), device_.parameters.end(),
                        [&](const DeviceParameter& p) { return p.name == definition.name; });
        if (!present)
            device_.parameters.push_back({definition.name, definition.defaultValue});
    }
    // Copied after the defaults are filled in, so that unsavedParameters does not list them.
    saved_ = device_.parameters;
}

void DeviceDtm::markSaved() {
    modified_ = false;
    saved_ = device_.parameters;
}

// Compares values rather than tracking edits: a parameter changed from 5 to 6 and back to 5 is not
// listed, although modified_ stays set.
std::vector<std::string> DeviceDtm::unsavedParameters() const {
    std::vector<std::string> names;
    for (const DeviceParameter& parameter : device_.parameters) {
        const auto before =
            std::find_if(saved_.begin(), saved_.end(),
                         [&](const DeviceParameter& p) { return p.name == parameter.name; });
        if (before == saved_.end() || before->value != parameter.value)
            names.push_back(parameter.name);
    }
    return names;
}

DeviceDtm::~DeviceDtm() = default;

bool DeviceDtm::online() const {
    return state_ == dtm_state::kOnline;
}

// The state is stored before the observer is told, so an observer that asks back sees the new one.
void DeviceDtm::enter(std::string_view state) {
    state_ = std::string(state);
    observer_.dtmStateChanged(*this);
}

// The callback holds only a weak pointer to self_, so a step due after destruction does nothing.
// It also runs only if attempt_ still has the value given here: if connect passes 4 and disconnect
// then raises it to 5, the answer scheduled with 4 is ignored.
void DeviceDtm::later(std::chrono::milliseconds delay, int attempt, void (DeviceDtm::*task)()) {
    scheduler_.runAfter(delay, [weak = std::weak_ptr<DeviceDtm*>(self_), attempt, task] {
        const auto alive = weak.lock();
        if (alive && (*alive)->attempt_ == attempt)
            ((*alive)->*task)();
    });
}

void DeviceDtm::configure() {
    // Drops a connection answer that is still pending, which would otherwise change the state
    // later.
    ++attempt_;
    enter(dtm_state::kConfigured);
}

// Setting the value a parameter already has does not mark the set as modified; an unknown name is
// appended.
void DeviceDtm::setParameter(const std::string& name, const std::string& value) {
    for (DeviceParameter& parameter : device_.parameters) {
        if (parameter.name == name) {
            if (parameter.value != value) {
                parameter.value = value;
                modified_ = true;
            }
            return;
        }
    }
    device_.parameters.push_back({name, value});
    modified_ = true;
}

// Does nothing while online or already connecting. While the device is going offline it is
// accepted, and the raised attempt_ cancels the pending disconnected step.
void DeviceDtm::connect() {
    if (state_ == dtm_state::kOnline || state_ == dtm_state::kGoingOnline)
        return;
    notAnswering_ = false;
    const std::string address = std::to_string(device_.address);
    observer_.dtmNotice(*this, texts_.message("Connecting", {tag(), address}));
    enter(dtm_state::kGoingOnline);
    later(fieldDevice_.connectTime, ++attempt_, &DeviceDtm::connectionAnswered);
}

// Whether the device can be reached is looked up when the answer is due, not when connect was
// called.
void DeviceDtm::connectionAnswered() {
    ++attempt_;
    if (!fieldDevice_.reachable) {
        const std::string address = std::to_string(device_.address);
        observer_.dtmNotice(*this, texts_.message("NoAnswer", {tag(), address}));
        notAnswering_ = true;
        enter(dtm_state::kConfigured);
        return;
    }
    // The zero point for the elapsed time from which reading() gets the measured value and the
    // output current.
    onlineSince_ = scheduler_.now();
    identity_ = fieldDevice_.identity();
    writeProtected_ = fieldDevice_.writeProtected;
    observer_.dtmNotice(*this, texts_.message("Connected", {tag()}));
    enter(dtm_state::kOnline);
}

void DeviceDtm::disconnect() {
    // The user gave up the connection: a device that did not answer is no longer waited for.
    notAnswering_ = false;
    // Checked only after notAnswering_ is cleared, so that giving up also works for a device
    // already back in the configured state.
    if (state_ != dtm_state::kOnline && state_ != dtm_state::kGoingOnline)
        return;
    // A loop test holds the plant's output: it never outlives the connection.
    endLoopTest();
    // A transfer under way ends with the connection.
    if (transferRunning_) {
        transferRunning_ = false;
        observer_.dtmProgress(*this, -1);
    }
    enter(dtm_state::kGoingOffline);
    // Raising attempt_ here cancels a pending connection answer or transfer step.
    later(kDisconnectTime, ++attempt_, &DeviceDtm::disconnected);
}

void DeviceDtm::disconnected() {
    ++attempt_;
    observer_.dtmNotice(*this, texts_.message("Disconnected", {tag()}));
    enter(dtm_state::kConfigured);
}

bool DeviceDtm::upload() {
    return startTransfer(Transfer::Upload);
}
bool DeviceDtm::download(std::optional<std::vector<DeviceParameter>> set) {
    if (!startTransfer(Transfer::Download))
        return false;
    // Stored only once the transfer has started, so a refused call cannot replace the set of a
    // download under way. An empty `set` is assigned too, which clears one left by a download that
    // disconnecting broke off.
    setToWrite_ = std::move(set);
    return true;
}

// Reads at once, without the steps of a transfer, and leaves the project's set alone. The read
// still counts for asFound_ and asLeft_.
std::optional<std::vector<DeviceParameter>> DeviceDtm::readDeviceParameters() {
    if (!online() || transferRunning_)
        return std::nullopt;
    const std::vector<DeviceParameter>& held = fieldDevice_.readConfiguration();
    noteRead(held);
    return held;
}

// The first read fixes asFound_, and later ones move only asLeft_: after reading A and then B,
// they hold A and B.
void DeviceDtm::noteRead(const std::vector<DeviceParameter>& held) {
    if (!asFound_)
        asFound_ = held;
    asLeft_ = held;
}

bool DeviceDtm::startTransfer(Transfer transfer) {
    if (!readyForDeviceWork())
        return false;
    transferRunning_ = true;
    transfer_ = transfer;
    transferSteps_ = 0;
    observer_.dtmNotice(
        *this, texts_.message(transfer == Transfer::Upload ? "Uploading" : "Downloading", {tag()}));
    observer_.dtmProgress(*this, 0);
    // attempt_ is passed on unraised, which ties the steps to the present connection.
    later(kTransferStep, attempt_, &DeviceDtm::transferStep);
    return true;
}

void DeviceDtm::transferStep() {
    // A step of a transfer that disconnecting broke off finds the attempt changed (see later).
    if (!transferRunning_)
        return;
    if (++transferSteps_ < kTransferSteps) {
        // Multiplying first keeps the integer division useful: step 3 of 8 gives 37, where
        // dividing first would give 0.
        observer_.dtmProgress(*this, transferSteps_ * 100 / kTransferSteps);
        later(kTransferStep, attempt_, &DeviceDtm::transferStep);
        return;
    }
    finishTransfer();
}

// Skips the remaining steps and returns the outcome to the caller directly; nothing when no
// transfer is running.
std::optional<DeviceDtm::CompletedTransfer> DeviceDtm::completeTransferNow() {
    if (!transferRunning_)
        return std::nullopt;
    // The pending step finds the transfer ended and does nothing.
    return finishTransfer();
}

DeviceDtm::CompletedTransfer DeviceDtm::finishTransfer() {
    // Cleared before the observer hears of the end, so that a call back from it does not find the
    // device busy.
    transferRunning_ = false;
    CompletedTransfer completed;
    completed.upload = transfer_ == Transfer::Upload;
    observer_.dtmProgress(*this, 100);
    if (transfer_ == Transfer::Upload) {
        // A copy, so that the set taken over below is exactly the one the observer reviewed.
        const std::vector<DeviceParameter> held = fieldDevice_.readConfiguration();
        noteRead(held);
        // Vectors compare element by element, so the same parameters in another order count as
        // different and go to review.
        if (held == device_.parameters) {
            observer_.dtmNotice(*this, texts_.message("NothingToLoad", {tag()}));
        } else if (observer_.dtmReviewLoad(*this, held)) {
            device_.parameters = held;
            modified_ = true;
            observer_.dtmParametersChanged(*this);
            observer_.dtmNotice(*this, texts_.message("Uploaded", {tag()}));
        } else {
            completed.taken = false;
            observer_.dtmNotice(*this, texts_.message("LoadCancelled", {tag()}));
        }
    } else {
        DtmMessage refusal;
        // Noted before setToWrite_ is reset, because the notice after the write depends on it.
        const bool restoring = setToWrite_.has_value();
        const std::vector<DeviceParameter> written =
            setToWrite_ ? std::move(*setToWrite_) : device_.parameters;
        // Moving the contents out leaves the optional engaged, so it has to be emptied explicitly.
        setToWrite_.reset();
        if (!fieldDevice_.write(written, &refusal, today())) {
            completed.stored = false;
            completed.refusal = texts_.message(refusal);
            observer_.dtmNotice(*this,
                                texts_.message("DownloadRefused", {tag(), completed.refusal}));
        } else {
            // Taken from the device after the write rather than from `written`, so it records what
            // the device now holds.
            asLeft_ = fieldDevice_.parameters();
            identity_ = fieldDevice_.identity(); // dated by the write
            observer_.dtmNotice(*this,
                                texts_.message(restoring ? "Restored" : "Downloaded", {tag()}));
            // Told after the download's own notice, so that it is the one that stays shown.
            DtmMessage unsaved;
            // A failed save only adds a notice; the outcome of the download stays as it is, since
            // the device took the set.
            if (!plant_.save(&unsaved))
                observer_.dtmNotice(*this, texts_.message(unsaved));
        }
    }
    // Sent last on every path, and also by disconnect when it breaks a transfer off: -1 means that
    // no transfer is running.
    observer_.dtmProgress(*this, -1);
    return completed;
}

std::optional<DeviceDtm::Reading> DeviceDtm::reading() const {
    if (!online())
        return std::nullopt;
    Reading reading;
    reading.value = fieldDevice_.measuredValue(scheduler_.now() - onlineSince_);
    reading.unitParameter = type_.unitParameter;
    // Unit and range come from the device and not from the project's set, so the reading stays
    // consistent when the two differ.
    reading.unit = fieldDevice_.parameterValue(reading.unitParameter);
    reading.rangeLower = fieldDevice_.numberParameter("RangeLower", 0);
    reading.rangeUpper = fieldDevice_.numberParameter("RangeUpper", 1);
    reading.outputCurrent = fieldDevice_.outputCurrent(scheduler_.now() - onlineSince_);
    reading.loopTestActive = fieldDevice_.loopTestCurrent().has_value();
    return reading;
}

std::optional<DeviceDiagnostics> DeviceDtm::diagnostics() const {
    if (!online())
        return std::nullopt;
    return fieldDevice_.diagnostics;
}

std::string DeviceDtm::today() const {
    return IsoDate(scheduler_.wallClock());
}

// The common gate for transfers, loop test, trim and reset. It tells the user why work is refused,
// so callers just return false.
bool DeviceDtm::readyForDeviceWork() {
    if (!online()) {
        observer_.dtmNotice(*this, texts_.message("NotConnected", {tag()}));
        return false;
    }
    if (transferRunning_) {
        observer_.dtmNotice(*this, texts_.message("TransferBusy", {tag()}));
        return false;
    }
    return true;
}

// Closes a trim or reset. `refusal` is read only when `done` is false, and a failed save of the
// plant still returns true, because the device has made the change.
bool DeviceDtm::serviceDone(bool done, const DtmMessage& refusal, std::string_view doneMessage) {
    if (!done) {
        observer_.dtmNotice(*this,
                            texts_.message("ServiceRefused", {tag(), texts_.message(refusal)}));
        return false;
    }
    identity_ = fieldDevice_.identity(); // dated by the change
    observer_.dtmNotice(*this, texts_.message(doneMessage, {tag()}));
    DtmMessage unsaved;
    if (!plant_.save(&unsaved))
        observer_.dtmNotice(*this, texts_.message(unsaved));
    return true;
}

bool DeviceDtm::startLoopTest(double milliamps) {
    if (!readyForDeviceWork())
        return false;
    DtmMessage refusal;
    if (!fieldDevice_.startLoopTest(milliamps, &refusal)) {
        observer_.dtmNotice(*this,
                            texts_.message("ServiceRefused", {tag(), texts_.message(refusal)}));
        return false;
    }
    observer_.dtmNotice(*this, texts_.message("LoopTestStarted", {tag()}));
    return true;
}

// Silent when no test is running, so disconnect can call it without asking first.
void DeviceDtm::endLoopTest() {
    if (!fieldDevice_.loopTestCurrent())
        return;
    fieldDevice_.endLoopTest();
    observer_.dtmNotice(*this, texts_.message("LoopTestEnded", {tag()}));
}

bool DeviceDtm::loopTestActive() const {
    return online() && fieldDevice_.loopTestCurrent().has_value();
}

bool DeviceDtm::zeroTrim() {
    if (!readyForDeviceWork())
        return false;
    DtmMessage refusal;
    // serviceDone takes `refusal` by reference and reads it in its body, after zeroTrim has filled
    // it, so the order in which the arguments are evaluated does not matter.
    return serviceDone(fieldDevice_.zeroTrim(&refusal, today()), refusal, "ZeroTrimmed");
}

bool DeviceDtm::resetToFactorySettings() {
    if (!readyForDeviceWork())
        return false;
    DtmMessage refusal;
    const bool done = fieldDevice_.resetToFactorySettings(&refusal, today());
    // Updated before serviceDone sends its notice, so an observer reacting to that finds the
    // factory values in asLeft_.
    if (done)
        asLeft_ = fieldDevice_.parameters();
    return serviceDone(done, refusal, "FactoryReset");
}

} // namespace calden::pluginframe
