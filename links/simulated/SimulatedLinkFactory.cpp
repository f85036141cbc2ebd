/*
 * Makes the link to a device of the simulated plant, together with the type the plant's catalogue
 * gives for it; the link keeps references to plant and scheduler, so both must outlive its use.
 */
#include "links/simulated/SimulatedLinkFactory.h"

#include "links/simulated/SimulatedLink.h"

namespace calden::pluginframe {

DeviceLinkFactory::Made SimulatedLinkFactory::make(const ProjectDevice& device,
                                                   const std::string& /*projectFile*/,
                                                   DtmTexts& /*texts*/, Scheduler& scheduler) {
    Made made;
    made.type = plant_.types().typeOf(device.type);
    made.link = std::make_unique<SimulatedLink>(device, plant_, scheduler);
    return made;
}

} // namespace calden::pluginframe
