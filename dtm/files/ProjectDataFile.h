#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dtm/DeviceModel.h"
#include "dtm/DtmMessage.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {

// The content of a project data file (".pfr"): the devices, and the engineer's own description
// of the project (element `Description`, optional: files written before it existed have none).
struct ProjectData {
    std::vector<ProjectDevice> devices;
    std::string description{}; // {}: initialisers that name only the devices stay valid
    friend bool operator==(const ProjectData&, const ProjectData&) = default;
};

// Bus addresses a device can have.
inline constexpr std::uint32_t kMaxDeviceAddress = 126;

// One device as an element `Device` (attributes tag, type, address; an optional `Connection`
// child with kind="ModbusTcp", host, port, unitId and description; a `Parameter` child with
// name and value per parameter), as project files and the file of the simulated plant hold it.
// Reading fails for a device without tag, with an address out of range or with a connection
// that names no host or description, or a port or unit id out of range; writing gives the null
// node when a text holds characters that XML cannot keep (IsXmlText). `reason`, when given,
// says why a device was not read ("InvalidDeviceEntry", "InvalidConnectionEntry").
bool ReadDeviceElement(const XmlNode& element, ProjectDevice* device, DtmMessage* reason = nullptr);
XmlNode WriteDeviceElement(XmlNode& parent, const ProjectDevice& device);

// Reads a project data file. False, with the reason for the user in `reason` (a message of the
// DTM texts that names no file: the caller's message names it), when the file does not load
// or is not a project of this kind; `data` is then left as it was.
bool ReadProjectData(const std::string& path, ProjectData* data, DtmMessage* reason);

// Writes a project data file atomically (atomicfile::replaceFile): a failed write leaves the
// previous file in place. A value that a project file cannot keep fails the write. On failure
// `reason` says why, as ReadProjectData does.
bool WriteProjectData(const std::string& path, const ProjectData& data, DtmMessage* reason);

} // namespace calden::pluginframe
