#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dtm/DtmTexts.h"

namespace calden::pluginframe {

class DeviceDtm;

// What of a DTM's offline set is kept nowhere yet: the parameters whose value differs from
// the project file as last opened or saved, and those that differ from what the device was
// last known to hold (nothing while that is not known).
struct UnsavedChanges {
    std::vector<std::string> notSaved;
    std::vector<std::string> notStored;
    bool any() const { return !notSaved.empty() || !notStored.empty(); }
};

UnsavedChanges UnsavedChangesOf(const DeviceDtm& dtm);

// The sentence for the status bar, e.g. "PT-102: 2 changed parameters not saved in the project,
// 1 not stored in the device."
std::string DescribeUnsavedChanges(const DtmTexts& texts, std::string_view tag,
                                   const UnsavedChanges& changes);

} // namespace calden::pluginframe
