#include "pluginframe/ProjectDataFile.h"

#include <charconv>

#include "platform/AtomicFile.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {

namespace {

constexpr const char* kRootName = "PlugInFrameProject";
constexpr const char* kFormatVersion = "1";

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

bool ReadProjectData(const std::string& path, ProjectData* data, std::string* error) {
    XmlDocument document;
    if (!document.load(path)) {
        XmlParseError parseError;
        document.getParseError(&parseError);
        *error = "The project file \"" + path + "\" cannot be read: " + parseError.reason;
        return false;
    }
    const XmlNode root = document.documentElement();
    if (root.nodeName() != kRootName) {
        *error = "\"" + path + "\" is not a project file of the device configuration.";
        return false;
    }
    ProjectData read;
    XmlNodeList devices;
    root.selectNodes("Device", &devices);
    for (std::size_t i = 0; i < devices.length(); ++i) {
        ProjectDevice entry;
        if (!ReadDeviceElement(devices.item(i), &entry)) {
            *error = "The project file \"" + path +
                     "\" names a device without tag or with an address outside 0 to 126.";
            return false;
        }
        read.devices.push_back(std::move(entry));
    }
    *data = std::move(read);
    return true;
}

bool WriteProjectData(const std::string& path, const ProjectData& data, std::string* error,
                      std::string* reason) {
    XmlDocument document;
    XmlNode root = document.createDocumentElement(kRootName);
    root.setAttribute("version", kFormatVersion);
    std::string why;
    for (const ProjectDevice& device : data.devices) {
        if (WriteDeviceElement(root, device).isNull()) {
            why = "a value of the device \"" + device.tag +
                  "\" holds characters that a project file cannot keep";
            break;
        }
    }
    // The system's reason tells a read-only folder from a full disk: they call for different
    // actions.
    if (why.empty()) {
        const std::string text = document.xml();
        if (text.empty() || path.empty())
            why = "unknown error";
        else if (const std::error_code failure = atomicfile::replaceFile(path, text))
            why = failure.message();
        else
            return true;
    }
    *error = "The project file \"" + path + "\" could not be written: " + why;
    if (reason != nullptr)
        *reason = why;
    return false;
}

} // namespace calden::pluginframe
