#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dtm/CallbackGuard.h"
#include "dtm/DeviceLink.h"
#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "dtm/Scheduler.h"
#include "dtm/files/ProjectDataFile.h"

namespace calden::pluginframe {

// The DTM of one device of the open project: it holds the device's offline parameter set and
// its state, connects to and disconnects from the device in the field, and moves parameter
// sets between the two. Connections and transfers take time: they finish later, from the
// scheduler, and report through the observer.
//
// States: configured after opening; connect: goingonline, then online or, when the device
// does not answer, configured again (and notAnswering()); disconnect: goingoffline, then
// configured.
class DeviceDtm {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        // state() has just changed.
        virtual void dtmStateChanged(DeviceDtm& dtm) = 0;
        // A sentence for the user about what the DTM did.
        virtual void dtmNotice(DeviceDtm& dtm, const std::string& text) = 0;
        // Progress of a transfer in percent; -1 when the transfer has ended.
        virtual void dtmProgress(DeviceDtm& dtm, int percent) = 0;
        // The offline parameter set was replaced from the device.
        virtual void dtmParametersChanged(DeviceDtm& dtm) = 0;
        // A Load read `held` from the device, which differs from the offline set: true when
        // it may replace the offline set (the user saw the differences and confirmed).
        virtual bool dtmReviewLoad(DeviceDtm& dtm, const std::vector<DeviceParameter>& held) = 0;
    };

    // How long the steps take that do not depend on the device.
    static constexpr std::chrono::milliseconds kDisconnectTime{200};

    // A device reached through `link`, whose parameters `type` describes.
    DeviceDtm(ProjectDevice device, DeviceType type, std::unique_ptr<DeviceLink> link,
              Scheduler& scheduler, const DtmTexts& texts, Observer& observer);
    ~DeviceDtm();
    DeviceDtm(const DeviceDtm&) = delete;
    DeviceDtm& operator=(const DeviceDtm&) = delete;

    const ProjectDevice& device() const { return device_; }
    // What the device's parameters may hold.
    const DeviceType& deviceType() const { return type_; }
    const std::string& tag() const { return device_.tag; }
    std::string_view state() const { return state_; }
    bool online() const;
    bool transferRunning() const { return transferRunning_; }
    // Whether the last connection attempt got no answer from the device; cleared when the next
    // connection starts or the user disconnects.
    bool notAnswering() const { return notAnswering_; }
    // Online, but the device stopped answering the reads of its measured values.
    bool silent() const;
    // Tells the user once when the device stops answering while online, and once when it
    // answers again; called as the measured values are read.
    void followAnswering();

    // Whether the offline set changed since it was opened or last saved.
    bool modified() const { return modified_; }
    void markSaved();
    // The parameters whose offline value differs from the one last opened or saved.
    std::vector<std::string> unsavedParameters() const;

    // Enters "configured" (after the project opened).
    void configure();
    // Changes one value of the offline set.
    void setParameter(const std::string& name, const std::string& value);

    // Start a connection or disconnection. Asking for what is already under way, or already
    // the case, changes nothing.
    void connect();
    void disconnect();

    // Start reading the device's set into the offline set ("Upload"), or writing the offline
    // set, or another set of this device's type (a backup), to the device ("Download"). False,
    // with a notice, when the device is not online or a transfer is already running. A read
    // set that differs from the offline set replaces it only when the observer agrees
    // (dtmReviewLoad).
    bool upload();
    bool download(std::optional<std::vector<DeviceParameter>> set = std::nullopt);

    // Reads the device's set now, e.g. to compare it before writing; nothing when the device
    // is not online or a transfer runs.
    std::optional<std::vector<DeviceParameter>> readDeviceParameters();

    // How a transfer that was made to finish at once ended.
    struct CompletedTransfer {
        bool upload = false; // read from the device, else written to it
        bool taken = true;   // upload: the set read replaced the offline set
        bool stored = true;  // download: false when the device refused the set
        std::string refusal; // the device's reason, in the language of the moment
    };
    // Completes the running transfer now, its remaining steps without waiting (e.g. when the
    // project closes under it); nothing when no transfer runs.
    std::optional<CompletedTransfer> completeTransferNow();

    // The device's reading while online, with the unit and range the device itself holds.
    struct Reading {
        double value = 0;
        std::string unitParameter;
        std::string unit;
        double rangeLower = 0;
        double rangeUpper = 1;
        double outputCurrent = 4; // mA
        bool loopTestActive = false;
    };
    std::optional<Reading> reading() const;

    // Who the device is, as read when it last came online; nothing before it ever did.
    const std::optional<DeviceIdentity>& identity() const { return identity_; }
    // What the device reports about itself while online.
    std::optional<DeviceDiagnostics> diagnostics() const;
    // Whether the device's write protection is on, as last read: while online as the link
    // last learnt it, offline as it was when the device went.
    bool writeProtected() const;
    // Reads the write protection again now, as every write does before it asks anything.
    // Nothing, with a notice, when the device is not online or did not answer.
    std::optional<bool> readWriteProtection();

    // The device's parameter set as first read from it after the project opened (as found:
    // read as the device came online), and as it was last read from or written to it (as
    // left); nothing until then.
    const std::optional<std::vector<DeviceParameter>>& asFound() const { return asFound_; }
    const std::optional<std::vector<DeviceParameter>>& asLeft() const { return asLeft_; }

    // Service functions, on a device that is online and not busy with a transfer. False, with
    // a notice that says why, when the device cannot do it.
    bool startLoopTest(double milliamps);
    void endLoopTest(); // nothing when no loop test runs
    bool loopTestActive() const;
    bool zeroTrim();
    bool resetToFactorySettings(); // the offline set is not touched

private:
    enum class Transfer { Upload, Download };
    bool startTransfer(Transfer transfer);
    // A set read from the device with each number that equals the project's written as the
    // project writes it ("10" read, "10.0" in the project): spelling alone is no difference.
    std::vector<DeviceParameter> inProjectSpelling(std::vector<DeviceParameter> held) const;
    // Notes what was read from the device: the first read after opening is the set as found.
    void beginReadNow();
    void endReadNow();
    void noteRead(const std::vector<DeviceParameter>& held);
    void transferProgress(int percent);
    void uploaded(DeviceLink::ReadOutcome read);
    void downloaded(DeviceLink::Outcome outcome);
    // The notice of a write that failed: why, and what the device holds of the set where a part
    // may have been written.
    std::string writeFailed(const DeviceLink::Outcome& outcome, const std::string& reason) const;
    void enter(std::string_view state);
    // A callback that runs `task` unless this DTM is gone or the connection changed meanwhile.
    template <typename Argument>
    std::function<void(Argument)> whileCurrent(void (DeviceDtm::*task)(Argument));
    // Runs `task` after `delay` unless this DTM is gone or the connection changed meanwhile.
    void later(std::chrono::milliseconds delay, void (DeviceDtm::*task)());
    void connectionAnswered(DeviceLink::Outcome outcome);
    void disconnected();
    // Whether a transfer or a service function may start now: online and no transfer running;
    // a notice when not.
    bool readyForDeviceWork();
    // Tells the outcome of a service function; true when it was done.
    bool serviceDone(const DeviceLink::Outcome& outcome, std::string_view doneMessage);
    std::string today() const;

    ProjectDevice device_;
    DeviceType type_;
    std::vector<DeviceParameter> saved_; // the set as last opened or saved
    std::optional<DeviceIdentity> identity_;
    bool writeProtected_ = false;
    std::optional<std::vector<DeviceParameter>> asFound_;
    std::optional<std::vector<DeviceParameter>> asLeft_;
    std::unique_ptr<DeviceLink> link_;
    Scheduler& scheduler_;
    const DtmTexts& texts_;
    Observer& observer_;
    std::string state_;
    bool modified_ = false;
    bool notAnswering_ = false;
    bool silenceTold_ = false; // the user was told that the online device stopped answering
    bool transferRunning_ = false;
    Transfer transfer_ = Transfer::Upload;
    // How the last transfer ended, for completeTransferNow.
    std::optional<CompletedTransfer> completed_;
    bool restoring_ = false; // the running download writes a backup's set
    // Renewed with every connection change: a pending step of an older one is dropped. Last,
    // so that it goes first.
    CallbackGuard attempt_;
};

} // namespace calden::pluginframe
