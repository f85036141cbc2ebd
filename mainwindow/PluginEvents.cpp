// The main window's handling of the plug-in frame's events, and the one place where the device
// commands are shown as the device state says.

#include <QAction>

#include "device/DeviceState.h"
#include "device/PluginEvent.h"
#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"

namespace calden {

void CCaldenDlg::HandlePluginEvent(std::string_view eventXml) {
    std::optional<OpenDevice> open;
    if (catalogue.HasProject(catalogue.currentProject)) {
        const ProjectEntry& project = ProjectAt(catalogue.currentProject);
        open = OpenDevice{project.deviceTag, project.onlineDlg};
    }
    const EventReaction reaction =
        ApplyPluginEvent(device, ParsePluginEvent(eventXml), open, view.closingProject);
    if (reaction.updateDeviceCommands)
        UpdateDeviceCommands();
    if (reaction.measuringState)
        SetMeasuringState(*reaction.measuringState);
    if (reaction.openOfflineDialog)
        OpenDeviceDialog(DeviceDialog::Offline);
    if (reaction.translateWindow)
        TranslateMainWindow(language.currentLcid);
}

void CCaldenDlg::UpdateDeviceCommands() {
    showDeviceCommands(DeviceCommands::Transfers);
}

void CCaldenDlg::SetMeasuringState(int state) {
    if (catalogue.currentProject < 0)
        return;
    device.measuringState = state;
    showDeviceCommands(DeviceCommands::Measuring);
}

void CCaldenDlg::showDeviceCommands(DeviceCommands which) {
    const auto setEnabled = [](QAction* action, bool enabled) {
        if (action != nullptr)
            action->setEnabled(enabled);
    };
    if (which == DeviceCommands::Transfers) {
        // The last button of the tool bar is never shown.
        if (QAction* last = toolBarButton(ID_TB_LAST))
            last->setVisible(false);
        // The offline dialog needs the DTM only; Load and Store need the device connected.
        setEnabled(toolBarButton(ID_DEVICE_OFFLINEDLG), device.dtmAvailable);
        for (int command : {ID_DEVICE_DOWNLOAD, ID_DEVICE_UPLOAD}) {
            setEnabled(toolBarButton(command), device.dtmOnline);
            setEnabled(menuAction(command), device.dtmOnline);
        }
        return;
    }
    const int state = device.measuringState;
    const bool available = state != DeviceState::kMeasuringUnavailable;
    const bool open = state == DeviceState::kMeasuringOpen;
    // Unavailable leaves the picture and the check mark as they were.
    if (QAction* measuring = toolBarButton(ID_DEVICE_MEASURING)) {
        measuring->setEnabled(available);
        if (available) {
            // The button shows the last button's picture while the online dialog is open.
            QAction* last = toolBarButton(ID_TB_LAST);
            measuring->setIcon(open && last != nullptr
                                   ? last->icon()
                                   : CDlgToolBar::ButtonIcon(ID_DEVICE_MEASURING));
        }
    }
    if (QAction* item = menuAction(ID_DEVICE_MEASURING)) {
        item->setEnabled(available);
        if (available) {
            item->setCheckable(true);
            item->setChecked(open);
        }
    }
    // Open and Save as wait while the online dialog is open.
    for (int command : {ID_FILE_OPEN, ID_FILE_SAVE_AS}) {
        setEnabled(toolBarButton(command), !open);
        setEnabled(menuAction(command), !open);
    }
}

bool CCaldenDlg::OpenDeviceDialog(DeviceDialog which) {
    if (catalogue.currentProject < 0)
        return false;
    auto dtm = PlugInFrameInterface<IPlugInFrameDtm>(plugInFrame());
    if (!dtm)
        return false;
    const ProjectEntry project = ProjectAt(catalogue.currentProject);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = dtm->ExecuteFunction(
        project.deviceTag, which == DeviceDialog::Online ? project.onlineDlg : project.offlineDlg,
        &ok);
    return Succeeded(hr) && ok != VARIANT_FALSE;
}

} // namespace calden
