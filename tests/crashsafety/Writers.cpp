/*
 * Builds one Writer for each kind of file, pairing a save of a numbered version with a reader that
 * recovers the number. The number is hidden in ordinary content: a setting, a note, a device tag
 * or a range limit. Each save or read builds its objects anew from the folder path, so nothing is
 * carried in memory from one call to the next.
 */
#include "Writers.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "dtm/files/ProjectDataFile.h"
#include "links/simulated/SimulatedPlant.h"
#include "platform/Registry.h"
#include "projects/ProjectFiles.h"
#include "support/ShippedDeviceTypes.h"

namespace calden::test {

namespace {

constexpr const char* kKey = "Software\\Tolvik\\Varnel Sendaro";

// Accepts the text only when all of it is the prefix followed by an int. With the prefix "PT-",
// "PT-12" gives 12, while "PT-", "PT-12x" and a number too large for int give none, so a damaged
// value is not taken for a version.
std::optional<int> number(std::string_view text, std::string_view prefix = {}) {
    if (!text.starts_with(prefix))
        return std::nullopt;
    text.remove_prefix(prefix.size());
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Points every hive file into the test's folder, so that two stores made for the same folder work
// on the same files.
SettingsStore storeIn(const std::string& folder) {
    HiveLocations locations;
    locations.machineCandidates = {folder + "/machine.reg"};
    locations.userFile = folder + "/user.reg";
    locations.classesFile = folder + "/classes.reg";
    return SettingsStore(std::move(locations));
}

Writer settings() {
    return {"settings",
            "user.reg",
            {"user.reg.lock"},
            [](const std::string& folder, int version) {
                SettingsStore store(storeIn(folder));
                RegistryKey key;
                return store.createKey(HKEY_CURRENT_USER, kKey, &key) == RegStatus::Ok &&
                       key.setDWord("CurrentLanguage", static_cast<std::uint32_t>(version)) ==
                           RegStatus::Ok;
            },
            [](const std::string& folder) -> std::optional<int> {
                SettingsStore store(storeIn(folder));
                RegistryKey key;
                // Opened for reading and not created, so a missing key gives no version.
                if (store.openKey(HKEY_CURRENT_USER, kKey, KeyAccess::Read, &key) != RegStatus::Ok)
                    return std::nullopt;
                const auto value = key.readDWord("CurrentLanguage");
                return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
            }};
}

// Repeats the version in the note of all 20 devices, so that a file mixing two saves equals the
// data of neither.
pluginframe::ProjectData projectData(int version) {
    pluginframe::ProjectData data;
    for (int device = 0; device < 20; ++device)
        data.devices.push_back(
            {"PT-" + std::to_string(device),
             "PressureTransmitter",
             static_cast<std::uint32_t>(device),
             {{"RangeLower", "0"}, {"Note", "version " + std::to_string(version)}}});
    return data;
}

Writer projectDataFile() {
    return {"project data file",
            "Pump.pfr",
            {},
            [](const std::string& folder, int version) {
                pluginframe::DtmMessage error;
                return pluginframe::WriteProjectData(folder + "/Pump.pfr", projectData(version),
                                                     &error);
            },
            [](const std::string& folder) -> std::optional<int> {
                pluginframe::ProjectData data;
                pluginframe::DtmMessage error;
                if (!pluginframe::ReadProjectData(folder + "/Pump.pfr", &data, &error))
                    return std::nullopt;
                // Parameter 1 is the note because projectData() lists it after RangeLower;
                // changing that order means changing this index.
                const std::optional<int> version =
                    number(data.devices.at(0).parameters.at(1).value, "version ");
                // The first note only suggests a version. If it says 3, the whole file must equal
                // projectData(3), or it counts as unreadable.
                return version && data == projectData(*version) ? version : std::nullopt;
            }};
}

Writer projectDescription() {
    return {"project description",
            "Pump.qmx",
            {},
            [](const std::string& folder, int version) {
                ProjectEntry entry;
                entry.name = "Pump";
                entry.deviceTag = "PT-" + std::to_string(version);
                entry.offlineDlg = "OfflineParameters";
                return Succeeded(WriteProjectDescription(entry, folder + "/Pump.qmx"));
            },
            [](const std::string& folder) -> std::optional<int> {
                ProjectEntry entry;
                XmlParseError error;
                // The fixed fields are checked as well, so a description that parses but has lost
                // its name or dialog gives no version.
                if (Failed(ReadProjectDescription(folder + "/Pump.qmx", &entry, &error)) ||
                    entry.name != "Pump" || entry.offlineDlg != "OfflineParameters")
                    return std::nullopt;
                return number(entry.deviceTag, "PT-");
            }};
}

Writer simulatedPlant() {
    // The save function below captures this by value because it outlives this call.
    const pluginframe::ProjectDevice pump{"PT-101", "PressureTransmitter", 5, {}};
    return {"simulated plant",
            "plant.xml",
            {"plant.xml.lock"},
            [pump](const std::string& folder, int version) {
                pluginframe::SimulatedPlant plant(ShippedDeviceTypes(), folder + "/plant.xml");
                pluginframe::DtmMessage error;
                // Loads what the folder holds before changing it, and the chain stops at the first
                // step that fails.
                return plant.load(&error) &&
                       plant.deviceFor(pump).write({{"RangeUpper", std::to_string(version + 1)}},
                                                   &error) &&
                       plant.save(&error);
            },
            [](const std::string& folder) -> std::optional<int> {
                pluginframe::SimulatedPlant plant(ShippedDeviceTypes(), folder + "/plant.xml");
                pluginframe::DtmMessage error;
                const pluginframe::SimulatedDevice* device =
                    plant.load(&error) ? plant.find("PT-101") : nullptr;
                const auto upper =
                    device ? number(device->parameterValue("RangeUpper")) : std::nullopt;
                // Undoes the offset of the save: version 0 is stored as the upper limit 1 and read
                // back as 0.
                return upper ? std::optional<int>(*upper - 1) : std::nullopt;
            }};
}

} // namespace

// The names also become test name suffixes with spaces turned into underscores, so they must stay
// unique and otherwise use only letters, digits and underscores.
std::vector<Writer> AllWriters() {
    return {settings(), projectDataFile(), projectDescription(), simulatedPlant()};
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace calden::test
