#pragma once

#include <map>
#include <memory>
#include <string>

#include "dtm/DeviceLinkFactory.h"
#include "dtm/DeviceTypeCatalogue.h"
#include "links/modbus/ModbusTcpLink.h"
#include "modbus/DeviceDescription.h"

namespace calden::pluginframe {

// The links of devices on the plant network (a Modbus TCP connection). Each device's type comes
// from the device description its connection names: a relative path is found beside the
// project file, else among the descriptions the program ships (`descriptionFolder`). A
// description is loaded once per project; one that is refused is told, and its device cannot
// connect: its type is then one without its DTM, whose values are shown as the program's own
// type of that id (of `ownTypes`, the shipped ones) defines them.
class ModbusLinkFactory final : public DeviceLinkFactory {
public:
    explicit ModbusLinkFactory(ModbusTcpLink::Timing timing = {},
                               std::string descriptionFolder = {},
                               DeviceTypeCatalogue ownTypes = {});

    // How long a device is waited for, and how often it is read while online, for the links
    // made from now on.
    void setTiming(ModbusTcpLink::Timing timing) { timing_ = timing; }

    bool serves(const ProjectDevice& device) const override;
    void startProject() override;
    Made make(const ProjectDevice& device, const std::string& projectFile, DtmTexts& texts,
              Scheduler& scheduler) override;

private:
    ModbusTcpLink::Timing timing_;
    std::string descriptionFolder_;
    DeviceTypeCatalogue ownTypes_;
    std::map<std::string, std::shared_ptr<const modbus::DeviceDescription>, std::less<>>
        descriptions_;
};

} // namespace calden::pluginframe
