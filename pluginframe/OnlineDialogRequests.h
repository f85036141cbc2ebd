#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QObject>

#include "platform/UserServices.h"
#include "pluginframe/ControlContext.h"
#include "pluginframe/DialogTabs.h"
#include "pluginframe/ProjectSession.h"
#include "pluginframe/TransferGuard.h"

namespace calden::pluginframe {

class OnlineValuesDialog;

// The control's answers to what its online dialogs ask for: the trend exported into a file the
// user chooses, and the service functions, each confirmed by the user before the DTM does it
// (the DTM tells how it went in the status bar). Zero trim and reset change the device: a
// write-protected one refuses them before the user is asked.
class OnlineDialogRequests {
public:
    OnlineDialogRequests(ControlContext& context, ProjectSession& session, DialogTabs& dialogs,
                         TransferGuard& guard);

    // Answers the requests of `page`, the online dialog of the device `tag`.
    void connect(OnlineValuesDialog& page, const std::string& tag);

private:
    // Runs `function` on the DTM of `tag` if the user answers Yes to `question` and its online
    // dialog is still open then (the project may have closed while the box was open).
    void runServiceFunction(const std::string& tag, std::string_view captionId,
                            const std::string& question,
                            const std::function<void(DeviceDtm&)>& function);
    void exportTrend(const std::string& tag);
    MessageResult tellUser(const std::string& caption, const std::string& text,
                           MessageButtons buttons, MessageIcon icon);

    ControlContext& context_;
    ProjectSession& session_;
    DialogTabs& dialogs_;
    TransferGuard& guard_;
    QObject connections_; // this side of the dialogs' connections; goes first
};

} // namespace calden::pluginframe
