#include "dtm/DeviceConditions.h"

#include <utility>

namespace calden::pluginframe {

std::vector<std::string_view> ActiveConditions(const DeviceDiagnostics& diagnostics,
                                               bool withNotes) {
    std::vector<std::string_view> active;
    for (const auto& [on, id] :
         {std::pair{diagnostics.sensorFault, "SensorFault"},
          std::pair{diagnostics.outOfRange, "OutOfRange"},
          std::pair{diagnostics.configurationChanged && withNotes, "ConfigurationChanged"},
          std::pair{diagnostics.simulationActive, "SimulationActive"}}) {
        if (on)
            active.emplace_back(id);
    }
    return active;
}

bool ReportsFailure(const DeviceDiagnostics& diagnostics) {
    return diagnostics.sensorFault;
}

std::string ConditionNames(const DtmTexts& texts, const DeviceDiagnostics& diagnostics,
                           bool withNotes) {
    std::string names;
    for (const std::string_view id : ActiveConditions(diagnostics, withNotes))
        names += (names.empty() ? "" : ", ") + texts.name(id);
    return names;
}

std::string ConnectedNotice(const DtmTexts& texts, const std::string& tag,
                            const DeviceDiagnostics& diagnostics) {
    const std::string conditions = ConditionNames(texts, diagnostics, false);
    return conditions.empty() ? texts.message("Connected", {tag})
                              : texts.message("ConnectedWithCondition", {tag, conditions});
}

} // namespace calden::pluginframe
