#pragma once

namespace calden {

// The names other processes reach the program's classes by on the session bus: the
// version-independent ProgIDs. The registration writes activation files for them and the local
// server claims them.
// Compatibility: "TranlateObj" is spelt without its s, in the bus name and its root object
// (LocalServer::RootPath) alike: the peers and registrations already in use ask for that name.
inline constexpr const char* kTranslateObjBusName = "Calden.TranlateObj";
inline constexpr const char* kCallbackBusName = "Calden.Callback";
inline constexpr const char* kApplicationBusName = "Calden.Application";

} // namespace calden
