// The main window's handling of the plug-in frame's events and the device state kept from them.

#include <array>

#include <QAction>

#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "xml/XmlHelpers.h"

namespace calden {

namespace {

constexpr std::array<std::string_view, 5> kAvailableStates = {
    "configured", "communicationset", "goingonline", "goingoffline", "online"};

// A missing node or attribute reads as the empty text.
std::string attributeOf(const XmlNode& node, const char* name) {
    return node.isNull() ? std::string() : node.attribute(name).value_or("");
}

// The first child, passing over white space between elements as event senders indent them.
XmlNode firstChild(const XmlNode& node) {
    XmlNode child;
    if (!node.isNull())
        node.selectSingleNode("node()[not(self::text() and normalize-space() = '')][1]", &child);
    return child;
}

} // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): split with the window's rework
void CCaldenDlg::HandlePluginEvent(std::string_view eventXml) {
    // Event texts are parsed like any outside input: no entities fetched, no network.
    const std::optional<XmlDocument> event = LoadDomDocumentFromXml(eventXml);
    if (!event)
        return;
    const XmlNode root = event->documentElement();
    const std::string name = attributeOf(root, "name");

    if (name == "DTM_STATE_CHANGED") {
        XmlNode dtm;
        root.selectSingleNode("*[local-name() = 'Dtm'][1]", &dtm);
        const std::string tag = attributeOf(dtm, "name");
        const std::string state = attributeOf(dtm, "state");
        if (catalogue.currentProject < 0) {
            // Without a project the window's texts may have been changed by a DTM: translate again.
            if (state == "configured")
                TranslateMainWindow(currentLcid);
            return;
        }
        const ProjectEntry& project = ProjectAt(catalogue.currentProject);
        if (tag != project.deviceTag)
            return;
        dtmAvailable = std::find(kAvailableStates.begin(), kAvailableStates.end(), state) !=
                       kAvailableStates.end();
        dtmOnline = state == "online";
        UpdateDeviceCommands();
        if (state == "configured") {
            SetMeasuringState(project.onlineDlg.empty() ? kMeasuringUnavailable : kMeasuringReady);
            if (!closingProject)
                OpenDeviceDialog(DeviceDialog::Offline);
        }
    } else if (name == "ACTIVEX_OPENED") {
        const XmlNode control = firstChild(root);
        // It must be an element: an element has no node value of its own.
        if (catalogue.currentProject < 0 || control.isNull() ||
            control.nodeValue().type() != VariantType::Null)
            return;
        const XmlNode dialog = firstChild(control);
        const ProjectEntry& project = ProjectAt(catalogue.currentProject);
        if (attributeOf(control, "tag") == project.deviceTag &&
            attributeOf(dialog, "name") == project.onlineDlg) {
            onlineDialogInvokeId = attributeOf(dialog, "invokeId");
            SetMeasuringState(kMeasuringOpen);
        }
    } else if (name == "ACTIVEX_CLOSED") {
        if (attributeOf(firstChild(root), "invokeId") == onlineDialogInvokeId) {
            onlineDialogInvokeId.clear();
            SetMeasuringState(kMeasuringReady);
        }
    }
}

void CCaldenDlg::SetMeasuringState(int state) {
    if (catalogue.currentProject < 0)
        return;
    measuringState = state;
    if (toolBar() != nullptr) {
        if (QAction* measuring = toolBarButton(ID_DEVICE_MEASURING)) {
            measuring->setEnabled(state != kMeasuringUnavailable);
            // The button shows the last button's picture while the online dialog is open.
            if (state != kMeasuringUnavailable) {
                QAction* last = toolBarButton(ID_TB_LAST);
                measuring->setIcon(state == kMeasuringOpen && last != nullptr
                                       ? last->icon()
                                       : CDlgToolBar::ButtonIcon(ID_DEVICE_MEASURING));
            }
        }
        for (int command : {ID_FILE_OPEN, ID_FILE_SAVE_AS}) {
            if (QAction* button = toolBarButton(command))
                button->setEnabled(state != kMeasuringOpen);
        }
    }
    if (QAction* item = menuAction(ID_DEVICE_MEASURING)) {
        item->setEnabled(state != kMeasuringUnavailable);
        if (state != kMeasuringUnavailable) {
            item->setCheckable(true);
            item->setChecked(state == kMeasuringOpen);
        }
    }
    for (int command : {ID_FILE_OPEN, ID_FILE_SAVE_AS}) {
        if (QAction* item = menuAction(command))
            item->setEnabled(state != kMeasuringOpen);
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
