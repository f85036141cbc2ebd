#pragma once

#include <string_view>
#include <vector>

#include "dtm/DeviceDtm.h"
#include "dtm/TransferReview.h"
#include "pluginframe/ControlContext.h"
#include "pluginframe/DialogTabs.h"
#include "pluginframe/ProjectSession.h"

namespace calden::pluginframe {

// What stands before every transfer of a parameter set: nothing changes a device's or the
// project's set unseen. Before a Load replaces the project's set and before a Store or a
// restored backup is written, the user sees both sets side by side and confirms (a write also
// that the loop is in manual); a write-protected device is refused before anything is asked.
// It also saves a device's configuration into a backup file and writes one back.
//
// The dialogs and file dialogs it opens let the event loop run: the project may close
// meanwhile, so each step looks its device up again.
class TransferGuard {
public:
    TransferGuard(ControlContext& context, ProjectSession& session, DialogTabs& dialogs);

    // Stores the set the user sees into the device of `dtm` once the user confirmed it. True
    // also when the device already holds it.
    bool store(DeviceDtm& dtm);
    // Whether the set `held`, read by a Load, may replace the offline set of `dtm`.
    bool reviewLoad(DeviceDtm& dtm, const std::vector<DeviceParameter>& held);
    // Saves what the device of `dtm` holds into a backup file the user chooses.
    bool backUp(DeviceDtm& dtm);
    // Writes a backup file the user chooses into the device of `dtm`, once reviewed.
    bool restore(DeviceDtm& dtm);
    // Reads the write protection of the online device of `dtm` again; true, with the message
    // `refusalId` (its tag and the reason) in the status bar, when it is on, and when it could
    // not be read. Every write asks this before it asks the user anything.
    bool refusedAsWriteProtected(DeviceDtm& dtm, std::string_view refusalId);

private:
    // Reviews a write of `set` to the online device of `dtm`; true when the user confirmed.
    // False, with the reason in the status bar, for a write-protected device, and when the
    // device already holds the set (`unchanged` then says so).
    bool reviewWrite(DeviceDtm& dtm, TransferReview::Direction direction,
                     const std::vector<DeviceParameter>& set, bool* unchanged);
    // Whether `dtm` is still the DTM of its device in the open project.
    bool stillOpen(const DeviceDtm& dtm, const std::string& tag) const;

    ControlContext& context_;
    ProjectSession& session_;
    DialogTabs& dialogs_;
};

} // namespace calden::pluginframe
