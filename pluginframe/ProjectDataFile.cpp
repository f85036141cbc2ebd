/*
 * Converts between project data in memory and its XML form: a root element with a version, an
 * optional description and a Device element for each device, which in turn holds its Parameter
 * elements. Reading and writing a project both go through the functions for a single device
 * element. Each reader builds its result in a local and hands it over only when all of it was
 * accepted, so the caller's data is unchanged after a failure. The writer completes the document
 * in memory before it turns to the file.
 */
#include "pluginframe/ProjectDataFile.h"

#include <charconv>

#include "pluginframe/FileFailures.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {

namespace {

constexpr const char* kRootName = "PlugInFrameProject";
constexpr const char* kFormatVersion = "1";
constexpr const char* kDescriptionName = "Description";

// Accepts plain decimal digits only, up to kMaxDeviceAddress. "12" gives 12; "12a" fails because
// parsing stops before the end, "-1" and " 12" because from_chars takes neither a sign for an
// unsigned value nor leading blanks, and a number too large for 32 bits through the error code. On
// failure *address is left alone.
bool parseAddress(const std::string& text, std::uint32_t* address) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
        value > kMaxDeviceAddress)
        return false;
    *address = value;
    return true;
}

} // namespace

// A tag and a valid address are required; a missing address is read as "" and so refused. A
// missing type, or a parameter without name or value, is kept as an empty string.
bool ReadDeviceElement(const XmlNode& element, ProjectDevice* device) {
    ProjectDevice entry;
    entry.tag = element.attribute("tag").value_or("");
    entry.type = element.attribute("type").value_or("");
    if (entry.tag.empty() ||
        !parseAddress(element.attribute("address").value_or(""), &entry.address))
        return false;
    XmlNodeList parameters;
    element.selectNodes("Parameter", &parameters);
    for (std::size_t p = 0; p < parameters.length(); ++p) {
        const XmlNode parameter = parameters.item(p);
        entry.parameters.push_back(
            {parameter.attribute("name").value_or(""), parameter.attribute("value").value_or("")});
    }
    *device = std::move(entry);
    return true;
}

// Returns a null node when some text could not be stored. The element has been appended to
// `parent` by then, so the caller must give up the whole document.
XmlNode WriteDeviceElement(XmlNode& parent, const ProjectDevice& device) {
    XmlNode element = parent.appendElement("Device");
    bool stored = Succeeded(element.setAttribute("tag", device.tag)) &&
                  Succeeded(element.setAttribute("type", device.type)) &&
                  Succeeded(element.setAttribute("address", std::to_string(device.address)));
    for (const DeviceParameter& parameter : device.parameters) {
        XmlNode item = element.appendElement("Parameter");
        stored = stored && Succeeded(item.setAttribute("name", parameter.name)) &&
                 Succeeded(item.setAttribute("value", parameter.value));
    }
    return stored ? element : XmlNode();
}

bool ReadProjectData(const std::string& path, ProjectData* data, DtmMessage* reason) {
    XmlDocument document;
    if (!LoadXmlFile(path, &document, reason))
        return false;
    const XmlNode root = document.documentElement();
    if (root.nodeName() != kRootName) {
        *reason = DtmMessage("NotAProjectFile");
        return false;
    }
    ProjectData read;
    read.description = root.firstChildElement(kDescriptionName).text();
    XmlNodeList devices;
    root.selectNodes("Device", &devices);
    for (std::size_t i = 0; i < devices.length(); ++i) {
        ProjectDevice entry;
        // One bad entry refuses the whole project, so no device is dropped silently. The message
        // carries the permitted address range, from 0 to the maximum.
        if (!ReadDeviceElement(devices.item(i), &entry)) {
            *reason = DtmMessage("InvalidDeviceEntry", {"0", std::to_string(kMaxDeviceAddress)});
            return false;
        }
        read.devices.push_back(std::move(entry));
    }
    *data = std::move(read);
    return true;
}

bool WriteProjectData(const std::string& path, const ProjectData& data, DtmMessage* reason) {
    XmlDocument document;
    XmlNode root = document.createDocumentElement(kRootName);
    root.setAttribute("version", kFormatVersion);
    if (!data.description.empty() &&
        Failed(root.appendElement(kDescriptionName).appendText(data.description))) {
        *reason = DtmMessage("UnstorableDescription");
        return false;
    }
    for (const ProjectDevice& device : data.devices) {
        if (WriteDeviceElement(root, device).isNull()) {
            *reason = DtmMessage("UnstorableValue", {device.tag});
            return false;
        }
    }
    // The path is used here for the first time: a description or value refused above leaves a file
    // already there as it was.
    return WriteXmlFile(path, document, reason);
}

} // namespace calden::pluginframe
