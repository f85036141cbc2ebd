/*
 * Pairs two parameter sets by name and counts the pairs that differ. Values are compared as text,
 * so "1.0" and "1" count as different.
 */
#include "dtm/TransferReview.h"

#include <algorithm>

namespace calden::pluginframe {

std::vector<ParameterComparison> CompareParameterSets(const std::vector<DeviceParameter>& source,
                                                      const std::vector<DeviceParameter>& device) {
    std::vector<ParameterComparison> compared;
    const auto find = [](const std::vector<DeviceParameter>& set, const std::string& name) {
        return std::find_if(set.begin(), set.end(),
                            [&](const DeviceParameter& p) { return p.name == name; });
    };
    // Source A=1, B=2 against device B=3, C=4 gives A without a device value, B as 2 against 3,
    // and then C without a source value: three differences.
    for (const DeviceParameter& parameter : source) {
        ParameterComparison entry{parameter.name, parameter.value, std::nullopt};
        if (const auto held = find(device, parameter.name); held != device.end())
            entry.deviceValue = held->value;
        compared.push_back(std::move(entry));
    }
    for (const DeviceParameter& parameter : device) {
        if (find(source, parameter.name) == source.end())
            compared.push_back({parameter.name, std::nullopt, parameter.value});
    }
    return compared;
}

// A parameter that only one side has counts too, since an empty optional never equals a filled
// one.
std::size_t TransferReview::differences() const {
    return static_cast<std::size_t>(std::count_if(parameters.begin(), parameters.end(),
                                                  [](const auto& p) { return p.differs(); }));
}

} // namespace calden::pluginframe
