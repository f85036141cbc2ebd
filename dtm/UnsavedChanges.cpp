/*
 * Works out which offline parameters are not yet saved or not yet stored, and turns the two lists
 * into one sentence. The DTM itself supplies the unsaved names; the unstored ones are found here
 * by comparing its current parameters with the set from asLeft().
 */
#include "dtm/UnsavedChanges.h"

#include <algorithm>

#include "dtm/DeviceDtm.h"

namespace calden::pluginframe {

UnsavedChanges UnsavedChangesOf(const DeviceDtm& dtm) {
    UnsavedChanges changes;
    changes.notSaved = dtm.unsavedParameters();
    const std::optional<std::vector<DeviceParameter>>& held = dtm.asLeft();
    // An absent set is not the same as an empty one: with an empty set, every offline parameter
    // would be listed as not stored.
    if (!held)
        return changes;
    for (const DeviceParameter& parameter : dtm.device().parameters) {
        const auto stored = std::find_if(held->begin(), held->end(), [&](const DeviceParameter& p) {
            return p.name == parameter.name;
        });
        // A parameter the held set lacks counts as not stored. One that only the held set has is
        // not reported, as the loop follows the offline set.
        if (stored == held->end() || stored->value != parameter.value)
            changes.notStored.push_back(parameter.name);
    }
    return changes;
}

std::string DescribeUnsavedChanges(const DtmTexts& texts, std::string_view tag,
                                   const UnsavedChanges& changes) {
    const std::size_t notSaved = changes.notSaved.size();
    const std::size_t notStored = changes.notStored.size();
    // The noun goes with the first count; the second one follows without its own noun.
    if (notSaved > 0 && notStored > 0)
        return texts.message(texts.countedId("UnsavedAndUnstoredChanges", notSaved),
                             {tag, std::to_string(notSaved), std::to_string(notStored)});
    if (notSaved > 0)
        return texts.message(texts.countedId("UnsavedChanges", notSaved),
                             {tag, std::to_string(notSaved)});
    if (notStored > 0)
        return texts.message(texts.countedId("UnstoredChanges", notStored),
                             {tag, std::to_string(notStored)});
    return texts.message("NothingUnsaved", {tag});
}

} // namespace calden::pluginframe
