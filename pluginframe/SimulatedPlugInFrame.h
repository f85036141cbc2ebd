#pragma once

#include "device/PlugInFrame.h"
#include "pluginframe/PlugInFrameControl.h"

namespace calden::pluginframe {

// The factory the program gives its main window: the working control with simulated DTMs and
// devices, embedded as the plug-in frame.
PlugInFrameFactory MakeSimulatedPlugInFrameFactory(const PlugInFrameServices& services);

} // namespace calden::pluginframe
