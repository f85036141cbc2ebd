#pragma once

#include <map>
#include <string>
#include <string_view>

#include "pluginframe/ProjectDataFile.h"
#include "pluginframe/SimulatedDevice.h"

namespace calden::pluginframe {

// The field as the simulation plays it: every device by its tag, with the parameter set it
// holds, whether it answers and how long a connection takes. What a device holds outlives the
// project that talked to it; with a store file it also outlives the program, as a real
// device's memory does.
//
// Store file: <SimulatedPlant><Device tag=".." type=".." address=".." reachable="false"
// connectTimeMs="1500"><Parameter name=".." value=".."/>...</Device></SimulatedPlant>;
// `reachable` and `connectTimeMs` are optional.
class SimulatedPlant {
public:
    // `storePath` empty: the plant lives in memory only.
    explicit SimulatedPlant(std::string storePath = {});

    // Reads the store file. A missing file is an empty plant. A file that does not load gives
    // false with a reason; the plant then stays in memory only, so the file is never
    // overwritten.
    bool load(std::string* error);
    // Writes the store file atomically (nothing to do without one).
    bool save(std::string* error) const;

    // The device with the tag of `projectDevice`; a device met for the first time is made with
    // the project's type and address and takes the project's parameter set as far as it is
    // valid, as if it had been commissioned with it.
    SimulatedDevice& deviceFor(const ProjectDevice& projectDevice);
    SimulatedDevice* find(std::string_view tag);

private:
    std::string storePath_;
    std::map<std::string, SimulatedDevice, std::less<>> devices_;
};

} // namespace calden::pluginframe
