/*
 * Converts project data to XML and back. Reading goes from the root through ReadDeviceElement for
 * each device down to readConnection; writing takes the same path through WriteDeviceElement and
 * writeConnection. Each reader fills a local object and moves it out only after its checks have
 * passed, so a failure leaves the caller's object as it was. Writing builds the whole tree in
 * memory first, and the disk is touched only once every device has been stored.
 */
#include "dtm/files/ProjectDataFile.h"

#include <charconv>

#include "dtm/files/FileFailures.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {

namespace {

constexpr const char* kRootName = "PlugInFrameProject";
constexpr const char* kFormatVersion = "1";
constexpr const char* kDescriptionName = "Description";

// A whole decimal number from `minimum` to `maximum`.
bool parseNumber(const std::string& text, std::uint32_t minimum, std::uint32_t maximum,
                 std::uint32_t* number) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so `end` is checked as well: "50x"
    // yields 50 but is refused, as are "", " 50", "+50" and "-1". A number beyond 32 bits comes
    // back as an error instead of wrapping round.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
        value < minimum || value > maximum)
        return false;
    *number = value;
    return true;
}

constexpr const char* kConnectionName = "Connection";
constexpr const char* kModbusTcpKind = "ModbusTcp";
// Unit ids a Modbus TCP device may answer to: 1 to 247 on a serial line behind a gateway, 255
// (or 0) for a device that is itself on the network.
constexpr std::uint32_t kMaxUnitId = 255;

// A missing element is a success that leaves `read` untouched; false is kept for a connection that
// is there but cannot be used.
bool readConnection(const XmlNode& element, std::optional<DeviceConnection>* read) {
    if (element.isNull())
        return true; // reached in the simulated plant
    if (element.attribute("kind").value_or("") != kModbusTcpKind)
        return false;
    ModbusTcpConnection connection;
    connection.host = element.attribute("host").value_or("");
    connection.description = element.attribute("description").value_or("");
    std::uint32_t port = 0;
    std::uint32_t unitId = 0;
    // A missing attribute was read as an empty string, so absent and empty are refused alike. Port
    // "0" or "65536" fails, and so does unit id "256".
    if (connection.host.empty() || connection.description.empty() ||
        !parseNumber(element.attribute("port").value_or(""), 1, 65535, &port) ||
        !parseNumber(element.attribute("unitId").value_or(""), 0, kMaxUnitId, &unitId))
        return false;
    // The casts lose nothing: the upper limits just checked, 65535 and 255, are the largest values
    // the two types hold.
    connection.port = static_cast<std::uint16_t>(port);
    connection.unitId = static_cast<std::uint8_t>(unitId);
    *read = std::move(connection);
    return true;
}

bool writeConnection(XmlNode& device, const ModbusTcpConnection& connection) {
    XmlNode element = device.appendElement(kConnectionName);
    // The chain stops at the first attribute that cannot be stored and leaves the half-filled
    // element under `device`. The caller must then give up the tree, not save it.
    return Succeeded(element.setAttribute("kind", kModbusTcpKind)) &&
           Succeeded(element.setAttribute("host", connection.host)) &&
           Succeeded(element.setAttribute("port", std::to_string(connection.port))) &&
           Succeeded(element.setAttribute("unitId", std::to_string(connection.unitId))) &&
           Succeeded(element.setAttribute("description", connection.description));
}

} // namespace

bool ReadDeviceElement(const XmlNode& element, ProjectDevice* device, DtmMessage* reason) {
    ProjectDevice entry;
    entry.tag = element.attribute("tag").value_or("");
    entry.type = element.attribute("type").value_or("");
    // Tag and address are required, while a missing type is accepted as an empty string. Address
    // "126" passes; "127" or no address fails.
    if (entry.tag.empty() || !parseNumber(element.attribute("address").value_or(""), 0,
                                          kMaxDeviceAddress, &entry.address)) {
        if (reason != nullptr)
            *reason = DtmMessage("InvalidDeviceEntry", {"0", std::to_string(kMaxDeviceAddress)});
        return false;
    }
    // The tag is known to be non-empty from here on, so the message can name the device by it.
    if (!readConnection(element.firstChildElement(kConnectionName), &entry.connection)) {
        if (reason != nullptr)
            *reason = DtmMessage("InvalidConnectionEntry", {entry.tag});
        return false;
    }
    XmlNodeList parameters;
    element.selectNodes("Parameter", &parameters);
    // Parameters keep the order of the file and are not checked: a missing name or value becomes
    // an empty string, and repeated names all stay in the list.
    for (std::size_t p = 0; p < parameters.length(); ++p) {
        const XmlNode parameter = parameters.item(p);
        entry.parameters.push_back(
            {parameter.attribute("name").value_or(""), parameter.attribute("value").value_or("")});
    }
    *device = std::move(entry);
    return true;
}

XmlNode WriteDeviceElement(XmlNode& parent, const ProjectDevice& device) {
    XmlNode element = parent.appendElement("Device");
    bool stored = Succeeded(element.setAttribute("tag", device.tag)) &&
                  Succeeded(element.setAttribute("type", device.type)) &&
                  Succeeded(element.setAttribute("address", std::to_string(device.address)));
    // `stored` is tested first, so no connection is added after a failed attribute. The visitor is
    // generic: a further kind of connection needs its own writeConnection overload to compile
    // here.
    if (device.connection)
        stored =
            stored &&
            std::visit([&](const auto& connection) { return writeConnection(element, connection); },
                       *device.connection);
    for (const DeviceParameter& parameter : device.parameters) {
        XmlNode item = element.appendElement("Parameter");
        stored = stored && Succeeded(item.setAttribute("name", parameter.name)) &&
                 Succeeded(item.setAttribute("value", parameter.value));
    }
    // On failure the incomplete element is still attached to `parent`; the null node is the
    // caller's sign to abandon the whole document.
    return stored ? element : XmlNode();
}

bool ReadProjectData(const std::string& path, ProjectData* data, DtmMessage* reason) {
    XmlDocument document;
    if (!LoadXmlFile(path, &document, reason))
        return false;
    const XmlNode root = document.documentElement();
    // A file can be well-formed XML and still be something else, such as a device backup, whose
    // root is DeviceBackup.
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
        // One bad device fails the whole project, with the reason ReadDeviceElement has set; the
        // devices read before it are dropped with `read`.
        if (!ReadDeviceElement(devices.item(i), &entry, reason))
            return false;
        read.devices.push_back(std::move(entry));
    }
    *data = std::move(read);
    return true;
}

bool WriteProjectData(const std::string& path, const ProjectData& data, DtmMessage* reason) {
    XmlDocument document;
    XmlNode root = document.createDocumentElement(kRootName);
    root.setAttribute("version", kFormatVersion);
    // The order of the test matters: with an empty description appendElement does not run, so no
    // empty element gets into the file.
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
    return WriteXmlFile(path, document, reason);
}

} // namespace calden::pluginframe
