#pragma once

#include "device/PlugInFrame.h"

namespace calden {

// What the window embeds when no working control is at hand: an empty sunken panel and a control
// that answers no interface at all, so every step that needs the control does nothing.
PlugInFrame CreatePlaceholderPlugInFrame(QWidget* parent);

} // namespace calden
