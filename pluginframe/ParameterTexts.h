#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pluginframe/DtmTexts.h"
#include "pluginframe/ProjectDataFile.h"

namespace calden::pluginframe {

// A parameter's value as the dialogs show it: the translated choice, or the number in the
// language's format, with its unit for the ends of the measuring range (the unit the set
// `context` holds). A value its type does not define, or not valid for it, stays as written.
std::string ShownParameterValue(std::string_view deviceType,
                                const std::vector<DeviceParameter>& context,
                                const DeviceParameter& parameter, const DtmTexts& texts);

} // namespace calden::pluginframe
