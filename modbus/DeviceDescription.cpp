#include "modbus/DeviceDescription.h"

#include <algorithm>

namespace calden::modbus {

int RegisterCount(DataType type, int stringLength) {
    switch (type) {
    case DataType::Int16:
    case DataType::UInt16:
        return 1;
    case DataType::Int32:
    case DataType::UInt32:
    case DataType::Float32:
        return 2;
    case DataType::String:
        return stringLength;
    }
    return 1;
}

const ParameterDescription* DeviceDescription::findParameter(std::string_view id) const {
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const ParameterDescription& p) { return p.id == id; });
    return found == parameters.end() ? nullptr : &*found;
}

const MeasuredValueDescription* DeviceDescription::findMeasuredValue(std::string_view id) const {
    const auto found = std::find_if(measuredValues.begin(), measuredValues.end(),
                                    [&](const MeasuredValueDescription& v) { return v.id == id; });
    return found == measuredValues.end() ? nullptr : &*found;
}

} // namespace calden::modbus
