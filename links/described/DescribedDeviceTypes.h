#pragma once

#include <string>
#include <vector>

#include "dtm/DeviceTypeCatalogue.h"

namespace calden::pluginframe {

// The device types of the description files (*.xml) in a folder, each file read once.
struct DescribedDeviceTypes {
    DeviceTypeCatalogue catalogue;
    bool folderRead = false;          // false: the folder is missing or cannot be listed
    std::vector<std::string> refused; // the files that do not load, left out of the catalogue
};

// Reads every description file in `folder`, in the order of their names; of two files of one
// type the first counts.
DescribedDeviceTypes LoadDescribedDeviceTypes(const std::string& folder);

} // namespace calden::pluginframe
