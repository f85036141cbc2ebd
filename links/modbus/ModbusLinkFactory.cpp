/*
 * Chooses a device's type and link from the description file its Modbus connection names. make
 * resolves the path, looks among the descriptions already loaded, loads the file on a miss, and
 * builds both type and link from it. A description that does not load yields a refusal text, a
 * type based on the program's own catalogue and an unavailable link instead.
 */
#include "links/modbus/ModbusLinkFactory.h"

#include <filesystem>
#include <system_error>

#include "dtm/UnavailableLink.h"
#include "links/described/DescribedDeviceType.h"
#include "links/modbus/ModbusFailures.h"

namespace calden::pluginframe {

ModbusLinkFactory::ModbusLinkFactory(ModbusTcpLink::Timing timing, std::string descriptionFolder,
                                     DeviceTypeCatalogue ownTypes)
    : timing_(timing), descriptionFolder_(std::move(descriptionFolder)),
      ownTypes_(std::move(ownTypes)) {}

bool ModbusLinkFactory::serves(const ProjectDevice& device) const {
    return device.connection && std::holds_alternative<ModbusTcpConnection>(*device.connection);
}

void ModbusLinkFactory::startProject() {
    // Links already made keep their descriptions alive through their own shared pointers.
    descriptions_.clear();
}

DeviceLinkFactory::Made ModbusLinkFactory::make(const ProjectDevice& device,
                                                const std::string& projectFile, DtmTexts& texts,
                                                Scheduler& scheduler) {
    // An empty optional must not be dereferenced and std::get throws on another kind of
    // connection, so make may be called only for a device that serves accepts.
    const auto& connection = std::get<ModbusTcpConnection>(*device.connection);
    // A description named relative to the project file is found beside it, else among the
    // descriptions the program ships.
    std::filesystem::path path(connection.description);
    if (path.is_relative()) {
        const std::filesystem::path beside =
            std::filesystem::path(projectFile).parent_path() / path;
        std::error_code error;
        // With no shipped folder set, the path beside the project stays even if nothing is there,
        // so the refusal names that place.
        path = std::filesystem::exists(beside, error) || descriptionFolder_.empty()
                   ? beside
                   : std::filesystem::path(descriptionFolder_) / path;
    }
    auto found = descriptions_.find(path.string());
    if (found == descriptions_.end()) {
        auto description = std::make_shared<modbus::DeviceDescription>();
        modbus::DescriptionError error;
        if (!modbus::LoadDeviceDescription(path.string(), description.get(), &error)) {
            Made refused;
            refused.refusal =
                Refusal{texts.message("DescriptionCaption"),
                        texts.message(error.line > 0 ? "DescriptionRefused" : "DescriptionNotRead",
                                      {device.tag, path.string(), std::to_string(error.line),
                                       texts.message(DescriptionReason(error))})};
            refused.type = WithoutItsDtm(ownTypes_.typeOf(device.type));
            refused.link = std::make_unique<UnavailableLink>(
                connection.host + ":" + std::to_string(connection.port),
                DtmMessage("DescriptionUnusable"), scheduler, "ConnectingTcp");
            return refused;
        }
        AddDescribedTexts(*description, texts);
        // Only loaded descriptions are kept: a second device naming a refused file tries the load
        // again and gets its own refusal with its own tag.
        found = descriptions_.emplace(path.string(), std::move(description)).first;
    }
    Made made;
    made.type = DescribedDeviceType(*found->second);
    made.link = std::make_unique<ModbusTcpLink>(connection, found->second, timing_);
    return made;
}

} // namespace calden::pluginframe
