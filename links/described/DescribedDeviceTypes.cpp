/*
 * Lists the .xml files of a folder, then sorts and loads them one at a time into a catalogue of
 * device types. A listing error returns early with folderRead still false, whereas a file that
 * does not load is only noted in refused and the others go on.
 */
#include "links/described/DescribedDeviceTypes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "links/described/DescribedDeviceType.h"
#include "modbus/DeviceDescription.h"

namespace calden::pluginframe {

DescribedDeviceTypes LoadDescribedDeviceTypes(const std::string& folder) {
    DescribedDeviceTypes described;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".xml" && entry->is_regular_file(error))
            files.push_back(entry->path());
    }
    if (error)
        return described;
    described.folderRead = true;
    // Directory iteration has no specified order; sorting makes it repeatable which of two files
    // of one type is added first.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        modbus::DeviceDescription description;
        modbus::DescriptionError refusal;
        if (modbus::LoadDeviceDescription(file.string(), &description, &refusal))
            described.catalogue.add(DescribedDeviceType(description));
        else
            described.refused.push_back(file.string());
    }
    return described;
}

} // namespace calden::pluginframe
