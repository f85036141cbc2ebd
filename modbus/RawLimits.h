#pragma once

#include <limits>

#include "modbus/DeviceDescription.h"

namespace calden::modbus {

// The numbers a data type's registers can hold; for float32 the largest finite ones, for
// strings none (both 0).
struct RawLimits {
    double minimum = 0;
    double maximum = 0;
};

constexpr RawLimits RawLimitsOf(DataType type) {
    switch (type) {
    case DataType::Int16:
        return {-32768.0, 32767.0};
    case DataType::UInt16:
        return {0.0, 65535.0};
    case DataType::Int32:
        return {-2147483648.0, 2147483647.0};
    case DataType::UInt32:
        return {0.0, 4294967295.0};
    case DataType::Float32:
        return {-static_cast<double>(std::numeric_limits<float>::max()),
                static_cast<double>(std::numeric_limits<float>::max())};
    case DataType::String:
        break;
    }
    return {};
}

// The largest whole number a float32 holds exactly together with all smaller ones: the limit
// of a choice's raw value in a float32 register.
inline constexpr double kFloat32ExactIntegers = 16777216.0;

} // namespace calden::modbus
