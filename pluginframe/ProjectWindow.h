#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include "dtm/DeviceDtm.h"
#include "pluginframe/ControlContext.h"
#include "pluginframe/ProjectSession.h"

class QPoint;

namespace calden::pluginframe {

// The project window of the plug-in frame control: a row per device of the open project with
// its type, its connection and the icon of its condition, and the menu of a device's functions
// on a right click. A device activated or chosen from its menu runs its function as the host
// asks for it (`run`).
class ProjectWindow {
public:
    using RunFunction = std::function<void(const std::string& tag, std::string_view function)>;

    ProjectWindow(ControlContext& context, const ProjectSession& session, RunFunction run);

    // A row for each device of the open project, the first chosen.
    void fill();
    // The texts and the icon of the row of `dtm`.
    void updateRow(const DeviceDtm& dtm);
    // The state icons follow what the devices report: after each notice of a DTM, and as the
    // online refresh reads the devices.
    void refreshConditions();
    // The headers and the rows in the language of the moment.
    void retranslate();
    // The device chosen in the window while the window is shown.
    std::optional<std::string> chosenTag() const;

private:
    void showDeviceMenu(const QPoint& position);

    ControlContext& context_;
    const ProjectSession& session_;
    RunFunction run_;
    QObject connections_; // this side of the widget connections; goes first
};

} // namespace calden::pluginframe
