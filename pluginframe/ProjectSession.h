#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dtm/DeviceDtm.h"
#include "dtm/DeviceTrend.h"
#include "dtm/files/ProjectDataFile.h"
#include "platform/UserServices.h"
#include "pluginframe/ControlContext.h"

namespace calden::pluginframe {

// The open project of the plug-in frame control: its file, one DTM per device (reporting to
// `observer`) with the trend of its readings, and what closing it must not lose. Closing
// completes the running transfers and writes the changed sets back into the project file, or,
// when that fails, asks the user where; the DTMs of a closed project are retired, not deleted,
// because a close can be asked for while one of them is still reporting.
class ProjectSession {
public:
    ProjectSession(ControlContext& context, DeviceDtm::Observer& observer);

    bool isOpen() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& description() const { return description_; }
    const std::vector<std::unique_ptr<DeviceDtm>>& dtms() const { return dtms_; }
    // The DTM of the device `tag`, or nullptr.
    DeviceDtm* dtm(std::string_view tag) const;
    std::vector<std::string> tags() const;
    bool anyOnline() const;
    // The project as a file holds it, with the sets as they are now.
    ProjectData data() const;

    // Makes the DTMs of the project file `file` holding `data`; the session must be closed.
    void open(const std::string& file, ProjectData data);

    // A sentence for the user, in a message box.
    struct Note {
        std::string text;
        MessageIcon icon = MessageIcon::Information;
    };
    // Completes the running transfers; a note about each.
    std::vector<Note> completeTransfers();

    // What a closed project leaves to be saved.
    struct Closed {
        std::string path;
        ProjectData data;
        bool modified = false;
    };
    // Closes the project and retires its DTMs; nothing when none was open.
    std::optional<Closed> close();
    // Writes the changed sets of `closed` back into its file, else as the user decides; the
    // retired DTMs count as saved once they were written.
    void saveOnClose(const Closed& closed);
    // Deletes the DTMs of closed projects, once none of them can be reporting any more.
    void dropRetired() { retired_.clear(); }

    // After the project's sets were written to `file`: saved elsewhere, they are still written
    // back into the project's own file on close.
    void markSaved(const std::string& file);

    // The readings of the device `tag`, kept as long as its DTM.
    const std::shared_ptr<DeviceTrend>& trendOf(const std::string& tag);
    // Reads every online device into its trend.
    void readOnlineDevices();

private:
    // The DTM of a device of the project file `projectFile`, over the link the first factory
    // that serves the device makes; a device that cannot be reached at all is told.
    std::unique_ptr<DeviceDtm> makeDtm(ProjectDevice device, const std::string& projectFile);
    // Writes `data` into `path`, else as the user decides; true when it was written somewhere.
    bool saveModifiedParameters(const std::string& path, const ProjectData& data);
    MessageResult askOnClose(const std::string& text, MessageButtons buttons, MessageIcon icon);

    ControlContext& context_;
    DeviceDtm::Observer& observer_;
    std::string path_;
    std::string description_;
    std::vector<std::unique_ptr<DeviceDtm>> dtms_;
    std::vector<std::unique_ptr<DeviceDtm>> retired_;
    std::map<std::string, std::shared_ptr<DeviceTrend>, std::less<>> trends_;
    // Changes were saved in another file only: closing still writes them into the project's.
    bool ownFileBehind_ = false;
};

} // namespace calden::pluginframe
