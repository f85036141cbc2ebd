#pragma once

#include <map>
#include <string>
#include <string_view>

#include "dtm/DeviceType.h"

namespace calden::pluginframe {

// The device types the program knows, by id: the simulated plant's devices are of these types.
// Filled once (from the shipped device descriptions) and read from then on.
class DeviceTypeCatalogue {
public:
    // Adds `type`; a type of an id already known is kept as first added.
    void add(DeviceType type);

    // The type of id `id`, or nullptr.
    const DeviceType* find(std::string_view id) const;
    // The type of id `id`; for an id the catalogue does not know a type of that id that knows
    // no parameters (a type without its DTM).
    DeviceType typeOf(std::string_view id) const;

    const std::map<std::string, DeviceType, std::less<>>& types() const { return types_; }

private:
    std::map<std::string, DeviceType, std::less<>> types_;
};

} // namespace calden::pluginframe
