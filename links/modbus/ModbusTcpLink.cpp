/*
 * Runs the requests to one Modbus device on a worker thread and keeps what they bring back on the
 * owner's thread. run queues a job that works on the Worker, and the result returns through the
 * event loop to a callback guarded by generation_, so connect and disconnect make older results
 * void. Those callbacks, or the code after a wait, update the identity, conditions, measured
 * values and held set, from which reading and the getters answer without a request. The methods
 * ending in Now spin a local event loop, noted in waiting_ so that other code can end the wait.
 */
#include "links/modbus/ModbusTcpLink.h"

#include <algorithm>

#include <QEventLoop>

#include "device/LoopCurrent.h"
#include "dtm/ParameterTexts.h"
#include "links/modbus/ModbusFailures.h"
#include "platform/DecimalText.h"

namespace calden::pluginframe {

namespace {

std::vector<modbus::ParameterValue> valuesOf(const std::vector<DeviceParameter>& set) {
    std::vector<modbus::ParameterValue> values;
    values.reserve(set.size());
    // A number the set keeps as the user typed it with an exponent goes to the device in its
    // plain form, the only one a register takes.
    for (const DeviceParameter& parameter : set)
        values.push_back({parameter.name, PlainDecimalText(parameter.value)});
    return values;
}

std::vector<DeviceParameter> parametersOf(const std::vector<modbus::ParameterValue>& values) {
    std::vector<DeviceParameter> set;
    set.reserve(values.size());
    for (const modbus::ParameterValue& value : values)
        set.push_back({value.id, value.text});
    return set;
}

// Matches fields to members by id through a table of member pointers. An id not in the table is
// ignored, a member without a field keeps its default, and of two fields with one id the last
// counts.
DeviceIdentity identityOf(const std::vector<modbus::ParameterValue>& fields) {
    DeviceIdentity identity;
    const std::pair<const char*, std::string DeviceIdentity::*> members[] = {
        {"Manufacturer", &DeviceIdentity::manufacturer},
        {"Model", &DeviceIdentity::model},
        {"SerialNumber", &DeviceIdentity::serialNumber},
        {"HardwareRevision", &DeviceIdentity::hardwareRevision},
        {"FirmwareRevision", &DeviceIdentity::firmwareRevision},
        {"Tag", &DeviceIdentity::tag},
        {"Descriptor", &DeviceIdentity::descriptor},
        {"Message", &DeviceIdentity::message},
        {"LastConfigured", &DeviceIdentity::lastConfigured},
    };
    for (const modbus::ParameterValue& field : fields) {
        for (const auto& [id, member] : members) {
            if (field.id == id)
                identity.*member = field.text;
        }
    }
    return identity;
}

// The values of `set` that differ from what the device holds in `current`.
std::vector<modbus::ParameterValue>
changedValues(const modbus::DeviceDescription& description,
              const std::vector<modbus::ParameterValue>& set,
              const std::vector<modbus::ParameterValue>& current) {
    std::vector<modbus::ParameterValue> changed;
    for (const modbus::ParameterValue& value : set) {
        const modbus::ParameterDescription* parameter = description.findParameter(value.id);
        const auto held =
            std::find_if(current.begin(), current.end(),
                         [&](const modbus::ParameterValue& v) { return v.id == value.id; });
        // A value is left out only if the description knows it, the device reported it and both
        // texts mean the same to the device. In any other case it is written, so an unknown id
        // reaches the device client and can be refused there.
        if (parameter != nullptr && held != current.end() &&
            modbus::SameInDevice(parameter->value, parameter->choices, value.text, held->text))
            continue;
        changed.push_back(value);
    }
    return changed;
}

// The pointer aims into `values` and holds only until that vector changes.
const std::string* valueOf(const std::vector<modbus::ParameterValue>& values, std::string_view id) {
    const auto found = std::find_if(values.begin(), values.end(),
                                    [&](const modbus::ParameterValue& v) { return v.id == id; });
    return found == values.end() ? nullptr : &found->text;
}

// Gives the fallback both when the parameter is missing and when its text is not a number; what a
// failed parse leaves in value is not used.
double numberOf(const std::vector<DeviceParameter>& set, std::string_view name, double fallback) {
    const DeviceParameter* found = FindParameter(set, name);
    double value = fallback;
    if (found == nullptr || !ParseParameterNumber(found->value, &value))
        return fallback;
    return value;
}

// What a described device answers when asked for a service function.
DeviceLink::Outcome notOffered() {
    DeviceLink::Outcome outcome;
    outcome.reason = DtmMessage("ServiceNotOffered");
    return outcome;
}

} // namespace

// What runs on the link's thread: the client and the device's transfers. Only that thread
// touches it.
struct ModbusTcpLink::Worker {
    Worker(const ModbusTcpConnection& connection, const Timing& timing)
        : client(settingsOf(connection, timing)), device(client) {}

    static modbus::ClientSettings settingsOf(const ModbusTcpConnection& connection,
                                             const Timing& timing) {
        modbus::ClientSettings settings;
        settings.host = connection.host;
        settings.port = connection.port;
        settings.unitId = connection.unitId;
        settings.connectTimeout = timing.connectTimeout;
        settings.responseTimeout = timing.responseTimeout;
        settings.retries = timing.retries;
        return settings;
    }

    // Must stay declared before device, which is built from it: members are constructed in the
    // order of declaration, whatever the initializer list says.
    modbus::ModbusClient client;
    modbus::DeviceClient device;
};

// What a connection found: the device's identity, its conditions and its set, or the failure.
struct ModbusTcpLink::ConnectResult {
    std::optional<modbus::DeviceFailure> failure;
    std::vector<modbus::ParameterValue> identity;
    modbus::MeasuredValues measured;
    std::vector<modbus::ParameterValue> set;
};

ModbusTcpLink::ModbusTcpLink(const ModbusTcpConnection& connection,
                             std::shared_ptr<const modbus::DeviceDescription> description,
                             Timing timing)
    : connection_(connection), description_(std::move(description)), timing_(timing),
      worker_(std::make_unique<Worker>(connection, timing)) {
    // Only the interval is set here; the timer starts in connected, so an unconnected link sends
    // nothing.
    pollTimer_.setInterval(static_cast<int>(timing_.pollInterval.count()));
    QObject::connect(&pollTimer_, &QTimer::timeout, &pollTimer_, [this] { poll(); });
}

ModbusTcpLink::~ModbusTcpLink() {
    // The link may be destroyed by an event handled inside one of its own waits. Quitting that
    // loop lets the wait return, and its ticket then tells it to leave the members alone.
    if (waiting_ != nullptr)
        waiting_->quit();
    // thread_ goes first: the job under way ends within its timeouts, those queued behind it
    // are dropped, and so are the outcomes not yet delivered.
}

std::string ModbusTcpLink::address() const {
    return connection_.host + ":" + std::to_string(connection_.port);
}

template <typename Result>
void ModbusTcpLink::run(std::function<Result(Worker&)> job, std::function<void(Result)> deliver) {
    // The guard ties deliver to the connection current at this call, not when the result arrives.
    // A job queued before a disconnect therefore still runs to its end, but its result is dropped.
    thread_.run<Result>([worker = worker_.get(), job = std::move(job)] { return job(*worker); },
                        generation_.guard(std::move(deliver)));
}

template <typename Result>
std::optional<Result> ModbusTcpLink::runAndWait(std::function<Result(Worker&)> job) {
    auto result = std::make_shared<std::optional<Result>>();
    QEventLoop loop;
    run<Result>(std::move(job), [result, &loop](Result r) {
        *result = std::move(r);
        loop.quit();
    });
    // Taken before the loop starts: afterwards the link, and generation_ with it, may be gone, and
    // only the ticket can still be asked.
    const CallbackGuard::Ticket ticket = generation_.ticket();
    // Waits can nest, because events handled in the loop may start another one. waiting_ names the
    // innermost loop, and the outer one is put back when it ends.
    QEventLoop* const outer = waiting_;
    waiting_ = &loop;
    // The user's input goes on: the caller keeps the project from changing meanwhile (the DTM
    // counts the read as a transfer).
    loop.exec();
    // This check comes before any use of a member, since restoring waiting_ in a destroyed link
    // would write to freed memory.
    if (!ticket.ownerAlive())
        return std::nullopt;
    waiting_ = outer;
    // After a disconnect or a new connect during the wait, a result of the former connection is
    // not handed on.
    if (!ticket.current())
        return std::nullopt;
    return *result;
}

void ModbusTcpLink::connect(std::function<void(Outcome)> done) {
    // Renewed before the job is queued, so that late outcomes of the former connection are dropped
    // while this attempt's own outcome belongs to the new generation.
    generation_.renew();
    // The job gets its own reference to the description, so it reads no member of the link from
    // the other thread.
    const std::shared_ptr<const modbus::DeviceDescription> description = description_;
    run<ConnectResult>(
        [description](Worker& worker) {
            ConnectResult result;
            // A failed connection is a ModbusFailure; wrapping it in a DeviceFailure lets this
            // step and the three reads report through one field.
            if (auto failure = worker.client.connect()) {
                result.failure = modbus::DeviceFailure{};
                result.failure->transfer = std::move(*failure);
                return result;
            }
            result.failure = worker.device.readIdentity(*description, &result.identity);
            // Each read runs only if those before it succeeded, so result.failure holds the first
            // failure and no later one replaces it.
            if (!result.failure)
                result.failure = worker.device.readMeasuredValues(*description, &result.measured);
            if (!result.failure)
                result.failure = worker.device.readParameters(*description, &result.set);
            // A device that could not be read in full does not count as connected, so the open
            // connection is closed again.
            if (result.failure)
                worker.client.disconnect();
            return result;
        },
        [this, done = std::move(done)](ConnectResult result) {
            connected(std::move(result), done);
        });
}

void ModbusTcpLink::connected(ConnectResult result, const std::function<void(Outcome)>& done) {
    Outcome outcome;
    if (result.failure) {
        outcome.reason = FailureMessage(*result.failure, address());
        done(std::move(outcome));
        return;
    }
    generation_.renew(); // a poll of the attempt may not mix with what follows
    online_ = true;
    silent_ = false;
    identity_ = identityOf(result.identity);
    takeMeasured(result.measured);
    held_ = parametersOf(result.set);
    // The values just taken serve until the first poll, one interval from now; with the default
    // timing that is 500 ms.
    pollTimer_.start();
    outcome.done = true;
    outcome.held = held_;
    done(std::move(outcome));
}

// The link is offline at once, while the connection itself is closed on the worker thread after
// the jobs already queued. polling_ and transferRunning_ have to be cleared here, because the
// renewal drops the callbacks that would have done it. The values last read stay, but reading
// gives nothing while online_ is false.
void ModbusTcpLink::disconnect() {
    generation_.renew();
    online_ = false;
    polling_ = false;
    transferRunning_ = false;
    pollTimer_.stop();
    if (waiting_ != nullptr)
        waiting_->quit();
    run<int>(
        [](Worker& worker) {
            worker.client.disconnect();
            return 0;
        },
        [](int) {});
}

void ModbusTcpLink::poll() {
    // A tick that finds the previous poll unfinished is skipped, or requests would pile up behind
    // a slow device. With a poll every 500 ms and an answer that takes 900 ms, the tick at 500 ms
    // returns here and the one at 1000 ms polls again.
    if (!online_ || polling_)
        return;
    polling_ = true;
    const std::shared_ptr<const modbus::DeviceDescription> description = description_;
    using Polled = std::pair<std::optional<modbus::DeviceFailure>, modbus::MeasuredValues>;
    run<Polled>(
        [description](Worker& worker) {
            Polled polled;
            polled.first = worker.device.readMeasuredValues(*description, &polled.second);
            return polled;
        },
        [this](Polled polled) {
            polling_ = false;
            // A device that stopped answering has no reading: a value shown must be a live one.
            // Its conditions stay as last read; the next transfer tells the fault.
            silent_ = polled.first.has_value();
            if (silent_)
                measured_.clear();
            else
                takeMeasured(polled.second);
        });
}

// Builds the conditions from scratch, so one that the device no longer reports is cleared. Unknown
// ids are skipped, and write protection goes into its own flag instead of the diagnostics.
void ModbusTcpLink::takeMeasured(const modbus::MeasuredValues& measured) {
    measured_ = measured.values;
    DeviceDiagnostics diagnostics;
    bool writeProtected = false;
    for (const std::string& condition : measured.conditions) {
        const DiagnosticConditionInfo* info = FindDiagnosticCondition(condition);
        if (info == nullptr)
            continue;
        if (info->condition == DiagnosticCondition::WriteProtected)
            writeProtected = true;
        else
            diagnostics.set(info->condition, true);
    }
    diagnostics_ = diagnostics;
    writeProtected_ = writeProtected;
}

// Shared by readParameters and readParametersNow. The job holds the description itself rather than
// the link, so it touches nothing that belongs to the other thread.
std::function<ModbusTcpLink::Read(ModbusTcpLink::Worker&)> ModbusTcpLink::readJob() const {
    return [description = description_](Worker& worker) {
        Read read;
        read.first = worker.device.readParameters(*description, &read.second);
        return read;
    };
}

void ModbusTcpLink::readParameters(Progress progress, std::function<void(ReadOutcome)> done) {
    // Set before the job is queued, so that a finishNow called right after this method finds a
    // transfer to wait for.
    transferRunning_ = true;
    const std::string where = address();
    run<Read>(readJob(), [this, where, done = std::move(done)](Read read) {
        // Cleared before the wait is ended and before done is called: finishNow tests the flag
        // when its loop returns, and done may start the next transfer, whose flag must not be
        // reset afterwards.
        transferRunning_ = false;
        ReadOutcome outcome;
        if (read.first) {
            outcome.outcome.reason = FailureMessage(*read.first, where);
        } else {
            outcome.outcome.done = true;
            outcome.parameters = parametersOf(read.second);
            held_ = outcome.parameters;
        }
        if (waiting_ != nullptr)
            waiting_->quit();
        done(std::move(outcome));
    });
    (void)progress; // a read is a few requests: its progress is its start and its end
}

// Reads the device's set, writes what differs and reads the set again, all in one job, so no poll
// of this link comes in between. If the set holds A = 1 and B = 2 and the device A = 1 and B = 3,
// only B is written.
void ModbusTcpLink::writeParameters(std::vector<DeviceParameter> set, Progress progress,
                                    std::function<void(Outcome)> done) {
    transferRunning_ = true;
    const std::shared_ptr<const modbus::DeviceDescription> description = description_;
    const std::string where = address();
    struct Written {
        std::optional<modbus::DeviceFailure> failure;
        std::vector<modbus::ParameterValue> held;
    };
    run<Written>(
        [description, values = valuesOf(set)](Worker& worker) {
            Written written;
            // Only what the device holds otherwise is written: fewer requests, and a refusal
            // names the value that was changed.
            std::vector<modbus::ParameterValue> current;
            written.failure = worker.device.readParameters(*description, &current);
            if (!written.failure)
                written.failure = worker.device.writeParameters(
                    *description, changedValues(*description, values, current));
            // What the device holds now, as the project's next comparison needs it.
            if (!written.failure)
                written.failure = worker.device.readParameters(*description, &written.held);
            return written;
        },
        [this, where, done = std::move(done)](Written written) {
            transferRunning_ = false;
            Outcome outcome;
            // A failed write may have changed part of the device's set, so the outcome also tells
            // which values were written, which were not and which are unknown.
            if (written.failure) {
                outcome.reason = FailureMessage(*written.failure, where);
                outcome.written = written.failure->written;
                outcome.notWritten = written.failure->notWritten;
                outcome.unknown = written.failure->unknown;
                outcome.uncertain = written.failure->outcomeUnknown;
            } else {
                outcome.done = true;
                outcome.held = parametersOf(written.held);
                // Copied before done receives the outcome by move.
                held_ = *outcome.held;
            }
            if (waiting_ != nullptr)
                waiting_->quit();
            done(std::move(outcome));
        });
    (void)progress;
}

// Returns at once if no transfer runs. Otherwise the caller is held until the transfer's callback
// or disconnect clears transferRunning_.
void ModbusTcpLink::finishNow() {
    if (!transferRunning_)
        return;
    // The transfer's outcome arrives through the event loop; wait for it.
    const CallbackGuard::Ticket ticket = generation_.ticket();
    // The loop below may be ended by a quit meant for something else, so it is entered again until
    // the flag is cleared. User input is held back meanwhile, so the user cannot start anything
    // new during this wait.
    QEventLoop loop;
    QEventLoop* const outer = waiting_;
    waiting_ = &loop;
    // A link that went meanwhile is asked nothing more.
    while (ticket.ownerAlive() && transferRunning_)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (ticket.ownerAlive())
        waiting_ = outer;
}

std::optional<std::vector<DeviceParameter>> ModbusTcpLink::readParametersNow(DtmMessage* reason) {
    const std::string where = address();
    const std::optional<Read> read = runAndWait<Read>(readJob());
    // An empty result can mean that the link was destroyed during the wait, so this branch must
    // not touch any member.
    if (!read) {
        *reason = DtmMessage("ModbusConnectionLost");
        return std::nullopt;
    }
    if (read->first) {
        *reason = FailureMessage(*read->first, where);
        return std::nullopt;
    }
    std::vector<DeviceParameter> set = parametersOf(read->second);
    // The fresh set also replaces held_, from which reading takes the unit and the range.
    held_ = set;
    return set;
}

std::optional<bool> ModbusTcpLink::readWriteProtectionNow(DtmMessage* reason) {
    // The switch is one of the conditions read with the measured values.
    using Polled = std::pair<std::optional<modbus::DeviceFailure>, modbus::MeasuredValues>;
    const std::string where = address();
    const std::optional<Polled> polled =
        runAndWait<Polled>([description = description_](Worker& worker) {
            Polled result;
            result.first = worker.device.readMeasuredValues(*description, &result.second);
            return result;
        });
    if (!polled) {
        *reason = DtmMessage("ModbusConnectionLost");
        return std::nullopt;
    }
    if (polled->first) {
        *reason = FailureMessage(*polled->first, where);
        return std::nullopt;
    }
    // The same answer refreshes the measured values and diagnostics too, so they match the flag
    // returned.
    takeMeasured(polled->second);
    return writeProtected_;
}

std::optional<DeviceLink::Reading> ModbusTcpLink::reading() const {
    if (!online_)
        return std::nullopt;
    const modbus::MeasuredValueDescription* primary =
        description_->findMeasuredValue(description_->measuredVariable);
    if (primary == nullptr)
        return std::nullopt;
    Reading reading;
    const std::string* value = valueOf(measured_, primary->id);
    // A failed poll empties measured_, so a device that went silent ends here without a reading,
    // although online_ is still true.
    if (value == nullptr || !ParseParameterNumber(*value, &reading.value))
        return std::nullopt;
    reading.unit = primary->unit;
    // A unit parameter takes precedence over the fixed unit. If the held set lacks it, the unit is
    // left empty rather than falling back to the fixed one, which might not fit the value.
    if (!primary->unitParameter.empty()) {
        const DeviceParameter* unit = FindParameter(held_, primary->unitParameter);
        reading.unit = unit == nullptr ? std::string() : unit->value;
    }
    // Ends that are missing or not numbers count as 0 and 1: with no lower end and an upper end of
    // "10", the range is 0 to 10.
    reading.rangeLower = numberOf(held_, description_->rangeLower, 0);
    reading.rangeUpper = numberOf(held_, description_->rangeUpper, 1);
    // The loop current where the device reports one, else as the range gives it.
    reading.outputCurrent = LoopCurrent(reading.value, reading.rangeLower, reading.rangeUpper);
    // Looks for another measured value in mA to replace the computed current; if several have a
    // number, the last one in the description counts. The primary value is left out, as it is the
    // measurement itself even when its unit is mA.
    for (const modbus::MeasuredValueDescription& other : description_->measuredValues) {
        const std::string* current = valueOf(measured_, other.id);
        if (&other != primary && other.unit == "mA" && current != nullptr)
            ParseParameterNumber(*current, &reading.outputCurrent);
    }
    return reading;
}

// No request is sent for this or the two functions below; the outcome carries just the reason.
DeviceLink::Outcome ModbusTcpLink::startLoopTest(double) {
    return notOffered();
}

DeviceLink::Outcome ModbusTcpLink::zeroTrim(std::string_view) {
    return notOffered();
}

DeviceLink::Outcome ModbusTcpLink::resetToFactorySettings(std::string_view) {
    return notOffered();
}

} // namespace calden::pluginframe
