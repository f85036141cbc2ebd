#pragma once

#include <optional>
#include <string_view>

#include "dtm/CommissioningReport.h"
#include "dtm/DeviceDtm.h"
#include "platform/Variant.h"
#include "pluginframe/ControlContext.h"
#include "pluginframe/DialogTabs.h"
#include "pluginframe/ProjectSession.h"
#include "pluginframe/ProjectWindow.h"

namespace calden::pluginframe {

// The print commands of the plug-in frame control. "PrintSel" prints the device chosen in the
// project window (else the one whose dialog is in front, else the only one); "PrintEx" the
// device named by the first element of its array ([tag, offline dialog name]). Both print the
// device's commissioning report; "ParameterList" (the argument of "PrintSel", a third element
// of the array of "PrintEx") asks for the plain list of the offline parameter set instead. The
// printout shows the set the user sees, so the offline dialog's entries are taken first.
class PrintCommands {
public:
    PrintCommands(ControlContext& context, const ProjectSession& session, DialogTabs& dialogs,
                  const ProjectWindow& window);

    // Runs the print command `command`: whether it printed, or nothing for an argument of the
    // wrong kind.
    std::optional<bool> run(std::string_view command, const Variant& argument);

private:
    enum class Printout { CommissioningReport, ParameterList };
    bool print(const DeviceDtm& dtm, Printout printout);
    CommissioningRecord commissioningRecord(const DeviceDtm& dtm) const;
    const DeviceDtm* selectedDtm() const;

    ControlContext& context_;
    const ProjectSession& session_;
    DialogTabs& dialogs_;
    const ProjectWindow& window_;
};

} // namespace calden::pluginframe
