/*
 * Defers building the control until the caller supplies a parent widget.
 */
#include "pluginframe/PlugInFrameFactory.h"

#include "pluginframe/PlugInFrameWidget.h"

namespace calden::pluginframe {

PlugInFrameFactory MakePlugInFrameFactory(const PlugInFrameServices& services) {
    // Captured by copy, yet its reference members still need the host's objects alive.
    return [services](QWidget* parent) {
        const std::shared_ptr<PlugInFrameControl> control =
            PlugInFrameControl::Create(services, parent);
        return PlugInFrame{control->widget(), control};
    };
}

} // namespace calden::pluginframe
