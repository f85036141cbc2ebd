#include "modbus/DeviceDescription.h"

namespace calden::modbus {

// Stands in for the description loader until it lands: every file is refused.
bool LoadDeviceDescription(const std::string& path, DeviceDescription*, DescriptionError* error) {
    if (error)
        *error = {path, 0, "DescriptionUnreadable", {path}, "no description loader in this build"};
    return false;
}

} // namespace calden::modbus
