#pragma once

#include "device/PlugInFrame.h"
#include "pluginframe/PlugInFrameControl.h"

namespace calden::pluginframe {

// The factory the program gives its main window: the working control, embedded as the plug-in
// frame, with a DTM for each device of a project over the links `services` offers.
PlugInFrameFactory MakePlugInFrameFactory(const PlugInFrameServices& services);

} // namespace calden::pluginframe
