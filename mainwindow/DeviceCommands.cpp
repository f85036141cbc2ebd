// The device commands: load from and store to the device, measuring, the offline dialog.

#include <chrono>

#include <QTreeWidget>

#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"

namespace calden {

namespace {

// The time a DTM is given to connect or disconnect before the next request.
constexpr std::chrono::milliseconds kConnectPause{2000};

} // namespace

void CCaldenDlg::BeginBusy() {
    services().setCursor(CursorShape::Wait);
    if (toolBar() != nullptr)
        toolBar()->setEnabled(false);
    if (QWidget* tree = control(IDC_PROJECT_TREE)) {
        // A disabled widget hands its focus on; the keys typed meanwhile wait in the queue
        // and must reach the tree again, not the widget that took the focus over.
        treeHadFocus_ = treeHadFocus_ || focusWidget() == tree;
        tree->setEnabled(false);
    }
    view.busy = true;
}

void CCaldenDlg::EndBusy() {
    services().setCursor(CursorShape::Arrow);
    if (toolBar() != nullptr)
        toolBar()->setEnabled(true);
    if (QWidget* tree = control(IDC_PROJECT_TREE)) {
        tree->setEnabled(true);
        if (treeHadFocus_)
            tree->setFocus(Qt::OtherFocusReason);
    }
    treeHadFocus_ = false;
    view.busy = false;
    applyPendingClose();
}

void CCaldenDlg::TransferWithDevice(const char* command) {
    if (catalogue.currentProject < 0)
        return;
    BeginBusy();
    if (!device.dtmOnline) {
        if (auto dtm = PlugInFrameInterface<IPlugInFrameDtm>(plugInFrame())) {
            VARIANT_BOOL ok = VARIANT_FALSE;
            dtm->ExecuteFunction("", "Connect", &ok);
        }
        services().pause(kConnectPause);
    }
    if (auto commands = PlugInFrameInterface<IPlugInFrameCommand>(plugInFrame())) {
        const std::string argument = ProjectAt(catalogue.currentProject).deviceTag + "\n";
        VARIANT_BOOL ok = VARIANT_FALSE;
        commands->ExecuteCommand(command, Variant(argument), 0, &ok);
    }
    EndBusy();
}

void CCaldenDlg::OnLoadFromDevice() {
    TransferWithDevice("Upload");
}

void CCaldenDlg::OnStoreToDevice() {
    TransferWithDevice("Download");
}

void CCaldenDlg::OnMeasuring() {
    BeginBusy();
    const int previous = device.measuringState;
    if (catalogue.currentProject >= 0)
        SetMeasuringState(kMeasuringUnavailable);
    if (auto dtm = PlugInFrameInterface<IPlugInFrameDtm>(plugInFrame())) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        dtm->ExecuteFunction("", previous == kMeasuringOpen ? "Disconnect" : "Connect", &ok);
    }
    services().pause(kConnectPause);
    EndBusy();

    if (previous == kMeasuringOpen) {
        if (auto commands = PlugInFrameInterface<IPlugInFrameCommand>(plugInFrame())) {
            VARIANT_BOOL ok = VARIANT_FALSE;
            const HRESULT hr = commands->ExecuteCommand(
                "CloseActiveX", Variant(device.onlineDialogInvokeId), 0, &ok);
            // The dialog is still open.
            if ((Failed(hr) || ok == VARIANT_FALSE) && catalogue.currentProject >= 0)
                SetMeasuringState(kMeasuringOpen);
        }
        return;
    }
    if (!OpenDeviceDialog(DeviceDialog::Online) && catalogue.currentProject >= 0)
        SetMeasuringState(kMeasuringReady);
}

void CCaldenDlg::OnOfflineDialog() {
    BeginBusy();
    OpenDeviceDialog(DeviceDialog::Offline);
    EndBusy();
}

} // namespace calden
