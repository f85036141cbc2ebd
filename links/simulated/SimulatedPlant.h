#pragma once

#include <map>
#include <string>
#include <string_view>

#include "dtm/DeviceTypeCatalogue.h"
#include "dtm/files/ProjectDataFile.h"
#include "links/simulated/SimulatedDevice.h"

namespace calden::pluginframe {

// The field as the simulation plays it: every device by its tag, with the parameter set it
// holds, whether it answers and how long a connection takes. What a device holds outlives the
// project that talked to it; with a store file it also outlives the program, as a real
// device's memory does.
//
// Store file: <SimulatedPlant><Device tag=".." type=".." address=".." reachable="false"
// connectTimeMs="1500" descriptor=".." message=".." lastConfigured="2026-03-02"
// writeProtected="true" zeroTrimmed="true" diagnostics="SensorFault OutOfRange
// ConfigurationChanged"><Parameter name=".." value=".."/>...</Device></SimulatedPlant>;
// every attribute after `address` is optional.
class SimulatedPlant {
public:
    // Its devices are of the types of `types` (a device of a type it does not know holds no
    // parameters). `storePath` empty: the plant lives in memory only.
    explicit SimulatedPlant(DeviceTypeCatalogue types, std::string storePath = {});

    const DeviceTypeCatalogue& types() const { return types_; }

    // Reads the store file. A missing file is an empty plant. A file that does not load gives
    // false with the reason (a message of the DTM texts that names no file, for "PlantNotRead");
    // the plant then stays in memory only, so the file is never overwritten.
    bool load(DtmMessage* reason);
    // Writes the devices this plant changed since it read or wrote the store into the store
    // file as it is now, under a lock shared by every process: two programs that share the
    // store keep each other's changes. A changed device's element is written afresh in its
    // place (comments inside it move to just before it), a new device's at the end; everything
    // else in the file, comments included, stays, and the file is written indented
    // (XmlDocument::Layout::Indented). Atomic; nothing to do without a store file. A store that
    // no longer loads is not overwritten, nor is the element of a stored device of a type the
    // plant does not know. A failed save gives the whole message to show
    // ("PlantNotWritten").
    bool save(DtmMessage* error);

    // The device with the tag of `projectDevice`; a device met for the first time is made with
    // the project's type and address and takes the project's parameter set as far as it is
    // valid, as if it had been commissioned with it.
    SimulatedDevice& deviceFor(const ProjectDevice& projectDevice);
    SimulatedDevice* find(std::string_view tag);

    // A device as the store file holds it.
    struct StoredDevice {
        ProjectDevice device;
        bool reachable = true;
        std::chrono::milliseconds::rep connectTimeMs = SimulatedDevice::kDefaultConnectTime.count();
        std::string descriptor;
        std::string message;
        std::string lastConfigured;
        bool writeProtected = false;
        bool zeroTrimmed = false;
        // A loop test is never stored: it ends with the connection that started it.
        DeviceDiagnostics diagnostics;
        friend bool operator==(const StoredDevice&, const StoredDevice&) = default;
    };
    using StoredDevices = std::map<std::string, StoredDevice, std::less<>>;

private:
    DeviceTypeCatalogue types_;
    std::string storePath_;
    std::map<std::string, SimulatedDevice, std::less<>> devices_;
    // Each device as this plant last read or wrote it: what differs from it is this plant's
    // own change.
    StoredDevices stored_;
};

} // namespace calden::pluginframe
