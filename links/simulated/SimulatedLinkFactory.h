#pragma once

#include "dtm/DeviceLinkFactory.h"
#include "links/simulated/SimulatedPlant.h"

namespace calden::pluginframe {

// The links of devices in the simulated plant: every device of a project that names no
// connection, of one of the plant's types.
class SimulatedLinkFactory final : public DeviceLinkFactory {
public:
    explicit SimulatedLinkFactory(SimulatedPlant& plant) : plant_(plant) {}

    bool serves(const ProjectDevice& device) const override { return !device.connection; }
    Made make(const ProjectDevice& device, const std::string& projectFile, DtmTexts& texts,
              Scheduler& scheduler) override;

private:
    SimulatedPlant& plant_;
};

} // namespace calden::pluginframe
