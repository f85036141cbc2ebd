#pragma once

namespace calden {

// The names other processes reach the program's classes by on the session bus: the
// version-independent ProgIDs ("TranlateObj" without s: peers rely on the spelling). The
// registration writes activation files for them and the local server claims them.
inline constexpr const char* kTranslateObjBusName = "Calden.TranlateObj";
inline constexpr const char* kCallbackBusName = "Calden.Callback";
inline constexpr const char* kApplicationBusName = "Calden.Application";

} // namespace calden
