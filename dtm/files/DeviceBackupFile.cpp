/*
 * Reads and writes a device backup as an XML document: a root element holding an identity and one
 * device. One table of attribute names and members drives both directions, so a field added there
 * is both written and read back. Failures return false, with the reason set here or left to the
 * XML helper that was called.
 */
#include "dtm/files/DeviceBackupFile.h"

#include <array>

#include "dtm/files/FileFailures.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {

namespace {

constexpr const char* kRootName = "DeviceBackup";
constexpr const char* kFormatVersion = "1";

// The identity's fields by their attribute names.
constexpr std::array<std::pair<const char*, std::string DeviceIdentity::*>, 8> kIdentityFields = {{
    {"manufacturer", &DeviceIdentity::manufacturer},
    {"model", &DeviceIdentity::model},
    {"serialNumber", &DeviceIdentity::serialNumber},
    {"hardwareRevision", &DeviceIdentity::hardwareRevision},
    {"firmwareRevision", &DeviceIdentity::firmwareRevision},
    {"descriptor", &DeviceIdentity::descriptor},
    {"message", &DeviceIdentity::message},
    {"lastConfigured", &DeviceIdentity::lastConfigured},
}};

} // namespace

bool ReadDeviceBackup(const std::string& path, DeviceBackup* backup, DtmMessage* reason) {
    XmlDocument document;
    if (!LoadXmlFile(path, &document, reason))
        return false;
    const XmlNode root = document.documentElement();
    XmlNodeList devices;
    root.selectNodes("Device", &devices);
    // The root's name and exactly one Device child mark a backup; none or two are refused.
    if (root.nodeName() != kRootName || devices.length() != 1) {
        *reason = DtmMessage("NotABackupFile");
        return false;
    }
    // Filled apart from *backup, so that a failed read leaves the caller's object as it was.
    DeviceBackup read;
    if (!ReadDeviceElement(devices.item(0), &read.device)) {
        *reason = DtmMessage("InvalidDeviceEntry", {"0", std::to_string(kMaxDeviceAddress)});
        return false;
    }
    read.savedAt = root.attribute("savedAt").value_or("");
    // The identity is optional: without the element its fields keep their defaults, and a single
    // missing attribute reads as empty.
    if (XmlNode identity;
        root.selectSingleNode("Identity", &identity) == S_OK && !identity.isNull()) {
        for (const auto& [name, field] : kIdentityFields)
            read.identity.*field = identity.attribute(name).value_or("");
    }
    // The tag is not in the field table; it comes from the device element, so the two cannot
    // disagree.
    read.identity.tag = read.device.tag;
    *backup = std::move(read);
    return true;
}

bool WriteDeviceBackup(const std::string& path, const DeviceBackup& backup, DtmMessage* reason) {
    XmlDocument document;
    XmlNode root = document.createDocumentElement(kRootName);
    root.setAttribute("version", kFormatVersion);
    root.setAttribute("savedAt", backup.savedAt);
    XmlNode identity = root.appendElement("Identity");
    for (const auto& [name, field] : kIdentityFields) {
        // A value the document refuses ends the write before WriteXmlFile is reached, so the file
        // at the path is not touched.
        if (Failed(identity.setAttribute(name, backup.identity.*field))) {
            *reason = DtmMessage("UnstorableValue", {backup.device.tag});
            return false;
        }
    }
    if (WriteDeviceElement(root, backup.device).isNull()) {
        *reason = DtmMessage("UnstorableValue", {backup.device.tag});
        return false;
    }
    return WriteXmlFile(path, document, reason);
}

} // namespace calden::pluginframe
