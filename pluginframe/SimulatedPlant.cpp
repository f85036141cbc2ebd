/*
 * Keeps simulated devices by tag and carries them between runs in an XML store. load() fills the
 * map from the file, deviceFor() adds devices as projects name them, and save() writes the whole
 * map back. Load before asking for devices: a tag already in the map is kept and its stored
 * element skipped. An empty store path turns both load() and save() into successful no-ops.
 */
#include "pluginframe/SimulatedPlant.h"

#include <charconv>
#include <filesystem>

#include "xml/XmlDocument.h"

namespace calden::pluginframe {

namespace {

constexpr const char* kRootName = "SimulatedPlant";

// Takes as much of `parameters` as the device accepts, one parameter at a time, so that one
// bad value does not cost the others.
void takeValidParameters(SimulatedDevice& device, const std::vector<DeviceParameter>& parameters) {
    std::string ignored;
    // The full set goes first because write() judges both range ends together: 20 and 30 pass as a
    // pair over a default range of 0 to 16, whereas 20 alone is refused against 16.
    if (device.write(parameters, &ignored))
        return;
    for (const DeviceParameter& parameter : parameters)
        device.write({parameter}, &ignored);
}

} // namespace

SimulatedPlant::SimulatedPlant(std::string storePath) : storePath_(std::move(storePath)) {}

bool SimulatedPlant::load(std::string* error) {
    if (storePath_.empty())
        return true;
    std::error_code missing;
    if (!std::filesystem::exists(storePath_, missing))
        return true;
    XmlDocument document;
    const bool loaded = document.load(storePath_);
    if (!loaded || document.documentElement().nodeName() != kRootName) {
        *error = "The simulated plant \"" + storePath_ + "\" cannot be read";
        if (!loaded) {
            XmlParseError parseError;
            document.getParseError(&parseError);
            *error += ": " + parseError.reason;
        }
        // Cleared only after the message has used the path. From here on save() returns early and
        // leaves the unreadable file as it is.
        storePath_.clear();
        return false;
    }
    XmlNodeList elements;
    document.documentElement().selectNodes("Device", &elements);
    for (std::size_t i = 0; i < elements.length(); ++i) {
        const XmlNode element = elements.item(i);
        ProjectDevice stored;
        // An unreadable element is skipped without failing the load; of two elements with the same
        // tag the first wins.
        if (!ReadDeviceElement(element, &stored) || devices_.contains(stored.tag))
            continue;
        SimulatedDevice device(stored.type, stored.address);
        takeValidParameters(device, stored.parameters);
        // Only the exact text "false" makes a device unreachable; a missing attribute or other
        // text leaves it reachable.
        device.reachable = element.attribute("reachable").value_or("true") != "false";
        const std::string connectTime = element.attribute("connectTimeMs").value_or("");
        unsigned milliseconds = 0;
        const auto [end, failure] = std::from_chars(
            connectTime.data(), connectTime.data() + connectTime.size(), milliseconds);
        // The whole text must be a number of at most 60000. "1500" is taken; "", "-5", "1500ms"
        // and "60001" leave the default of 500 ms.
        if (failure == std::errc() && end == connectTime.data() + connectTime.size() &&
            milliseconds <= 60000)
            device.connectTime = std::chrono::milliseconds{milliseconds};
        devices_.emplace(stored.tag, std::move(device));
    }
    return true;
}

bool SimulatedPlant::save(std::string* error) const {
    if (storePath_.empty())
        return true;
    XmlDocument document;
    XmlNode root = document.createDocumentElement(kRootName);
    for (const auto& [tag, device] : devices_) {
        XmlNode element =
            WriteDeviceElement(root, {tag, device.type(), device.address(), device.parameters()});
        if (!device.reachable)
            element.setAttribute("reachable", "false");
        element.setAttribute("connectTimeMs", std::to_string(device.connectTime.count()));
    }
    // A failure here is not reported, since the save below then fails and gives the reason. A bare
    // file name has an empty parent path, which needs no directory.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(storePath_).parent_path(), ignored);
    if (Failed(document.save(storePath_))) {
        *error = "The simulated plant \"" + storePath_ + "\" could not be written.";
        return false;
    }
    return true;
}

// For a known tag the project's type, address and parameters are not looked at: the device keeps
// what it holds. The reference stays valid when more devices are added, because a std::map does
// not move its elements.
SimulatedDevice& SimulatedPlant::deviceFor(const ProjectDevice& projectDevice) {
    auto found = devices_.find(projectDevice.tag);
    if (found == devices_.end()) {
        SimulatedDevice device(projectDevice.type, projectDevice.address);
        takeValidParameters(device, projectDevice.parameters);
        found = devices_.emplace(projectDevice.tag, std::move(device)).first;
    }
    return found->second;
}

// Unlike deviceFor(), this never creates a device; an unknown tag gives null.
SimulatedDevice* SimulatedPlant::find(std::string_view tag) {
    const auto found = devices_.find(tag);
    return found == devices_.end() ? nullptr : &found->second;
}

} // namespace calden::pluginframe
