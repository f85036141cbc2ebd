#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dtm/DeviceLink.h"
#include "dtm/DeviceModel.h"
#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "dtm/Scheduler.h"

namespace calden::pluginframe {

// Makes the link to a project's device and the type that describes its parameters. There is
// one factory per kind of link; the plug-in frame asks them in turn for each device of a
// project it opens, and the first that serves the device makes its link.
class DeviceLinkFactory {
public:
    virtual ~DeviceLinkFactory() = default;

    // Why a device cannot be reached at all, for a message box; its link then fails every
    // connection with the reason.
    struct Refusal {
        std::string caption;
        std::string text;
    };
    struct Made {
        DeviceType type;
        std::unique_ptr<DeviceLink> link;
        std::optional<Refusal> refusal;
    };

    // Whether this factory makes the link of `device`.
    virtual bool serves(const ProjectDevice& device) const = 0;
    // A project is being opened: what the factory loaded for the one before goes.
    virtual void startProject() {}
    // The link and type of `device` of the project file `projectFile`. Texts the device brings
    // along (a device description's names) are added to `texts`.
    virtual Made make(const ProjectDevice& device, const std::string& projectFile, DtmTexts& texts,
                      Scheduler& scheduler) = 0;
};

} // namespace calden::pluginframe
