#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "dtm/DeviceLinkFactory.h"
#include "dtm/Scheduler.h"
#include "dtmui/TransferReviewDialog.h"
#include "platform/ClassObjects.h"
#include "platform/UserServices.h"

namespace calden::pluginframe {

class PrintTarget;

// What the control uses of its host: the class table (to create its translation service as a
// DTM does), time, the links to the devices (one factory per kind, asked in turn), where print
// jobs go, who confirms a transfer after its review and how to ask the user (message boxes,
// file dialogs). The host owns all of it and keeps it alive as long as the control.
struct PlugInFrameServices {
    ClassObjectTable& classes;
    Scheduler& scheduler;
    std::vector<std::reference_wrapper<DeviceLinkFactory>> links;
    PrintTarget& printTarget;
    TransferReviewer& reviewer;
    UserServices& user;
};

// The functions that open the two dialogs of every DTM.
inline constexpr std::string_view kOfflineDialogFunction = "OfflineParameters";
inline constexpr std::string_view kOnlineDialogFunction = "OnlineValues";
// The functions that save a device's configuration to a file and write one back.
inline constexpr std::string_view kBackupFunction = "BackupConfiguration";
inline constexpr std::string_view kRestoreFunction = "RestoreConfiguration";
// How often a device is read while it is online (for its trend) or its online dialog is open.
inline constexpr std::chrono::milliseconds kOnlineRefresh{500};

} // namespace calden::pluginframe
