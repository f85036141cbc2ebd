#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dtm/DeviceModel.h"
#include "dtm/DtmMessage.h"

namespace calden::pluginframe {

// How a DTM reaches its device in the field: in the simulated plant (SimulatedLink) or over
// the plant network (ModbusTcpLink). What takes time finishes later, from the event loop,
// through the callback it was given; a callback is never called from within the call that
// started the work, except by finishNow().
class DeviceLink {
public:
    virtual ~DeviceLink() = default;

    // How a piece of work on the device ended. `reason` says why it was not done; `note` is
    // something to tell after it was (a store that could not be written); `written` are the
    // parameters a write that broke off had already stored in the device, `notWritten` those
    // that still hold what they held, `unknown` those of which nobody knows; `uncertain` says
    // that the write's answer was lost and the lists come from reading the device back; `held`
    // is the device's whole set after a change that was done.
    struct Outcome {
        bool done = false;
        DtmMessage reason;
        std::optional<DtmMessage> note;
        std::vector<std::string> written;
        std::vector<std::string> notWritten;
        std::vector<std::string> unknown;
        bool uncertain = false;
        std::optional<std::vector<DeviceParameter>> held;
    };
    struct ReadOutcome {
        Outcome outcome;
        std::vector<DeviceParameter> parameters;
    };
    using Progress = std::function<void(int percent)>;

    // Starts a connection; `done` tells whether the device answered (identity() and
    // writeProtected() then hold what it said, the outcome's `held` the set it holds, read as
    // it came online). `address` names the device in messages.
    virtual void connect(std::function<void(Outcome)> done) = 0;
    // Ends the connection at once: pending work is dropped without its callback.
    virtual void disconnect() = 0;
    // Where the device is, for messages ("12", "10.0.0.7:502 unit 1").
    virtual std::string address() const = 0;
    // What the user is told as a connection starts ("Connecting": the tag and address()).
    virtual DtmMessage connectingNotice(const std::string& tag) const {
        return DtmMessage("Connecting", {tag, address()});
    }

    // Reads the device's parameter set, or writes `set` to it, reporting progress in percent.
    virtual void readParameters(Progress progress, std::function<void(ReadOutcome)> done) = 0;
    virtual void writeParameters(std::vector<DeviceParameter> set, Progress progress,
                                 std::function<void(Outcome)> done) = 0;
    // Makes a running read or write end now and calls its callback before returning (the
    // project closes under it). Nothing when none runs.
    virtual void finishNow() = 0;
    // Reads the device's set at once, e.g. to compare it before writing; the window stays
    // responsive meanwhile. Nothing, with the reason, when the device did not answer.
    virtual std::optional<std::vector<DeviceParameter>> readParametersNow(DtmMessage* reason) = 0;

    // What the device said when it came online, and since.
    virtual std::optional<DeviceIdentity> identity() const = 0;
    virtual bool writeProtected() const = 0;
    // Reads the device's write-protection switch now, before a write: a switch turned after
    // the connection counts. Nothing, with the reason, when the device did not answer.
    virtual std::optional<bool> readWriteProtectionNow(DtmMessage* reason) = 0;
    virtual DeviceDiagnostics diagnostics() const = 0;

    // The device's reading while online, in the unit it holds.
    struct Reading {
        double value = 0;
        std::string unit;
        double rangeLower = 0;
        double rangeUpper = 1;
        double outputCurrent = 4; // mA
        bool loopTestActive = false;
    };
    virtual std::optional<Reading> reading() const = 0;
    // False while online when the device stopped answering the reads of its measured values;
    // what it said of itself before is then no longer its state.
    virtual bool answering() const = 0;

    // Service functions; a device that has none refuses them with the reason.
    virtual Outcome startLoopTest(double milliamps) = 0;
    virtual void endLoopTest() = 0;
    virtual bool loopTestActive() const = 0;
    virtual Outcome zeroTrim(std::string_view today) = 0;
    virtual Outcome resetToFactorySettings(std::string_view today) = 0;
};

} // namespace calden::pluginframe
