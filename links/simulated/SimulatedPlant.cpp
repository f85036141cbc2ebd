#include "links/simulated/SimulatedPlant.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "dtm/files/FileFailures.h"
#include "platform/AtomicFile.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {

namespace {

constexpr const char* kRootName = "SimulatedPlant";

// Takes as much of `parameters` as the device accepts, one parameter at a time, so that one
// bad value does not cost the others.
void takeValidParameters(SimulatedDevice& device, const std::vector<DeviceParameter>& parameters) {
    DtmMessage ignored;
    if (device.write(parameters, &ignored))
        return;
    for (const DeviceParameter& parameter : parameters)
        device.write({parameter}, &ignored);
}

SimulatedPlant::StoredDevice storedForm(const std::string& tag, const SimulatedDevice& device) {
    SimulatedPlant::StoredDevice stored;
    stored.device = {tag, device.type(), device.address(), device.parameters()};
    stored.reachable = device.reachable;
    stored.connectTimeMs = device.connectTime.count();
    stored.descriptor = device.descriptor;
    stored.message = device.message;
    stored.lastConfigured = device.lastConfigured;
    stored.writeProtected = device.writeProtected;
    stored.zeroTrimmed = device.zeroOffset() == 0;
    stored.diagnostics = device.diagnostics;
    stored.diagnostics.simulationActive = false;
    return stored;
}

// The conditions a store file names (those the table marks as stored), as a list of words.
DeviceDiagnostics readConditions(std::string_view words) {
    DeviceDiagnostics diagnostics;
    while (!words.empty()) {
        const std::size_t end = std::min(words.find(' '), words.size());
        const DiagnosticConditionInfo* info = FindDiagnosticCondition(words.substr(0, end));
        if (info != nullptr && info->stored)
            diagnostics.set(info->condition, true);
        words.remove_prefix(std::min(end + 1, words.size()));
    }
    return diagnostics;
}

std::string writeConditions(const DeviceDiagnostics& diagnostics) {
    std::string words;
    for (const DiagnosticConditionInfo& info : kDiagnosticConditions) {
        if (info.stored && diagnostics.has(info.condition))
            words += (words.empty() ? "" : " ") + std::string(info.id);
    }
    return words;
}

// The store file as read: its document, so that a save changes only what it must and keeps the
// rest (comments, elements it does not read), and the devices it holds with the element each
// was read from.
struct Store {
    XmlDocument document;
    SimulatedPlant::StoredDevices devices;
    std::map<std::string, XmlNode, std::less<>> elements;
};

// Reads the store file; a missing file is an empty plant. False, with the reason, for a file
// that does not load.
bool readStore(const std::string& path, Store* store, DtmMessage* reason) {
    std::error_code missing;
    if (!std::filesystem::exists(path, missing))
        return true;
    XmlDocument& document = store->document;
    const bool loaded = document.load(path);
    if (!loaded || document.documentElement().nodeName() != kRootName) {
        XmlParseError parseError;
        document.getParseError(&parseError);
        *reason = loaded ? DtmMessage("NotAPlantFile") : LoadFailure(parseError);
        return false;
    }
    XmlNodeList elements;
    document.documentElement().selectNodes("Device", &elements);
    for (std::size_t i = 0; i < elements.length(); ++i) {
        const XmlNode element = elements.item(i);
        SimulatedPlant::StoredDevice stored;
        if (!ReadDeviceElement(element, &stored.device) ||
            store->devices.contains(stored.device.tag))
            continue;
        stored.reachable = element.attribute("reachable").value_or("true") != "false";
        const std::string connectTime = element.attribute("connectTimeMs").value_or("");
        unsigned milliseconds = 0;
        const auto [end, failure] = std::from_chars(
            connectTime.data(), connectTime.data() + connectTime.size(), milliseconds);
        stored.connectTimeMs = failure == std::errc() &&
                                       end == connectTime.data() + connectTime.size() &&
                                       milliseconds <= 60000
                                   ? milliseconds
                                   : SimulatedDevice::kDefaultConnectTime.count();
        stored.descriptor = element.attribute("descriptor").value_or("");
        stored.message = element.attribute("message").value_or("");
        stored.lastConfigured = element.attribute("lastConfigured").value_or("");
        stored.writeProtected = element.attribute("writeProtected").value_or("false") == "true";
        stored.zeroTrimmed = element.attribute("zeroTrimmed").value_or("false") == "true";
        stored.diagnostics = readConditions(element.attribute("diagnostics").value_or(""));
        const std::string tag = stored.device.tag;
        store->devices.emplace(tag, std::move(stored));
        store->elements.emplace(tag, element);
    }
    return true;
}

// The element of a device in the store, appended to `root`; the null node when a text cannot
// be kept.
XmlNode writeStoredDevice(XmlNode& root, const SimulatedPlant::StoredDevice& entry) {
    XmlNode element = WriteDeviceElement(root, entry.device);
    if (element.isNull())
        return element;
    if (!entry.reachable)
        element.setAttribute("reachable", "false");
    element.setAttribute("connectTimeMs", std::to_string(entry.connectTimeMs));
    const auto setWhenGiven = [&element](const char* name, const std::string& value) {
        if (!value.empty())
            element.setAttribute(name, value);
    };
    setWhenGiven("descriptor", entry.descriptor);
    setWhenGiven("message", entry.message);
    setWhenGiven("lastConfigured", entry.lastConfigured);
    setWhenGiven("writeProtected", entry.writeProtected ? "true" : "");
    setWhenGiven("zeroTrimmed", entry.zeroTrimmed ? "true" : "");
    setWhenGiven("diagnostics", writeConditions(entry.diagnostics));
    return element;
}

// Puts `fresh` where `old` stands. Comments inside `old` stay, just before it.
void replaceElement(XmlNode& root, const XmlNode& old, const XmlNode& fresh) {
    for (const XmlNode& child : old.childNodes()) {
        if (child.nodeName() == "#comment")
            root.insertBefore(child, old);
    }
    root.insertBefore(fresh, old);
    XmlNode(old).remove();
}

} // namespace

SimulatedPlant::SimulatedPlant(DeviceTypeCatalogue types, std::string storePath)
    : types_(std::move(types)), storePath_(std::move(storePath)) {}

bool SimulatedPlant::load(DtmMessage* reason) {
    if (storePath_.empty())
        return true;
    Store store;
    if (!readStore(storePath_, &store, reason)) {
        storePath_.clear();
        return false;
    }
    for (const auto& [tag, entry] : store.devices) {
        SimulatedDevice device(types_.typeOf(entry.device.type), entry.device.address, tag);
        takeValidParameters(device, entry.device.parameters);
        device.placeProcessInRange();
        device.reachable = entry.reachable;
        device.connectTime = std::chrono::milliseconds{entry.connectTimeMs};
        device.descriptor = entry.descriptor;
        device.message = entry.message;
        device.lastConfigured = entry.lastConfigured;
        if (entry.zeroTrimmed) {
            DtmMessage ignored;
            device.zeroTrim(&ignored);
        }
        device.writeProtected = entry.writeProtected;
        // Taking the stored parameters is no new configuration.
        device.diagnostics = entry.diagnostics;
        devices_.emplace(tag, std::move(device));
    }
    // What the file holds beyond what the devices accept is no change of this plant.
    for (const auto& [tag, device] : devices_)
        stored_[tag] = storedForm(tag, device);
    return true;
}

bool SimulatedPlant::save(DtmMessage* error) {
    if (storePath_.empty())
        return true;
    const DtmMessage failure("PlantNotWritten", {storePath_});
    // The lock makes the store's folder when it is not there yet.
    const auto lock = atomicfile::WriteLock::acquire(storePath_);
    Store current;
    DtmMessage unreadable;
    if (!lock || !readStore(storePath_, &current, &unreadable)) {
        *error = failure;
        return false;
    }
    std::vector<std::pair<std::string, StoredDevice>> changed;
    for (const auto& [tag, device] : devices_) {
        const auto before = stored_.find(tag);
        // A stored device of a type this plant does not know holds none of the parameters the
        // store keeps for it: its element stays as it is.
        if (!device.knownType() && before != stored_.end())
            continue;
        StoredDevice own = storedForm(tag, device);
        if (before == stored_.end() || !(before->second == own))
            changed.emplace_back(tag, std::move(own));
    }

    // The file as it is now, with this plant's changed devices in the places of their elements
    // and its new ones at the end.
    XmlNode root = current.document.documentElement();
    if (root.isNull())
        root = current.document.createDocumentElement(kRootName);
    for (const auto& [tag, own] : changed) {
        const XmlNode element = writeStoredDevice(root, own);
        if (element.isNull()) {
            *error = failure;
            return false;
        }
        if (const auto old = current.elements.find(tag); old != current.elements.end())
            replaceElement(root, old->second, element);
    }
    if (Failed(current.document.save(storePath_, XmlDocument::Layout::Indented))) {
        *error = failure;
        return false;
    }
    for (auto& [tag, own] : changed)
        stored_[tag] = std::move(own);
    return true;
}

SimulatedDevice& SimulatedPlant::deviceFor(const ProjectDevice& projectDevice) {
    auto found = devices_.find(projectDevice.tag);
    if (found == devices_.end()) {
        SimulatedDevice device(types_.typeOf(projectDevice.type), projectDevice.address,
                               projectDevice.tag);
        takeValidParameters(device, projectDevice.parameters);
        device.placeProcessInRange();
        // Commissioned with the project's set: nothing changed since.
        device.diagnostics.configurationChanged = false;
        found = devices_.emplace(projectDevice.tag, std::move(device)).first;
    }
    return found->second;
}

SimulatedDevice* SimulatedPlant::find(std::string_view tag) {
    const auto found = devices_.find(tag);
    return found == devices_.end() ? nullptr : &found->second;
}

} // namespace calden::pluginframe
