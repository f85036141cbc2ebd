#pragma once

#include <string>

#include "dtm/DeviceModel.h"
#include "dtm/DtmMessage.h"
#include "dtm/files/ProjectDataFile.h"

namespace calden::pluginframe {

// A device's whole configuration saved to a file, to be written back to it or to a device of
// the same type that replaces it: who the device was, when the backup was made, and its
// parameter set.
//
// File: <DeviceBackup version="1" savedAt="2026-03-02T08:00:00Z"><Identity manufacturer=".."
// model=".." serialNumber=".." hardwareRevision=".." firmwareRevision=".." descriptor=".."
// message=".." lastConfigured=".."/><Device tag=".." type=".." address="..">
// <Parameter name=".." value=".."/>...</Device></DeviceBackup>
struct DeviceBackup {
    ProjectDevice device;
    DeviceIdentity identity;
    std::string savedAt; // ISO 8601, UTC
    friend bool operator==(const DeviceBackup&, const DeviceBackup&) = default;
};

// Reads and writes a backup file; the reason (a message of the DTM texts that names no file)
// when it fails. Writing is atomic: a failed write leaves the previous file in place.
bool ReadDeviceBackup(const std::string& path, DeviceBackup* backup, DtmMessage* reason);
bool WriteDeviceBackup(const std::string& path, const DeviceBackup& backup, DtmMessage* reason);

} // namespace calden::pluginframe
