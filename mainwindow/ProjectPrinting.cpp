// Printing goes through the plug-in frame: the open project's offline dialog, or the frame's
// own selection when no project is open.

#include "mainwindow/CCaldenDlg.h"

namespace calden {

void CCaldenDlg::OnFilePrint() {
    auto commands = PlugInFrameInterface<IPlugInFrameCommand>(plugInFrame());
    if (!commands)
        return;
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (catalogue.currentProject < 0) {
        commands->ExecuteCommand("PrintSel", Variant(), 0, &ok);
        return;
    }
    const ProjectEntry& project = ProjectAt(catalogue.currentProject);
    commands->ExecuteCommand(
        "PrintEx", Variant(Variant::Array{Variant(project.deviceTag), Variant(project.offlineDlg)}),
        0, &ok);
}

} // namespace calden
