/*
 * Takes one project device through the states configured, going online, online and going offline,
 * and moves parameter sets between the project and the device over its link. Answers of the link
 * and delayed steps come back through attempt_, so a renew() makes those of an earlier attempt
 * stale. transferRunning_ lets one transfer or immediate read run at a time. What the device was
 * seen to hold is kept in asFound_ and asLeft_, apart from the project's own set. The observer
 * hears of all this as notices, state changes and progress, where -1 ends a transfer.
 */
#include "dtm/DeviceDtm.h"

#include <algorithm>

#include "dtm/DeviceConditions.h"
#include "dtm/DtmEvents.h"
#include "dtm/IsoTimes.h"
#include "dtm/ParameterTexts.h"

namespace calden::pluginframe {

DeviceDtm::DeviceDtm(ProjectDevice device, DeviceType type, std::unique_ptr<DeviceLink> link,
                     Scheduler& scheduler, const DtmTexts& texts, Observer& observer)
    : device_(std::move(device)), type_(std::move(type)), link_(std::move(link)),
      scheduler_(scheduler), texts_(texts), observer_(observer) {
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
    // Taken after the defaults were filled in, so that unsavedParameters() does not list them as
    // changes.
    saved_ = device_.parameters;
}

// The flag and the copy must be reset together, and only once the set has really been saved: the
// copy is what later changes are measured against.
void DeviceDtm::markSaved() {
    modified_ = false;
    saved_ = device_.parameters;
}

// Compares with the saved copy instead of using modified_, and the two can differ: a value changed
// from 1 to 2 and back leaves modified_ set but is not listed. Values are compared as text, so "1"
// against a saved "1.0" is listed.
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

// Where the device's value is the same number as the project's but written differently, the
// project's text is kept: a device's "1" becomes "1.0" if the project says so. Without this,
// uploaded() would offer a set for review that differs in nothing but spelling.
std::vector<DeviceParameter> DeviceDtm::inProjectSpelling(std::vector<DeviceParameter> held) const {
    for (DeviceParameter& parameter : held) {
        const DeviceParameter* own = FindParameter(device_.parameters, parameter.name);
        double theirs = 0;
        double ours = 0;
        if (own != nullptr && own->value != parameter.value &&
            ParseParameterNumber(parameter.value, &theirs) &&
            ParseParameterNumber(own->value, &ours) && theirs == ours)
            parameter.value = own->value;
    }
    return held;
}

bool DeviceDtm::online() const {
    return state_ == dtm_state::kOnline;
}

// The state is set before the observer is told, so that it finds the new one when it asks.
// connect() and disconnect() go on after this call, so the observer must not destroy the DTM from
// within it.
void DeviceDtm::enter(std::string_view state) {
    state_ = std::string(state);
    observer_.dtmStateChanged(*this);
}

// Wraps a member function as a callback for the link. The bare this is used only after the guard
// found the owner alive and the attempt current. The ticket is taken here, so a renew() must come
// before this call, not after it.
template <typename Argument>
std::function<void(Argument)> DeviceDtm::whileCurrent(void (DeviceDtm::*task)(Argument)) {
    return attempt_.guard([this, task](Argument argument) { (this->*task)(std::move(argument)); });
}

void DeviceDtm::later(std::chrono::milliseconds delay, void (DeviceDtm::*task)()) {
    scheduler_.runAfter(delay, attempt_.guard([this, task] { (this->*task)(); }));
}

// Renewing drops the answer of a connection still being made, which could otherwise bring the
// device online after this.
void DeviceDtm::configure() {
    attempt_.renew();
    enter(dtm_state::kConfigured);
}

// A name the set lacks is added without a check against the type. Setting the value already held
// does not mark the project modified.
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

void DeviceDtm::connect() {
    // A call while going offline is let through: the renew() below then makes the pending
    // disconnected() stale, so it cannot end the new attempt.
    if (state_ == dtm_state::kOnline || state_ == dtm_state::kGoingOnline)
        return;
    notAnswering_ = false;
    observer_.dtmNotice(*this, texts_.message(link_->connectingNotice(tag())));
    enter(dtm_state::kGoingOnline);
    // Must stand before whileCurrent() takes its ticket, or the link's answer would be stale from
    // the start.
    attempt_.renew();
    link_->connect(whileCurrent(&DeviceDtm::connectionAnswered));
}

void DeviceDtm::connectionAnswered(DeviceLink::Outcome outcome) {
    // The answer uses up the attempt: if the link called back a second time, that call would be
    // dropped.
    attempt_.renew();
    if (!outcome.done) {
        const std::string address = link_->address();
        // The simulated plant's silent device, or a network fault with its own words.
        observer_.dtmNotice(*this,
                            outcome.reason.id == "NoAnswer"
                                ? texts_.message("NoAnswer", {tag(), address})
                                : texts_.message("ConnectionFailed",
                                                 {tag(), address, texts_.message(outcome.reason)}));
        // Set before the state changes, so that an observer told of the configured state can
        // already see that the device did not answer.
        notAnswering_ = true;
        enter(dtm_state::kConfigured);
        return;
    }
    // Identity and write protection are copied from the link, so that they can still be shown once
    // the device is offline.
    identity_ = link_->identity();
    writeProtected_ = link_->writeProtected();
    // The set the device holds as it came online is what the report shows as found; the
    // project's own set stays as it is.
    if (outcome.held)
        noteRead(inProjectSpelling(std::move(*outcome.held)));
    // A new connection starts as answering, so the first silence on it is told even if the last
    // connection ended in silence.
    silenceTold_ = false;
    observer_.dtmNotice(*this, ConnectedNotice(texts_, tag(), link_->diagnostics()));
    enter(dtm_state::kOnline);
}

bool DeviceDtm::silent() const {
    return online() && !link_->answering();
}

// Tells changes only: for answering, silent, silent, answering it gives one StoppedAnswering and
// one connected notice. Offline, silent() is false, so without the test of online() a device that
// left while silent would be announced as connected.
void DeviceDtm::followAnswering() {
    const bool silentNow = silent();
    if (silentNow == silenceTold_ || !online())
        return;
    silenceTold_ = silentNow;
    observer_.dtmNotice(*this, silentNow ? texts_.message("StoppedAnswering", {tag()})
                                         : ConnectedNotice(texts_, tag(), link_->diagnostics()));
}

void DeviceDtm::disconnect() {
    // The user gave up the connection: a device that did not answer is no longer waited for.
    notAnswering_ = false;
    if (state_ != dtm_state::kOnline && state_ != dtm_state::kGoingOnline)
        return;
    // A loop test holds the plant's output: it never outlives the connection.
    endLoopTest();
    // A transfer under way ends with the connection.
    if (transferRunning_) {
        // Cleared before the link is closed, so that a callback the link makes while closing finds
        // no transfer and does nothing.
        transferRunning_ = false;
        observer_.dtmProgress(*this, -1);
    }
    // Asked while the link is still connected; writeProtected() answers with this value while the
    // DTM is not online.
    writeProtected_ = link_->writeProtected();
    link_->disconnect();
    enter(dtm_state::kGoingOffline);
    // Makes the link's outstanding callbacks stale, and has to precede later(), whose ticket would
    // otherwise be stale too and leave the DTM going offline for good.
    attempt_.renew();
    later(kDisconnectTime, &DeviceDtm::disconnected);
}

void DeviceDtm::disconnected() {
    attempt_.renew();
    observer_.dtmNotice(*this, texts_.message("Disconnected", {tag()}));
    enter(dtm_state::kConfigured);
}

bool DeviceDtm::upload() {
    // The transfer is marked as running before the link is called, because uploaded() ignores an
    // answer that comes without one. True means that the transfer began, not that it succeeded.
    if (!startTransfer(Transfer::Upload))
        return false;
    link_->readParameters(whileCurrent(&DeviceDtm::transferProgress),
                          whileCurrent(&DeviceDtm::uploaded));
    return true;
}

bool DeviceDtm::download(std::optional<std::vector<DeviceParameter>> set) {
    if (!startTransfer(Transfer::Download))
        return false;
    // A set passed in is written instead of the project's, which stays as it is. The flag chooses
    // between the Restored and Downloaded notices at the end.
    restoring_ = set.has_value();
    link_->writeParameters(set ? std::move(*set) : device_.parameters,
                           whileCurrent(&DeviceDtm::transferProgress),
                           whileCurrent(&DeviceDtm::downloaded));
    return true;
}

std::optional<std::vector<DeviceParameter>> DeviceDtm::readDeviceParameters() {
    // Returns without a notice when offline or busy, unlike readWriteProtection(), which tells the
    // user why.
    if (!online() || transferRunning_)
        return std::nullopt;
    DtmMessage reason;
    // A device on the network is read while the event loop runs: the project may close
    // meanwhile and take this DTM with it.
    const CallbackGuard::Ticket alive = attempt_.ticket();
    beginReadNow();
    std::optional<std::vector<DeviceParameter>> held = link_->readParametersNow(&reason);
    // Asks for ownerAlive(), not current(): a disconnection during the read renews the attempt,
    // but the DTM is still there and has to be tidied up. If the owner is gone, no member may be
    // touched any more.
    if (!alive.ownerAlive())
        return std::nullopt;
    endReadNow();
    if (held)
        held = inProjectSpelling(std::move(*held));
    if (!held) {
        observer_.dtmNotice(*this, texts_.message("ReadFailed", {tag(), texts_.message(reason)}));
        return std::nullopt;
    }
    noteRead(*held);
    return held;
}

bool DeviceDtm::writeProtected() const {
    return online() ? link_->writeProtected() : writeProtected_;
}

std::optional<bool> DeviceDtm::readWriteProtection() {
    if (!online()) {
        observer_.dtmNotice(*this, texts_.message("NotConnected", {tag()}));
        return std::nullopt;
    }
    if (transferRunning_) {
        observer_.dtmNotice(*this, texts_.message("TransferBusy", {tag()}));
        return std::nullopt;
    }
    DtmMessage reason;
    // A device on the network is read while the event loop runs (see readDeviceParameters).
    const CallbackGuard::Ticket alive = attempt_.ticket();
    beginReadNow();
    const std::optional<bool> protectedNow = link_->readWriteProtectionNow(&reason);
    if (!alive.ownerAlive())
        return std::nullopt;
    endReadNow();
    if (!protectedNow) {
        observer_.dtmNotice(
            *this, texts_.message("WriteProtectionNotRead", {tag(), texts_.message(reason)}));
        return std::nullopt;
    }
    // Kept so that writeProtected() can still answer after the connection has ended.
    writeProtected_ = *protectedNow;
    return protectedNow;
}

// The user's input goes on while a network device is read at once: the read counts as a
// transfer, so that the form stays read-only and no other transfer starts before it ends.
void DeviceDtm::beginReadNow() {
    transferRunning_ = true;
    transfer_ = Transfer::Upload;
    observer_.dtmProgress(*this, 0);
}

void DeviceDtm::endReadNow() {
    if (transferRunning_) { // else a disconnection ended it
        // Whoever clears the flag also sends the -1, so the observer hears the end of the read
        // once even if disconnect() came first.
        transferRunning_ = false;
        observer_.dtmProgress(*this, -1);
    }
}

void DeviceDtm::noteRead(const std::vector<DeviceParameter>& held) {
    // The first set read is kept for good as the one found, while asLeft_ follows each later read.
    // The commissioning report compares the two.
    if (!asFound_)
        asFound_ = held;
    asLeft_ = held;
}

bool DeviceDtm::startTransfer(Transfer transfer) {
    if (!readyForDeviceWork())
        return false;
    transferRunning_ = true;
    transfer_ = transfer;
    // The result of an earlier transfer is dropped, so that completeTransferNow() cannot return it
    // for this one.
    completed_.reset();
    observer_.dtmNotice(
        *this, texts_.message(transfer == Transfer::Upload ? "Uploading" : "Downloading", {tag()}));
    observer_.dtmProgress(*this, 0);
    return true;
}

void DeviceDtm::transferProgress(int percent) {
    // A late percentage is dropped, since the observer has already been told -1 for the end.
    if (transferRunning_)
        observer_.dtmProgress(*this, percent);
}

std::optional<DeviceDtm::CompletedTransfer> DeviceDtm::completeTransferNow() {
    if (!transferRunning_)
        return std::nullopt;
    link_->finishNow(); // its callback ends the transfer
    // If finishNow() did its work, uploaded() or downloaded() has run inside it, cleared the flag
    // and filled completed_. A flag still set means that no answer came.
    if (transferRunning_) {
        // A link that could not finish: the transfer is not done.
        transferRunning_ = false;
        observer_.dtmProgress(*this, -1);
        CompletedTransfer broken;
        broken.upload = transfer_ == Transfer::Upload;
        broken.taken = false;
        broken.stored = false;
        return broken;
    }
    return completed_;
}

void DeviceDtm::uploaded(DeviceLink::ReadOutcome read) {
    // The link may still answer a transfer that completeTransferNow() has given up; without this
    // check the late answer would change the project's set after all.
    if (!transferRunning_)
        return;
    transferRunning_ = false;
    CompletedTransfer completed;
    completed.upload = true;
    observer_.dtmProgress(*this, 100);
    if (!read.outcome.done) {
        // Nothing read replaces anything: the project keeps its set.
        completed.taken = false;
        completed.refusal = texts_.message(read.outcome.reason);
        observer_.dtmNotice(*this, texts_.message("UploadFailed", {tag(), completed.refusal}));
    } else {
        const std::vector<DeviceParameter> held = inProjectSpelling(std::move(read.parameters));
        // Noted before the review and kept even if the user cancels it, because it records what
        // the device holds, not what the project takes over.
        noteRead(held);
        // Compares names, values and their order, so a set that differs in order alone goes to the
        // review too.
        if (held == device_.parameters) {
            observer_.dtmNotice(*this, texts_.message("NothingToLoad", {tag()}));
        } else if (observer_.dtmReviewLoad(*this, held)) {
            // The whole set is replaced, and only after the observer agreed. The observer is told
            // afterwards, so that it reads the new values.
            device_.parameters = held;
            modified_ = true;
            observer_.dtmParametersChanged(*this);
            observer_.dtmNotice(*this, texts_.message("Uploaded", {tag()}));
        } else {
            completed.taken = false;
            observer_.dtmNotice(*this, texts_.message("LoadCancelled", {tag()}));
        }
    }
    completed_ = completed;
    observer_.dtmProgress(*this, -1);
}

void DeviceDtm::downloaded(DeviceLink::Outcome outcome) {
    if (!transferRunning_)
        return;
    transferRunning_ = false;
    CompletedTransfer completed;
    completed.upload = false;
    observer_.dtmProgress(*this, 100);
    if (!outcome.done) {
        completed.stored = false;
        completed.refusal = texts_.message(outcome.reason);
        observer_.dtmNotice(*this, writeFailed(outcome, completed.refusal));
    } else {
        // Only asLeft_ moves on with a write; asFound_ keeps the first set read, so the report can
        // show what was changed. If the link gives no set, the last one known stays.
        if (outcome.held)
            asLeft_ = std::move(outcome.held);
        identity_ = link_->identity(); // dated by the write
        observer_.dtmNotice(*this, texts_.message(restoring_ ? "Restored" : "Downloaded", {tag()}));
        // Told after the download's own notice, so that it is the one that stays shown.
        if (outcome.note)
            observer_.dtmNotice(*this, texts_.message(*outcome.note));
    }
    completed_ = completed;
    observer_.dtmProgress(*this, -1);
}

std::string DeviceDtm::writeFailed(const DeviceLink::Outcome& outcome,
                                   const std::string& reason) const {
    const auto names = [&](const std::vector<std::string>& ids) {
        std::string joined;
        for (const std::string& id : ids)
            joined += (joined.empty() ? "" : ", ") + texts_.name(id);
        return joined;
    };
    // A refusal changed nothing but what the lists name; a lost answer leaves it to them.
    std::string text = texts_.message(outcome.uncertain ? "DownloadUncertain" : "DownloadRefused",
                                      {tag(), reason});
    // A refusal before anything was written leaves the device as it was: nothing to list.
    if (!outcome.uncertain && outcome.written.empty())
        return text;
    // Collects up to three sentences, for parameters with the new value, the old one or an unknown
    // one. If RangeLower was written and RangeUpper was not, the refusal is followed by
    // WriteHoldsNew naming the first and WriteHoldsOld naming the second; an empty list adds
    // nothing.
    std::string held;
    if (!outcome.written.empty())
        held += " " + texts_.message("WriteHoldsNew", {names(outcome.written)});
    if (!outcome.notWritten.empty())
        held += " " + texts_.message("WriteHoldsOld", {names(outcome.notWritten)});
    if (!outcome.unknown.empty())
        held += " " + texts_.message("WriteNotKnown", {names(outcome.unknown)});
    // The sentences that follow need the first one ended.
    if (!held.empty() && !text.empty() && text.back() != '.')
        text += '.';
    return text + held;
}

std::optional<DeviceDtm::Reading> DeviceDtm::reading() const {
    if (!online())
        return std::nullopt;
    const std::optional<DeviceLink::Reading> read = link_->reading();
    // Being online is not enough: the link may have no reading to give.
    if (!read)
        return std::nullopt;
    Reading reading;
    reading.value = read->value;
    // The only field that comes from the device type; the others are copied from the link's
    // reading.
    reading.unitParameter = type_.unitParameter;
    reading.unit = read->unit;
    reading.rangeLower = read->rangeLower;
    reading.rangeUpper = read->rangeUpper;
    reading.outputCurrent = read->outputCurrent;
    reading.loopTestActive = read->loopTestActive;
    return reading;
}

std::optional<DeviceDiagnostics> DeviceDtm::diagnostics() const {
    if (!online())
        return std::nullopt;
    return link_->diagnostics();
}

std::string DeviceDtm::today() const {
    // Uses the scheduler's clock, the one that also times the delayed steps. The link gets this
    // date for a zero trim and a factory reset.
    return IsoDate(scheduler_.wallClock());
}

// Tells the user the reason itself, so callers just return false. The connection is tested first,
// so an offline device is reported as such.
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

// The common ending of zeroTrim() and resetToFactorySettings(): a refusal leaves the identity as
// it was, and the link's note comes last so that it stays shown.
bool DeviceDtm::serviceDone(const DeviceLink::Outcome& outcome, std::string_view doneMessage) {
    if (!outcome.done) {
        observer_.dtmNotice(
            *this, texts_.message("ServiceRefused", {tag(), texts_.message(outcome.reason)}));
        return false;
    }
    identity_ = link_->identity(); // dated by the change
    observer_.dtmNotice(*this, texts_.message(doneMessage, {tag()}));
    if (outcome.note)
        observer_.dtmNotice(*this, texts_.message(*outcome.note));
    return true;
}

bool DeviceDtm::startLoopTest(double milliamps) {
    if (!readyForDeviceWork())
        return false;
    // Does not end through serviceDone(), so a loop test neither refreshes the identity nor shows
    // a note.
    const DeviceLink::Outcome outcome = link_->startLoopTest(milliamps);
    if (!outcome.done) {
        observer_.dtmNotice(
            *this, texts_.message("ServiceRefused", {tag(), texts_.message(outcome.reason)}));
        return false;
    }
    observer_.dtmNotice(*this, texts_.message("LoopTestStarted", {tag()}));
    return true;
}

void DeviceDtm::endLoopTest() {
    // Makes the call harmless when no test is running, which disconnect() relies on because it
    // calls this without asking.
    if (!link_->loopTestActive())
        return;
    link_->endLoopTest();
    observer_.dtmNotice(*this, texts_.message("LoopTestEnded", {tag()}));
}

bool DeviceDtm::loopTestActive() const {
    // Offline the answer is no, without asking the link.
    return online() && link_->loopTestActive();
}

bool DeviceDtm::zeroTrim() {
    if (!readyForDeviceWork())
        return false;
    return serviceDone(link_->zeroTrim(today()), "ZeroTrimmed");
}

bool DeviceDtm::resetToFactorySettings() {
    if (!readyForDeviceWork())
        return false;
    const DeviceLink::Outcome outcome = link_->resetToFactorySettings(today());
    // Copied, not moved, because serviceDone() still reads the outcome. The project's own set is
    // not replaced by the factory values; an upload would bring them in.
    if (outcome.held)
        asLeft_ = outcome.held;
    return serviceDone(outcome, "FactoryReset");
}

} // namespace calden::pluginframe
