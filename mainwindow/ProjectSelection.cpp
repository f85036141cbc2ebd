// Selecting a project in the tree opens it in the plug-in frame and connects its device.

#include <QAction>

#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "projects/ProjectTree.h"

namespace calden {

void CCaldenDlg::OnTreeSelectionChanged(QTreeWidgetItem* item) {
    if (projectTree().suppressTreeSelection || item == nullptr)
        return;
    const std::int32_t itemData = ProjectTree::ItemData(item);
    // An item that names no project of the list is not acted on.
    if (itemData >= kProjectItemBase && !catalogue.HasProject(itemData - kProjectItemBase))
        return;
    if (itemData == kNoProjectItem || itemData >= kProjectItemBase) {
        if (auto project = PlugInFrameInterface<IPlugInFrameProject>(plugInFrame())) {
            view.closingProject = true;
            VARIANT_BOOL ok = VARIANT_FALSE;
            project->CloseProject(&ok);
            view.closingProject = false;
        }
        // No device of a closed project is connected any more, and its control sends no
        // state for it: Load and Store wait for the next project's device.
        device.dtmAvailable = false;
        device.dtmOnline = false;
        UpdateDeviceCommands();
        WriteUserSetting(kCurrentProjectValue,
                         static_cast<std::uint32_t>(itemData < kProjectItemBase
                                                        ? kNoCurrentProject
                                                        : itemData - kProjectItemBase),
                         KeyMissing::Skip);
    }
    if (itemData < kProjectItemBase) {
        // A class folder leaves the open project open.
        if (itemData < 0)
            catalogue.currentProject = kNoCurrentProject;
        return;
    }
    catalogue.currentProject = itemData - kProjectItemBase;

    BeginBusy();
    const std::string path = ProjectAt(catalogue.currentProject).path;
    if (auto project = PlugInFrameInterface<IPlugInFrameProject>(plugInFrame())) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        project->OpenProject(path, &ok);
        UpdateDeviceCommands();
        NotifyLanguage(language.currentLcid);
        if (auto dtm = PlugInFrameInterface<IPlugInFrameDtm>(plugInFrame()))
            dtm->ExecuteFunction("", "Connect", &ok);
    }
    EndBusy();
}

void CCaldenDlg::NotifyLanguage(std::uint32_t lcid) {
    if (auto commands = PlugInFrameInterface<IPlugInFrameCommand>(plugInFrame())) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        commands->ExecuteCommand("SetLanguage", Variant(lcid), 0, &ok);
    }
}

} // namespace calden
