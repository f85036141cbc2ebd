/*
 * Keeps the devices of the open project as DTMs, from opening through saving to closing. Opening
 * lets the link factories turn each device into a DTM; a non-empty path is what marks the session
 * as open. Closing is split up: completeTransfers ends what is running, close takes a snapshot and
 * retires the DTMs, and saveOnClose writes that snapshot, so transfers have to be completed before
 * close for their results to be in it. The retired DTMs live on until dropRetired. Trends are kept
 * by tag beside the DTMs and are dropped at close.
 */
#include "pluginframe/ProjectSession.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "dtm/DeviceConditions.h"
#include "dtm/ParameterTexts.h"
#include "dtm/UnavailableLink.h"

namespace calden::pluginframe {

ProjectSession::ProjectSession(ControlContext& context, DeviceDtm::Observer& observer)
    : context_(context), observer_(observer) {}

// The match is exact, and the first DTM with the tag wins. The pointer stays the session's
// property.
DeviceDtm* ProjectSession::dtm(std::string_view tag) const {
    for (const auto& dtm : dtms_) {
        if (dtm->tag() == tag)
            return dtm.get();
    }
    return nullptr;
}

std::vector<std::string> ProjectSession::tags() const {
    std::vector<std::string> tags;
    for (const auto& dtm : dtms_)
        tags.push_back(dtm->tag());
    return tags;
}

bool ProjectSession::anyOnline() const {
    return std::any_of(dtms_.begin(), dtms_.end(), [](const auto& dtm) { return dtm->online(); });
}

ProjectData ProjectSession::data() const {
    ProjectData data;
    for (const auto& dtm : dtms_)
        data.devices.push_back(dtm->device());
    data.description = description_;
    return data;
}

void ProjectSession::open(const std::string& file, ProjectData data) {
    path_ = file;
    description_ = std::move(data.description);
    // Every factory is told of the new project before the first device is offered to one.
    for (DeviceLinkFactory& factory : context_.services().links)
        factory.startProject();
    for (ProjectDevice& device : data.devices)
        dtms_.push_back(makeDtm(std::move(device), file));
}

std::unique_ptr<DeviceDtm> ProjectSession::makeDtm(ProjectDevice device,
                                                   const std::string& projectFile) {
    DtmTexts& texts = context_.texts();
    Scheduler& scheduler = context_.scheduler();
    // The order of the factories matters: the first that serves the device makes its link, and
    // later ones are not asked. A refusal is shown, but the DTM is still made with the type and
    // link that came with it.
    for (DeviceLinkFactory& factory : context_.services().links) {
        if (!factory.serves(device))
            continue;
        // `device` is still needed here and is moved only into the DTM below.
        DeviceLinkFactory::Made made = factory.make(device, projectFile, texts, scheduler);
        // Told in a box: the status bar's next message (the project opened) would hide it.
        if (made.refusal)
            context_.ask(made.refusal->caption, made.refusal->text, MessageButtons::Ok,
                         MessageIcon::Warning);
        return std::make_unique<DeviceDtm>(std::move(device), std::move(made.type),
                                           std::move(made.link), scheduler, texts, observer_);
    }
    // No link serves the device: it is shown with what its project holds and never connects.
    const std::string address = ShownAddress(device, texts);
    DtmMessage reason("NoAnswer", {device.tag, address});
    return std::make_unique<DeviceDtm>(
        std::move(device), DeviceType{},
        std::make_unique<UnavailableLink>(address, std::move(reason), scheduler), scheduler, texts,
        observer_);
}

std::vector<ProjectSession::Note> ProjectSession::completeTransfers() {
    const DtmTexts& texts = context_.texts();
    std::vector<Note> notes;
    for (const auto& dtm : dtms_) {
        // Nothing comes back for a DTM that had no transfer to complete, and it gets no note. Of
        // the four outcomes only a refused download is a warning, and it carries the reason for
        // the refusal.
        const std::optional<DeviceDtm::CompletedTransfer> completed = dtm->completeTransferNow();
        if (!completed)
            continue;
        if (completed->upload && completed->taken)
            notes.push_back({texts.message("UploadCompletedOnClose", {dtm->tag()})});
        else if (completed->upload)
            notes.push_back({texts.message("UploadNotTakenOnClose", {dtm->tag()})});
        else if (completed->stored)
            notes.push_back({texts.message("DownloadCompletedOnClose", {dtm->tag()})});
        else
            notes.push_back(
                {texts.message("DownloadRefusedOnClose", {dtm->tag(), completed->refusal}),
                 MessageIcon::Warning});
    }
    return notes;
}

std::optional<ProjectSession::Closed> ProjectSession::close() {
    if (path_.empty())
        return std::nullopt;
    Closed closed;
    // Path, modified state and data are taken while the DTMs are still in dtms_. Once they are
    // moved to retired_ below, the list holds null pointers until it is cleared, and data() would
    // dereference them.
    closed.path = path_;
    closed.modified =
        ownFileBehind_ ||
        std::any_of(dtms_.begin(), dtms_.end(), [](const auto& dtm) { return dtm->modified(); });
    closed.data = data();
    ownFileBehind_ = false;
    path_.clear();
    for (auto& dtm : dtms_)
        retired_.push_back(std::move(dtm));
    dtms_.clear();
    // Drops only the session's share: a trend that someone else still holds lives on.
    trends_.clear();
    return closed;
}

void ProjectSession::saveOnClose(const Closed& closed) {
    // Changed parameters go back into the project file, so that closing never loses them.
    if (closed.modified && saveModifiedParameters(closed.path, closed.data)) {
        for (const auto& retired : retired_)
            retired->markSaved();
    }
}

// The outer loop writes, the inner one asks. "Yes" with a file chosen leaves the inner loop and
// tries that file; "Yes" with the file dialog cancelled asks again with the same reason. So if
// "a.pfr" fails and "b.pfr" is chosen, the next round writes "b.pfr", and a failure there is
// reported with its own name and reason.
bool ProjectSession::saveModifiedParameters(const std::string& path, const ProjectData& data) {
    const DtmTexts& texts = context_.texts();
    std::string target = path;
    for (;;) {
        DtmMessage failure;
        if (WriteProjectData(target, data, &failure)) {
            context_.showMessage(texts.message("ParametersSavedOnClose", {target}));
            return true;
        }
        const std::string reason = texts.message(failure);
        context_.showMessage(texts.message("ProjectNotSaved", {target, reason}));
        // Asked until the set is written somewhere or the user lets it go: only the user's
        // "No" drops it.
        for (;;) {
            if (askOnClose(texts.message("ParametersNotSavedOnClose", {target, reason}),
                           MessageButtons::YesNo, MessageIcon::Warning) != MessageResult::Yes)
                return false;
            if (std::optional<std::string> chosen =
                    context_.chooseFileToSave("ProjectDataFilter", "pfr", target)) {
                target = std::move(*chosen);
                break;
            }
        }
    }
}

MessageResult ProjectSession::askOnClose(const std::string& text, MessageButtons buttons,
                                         MessageIcon icon) {
    return context_.ask(context_.texts().message("ClosingProject"), text, buttons, icon);
}

void ProjectSession::markSaved(const std::string& file) {
    std::error_code error;
    // Compares the files themselves, so two spellings of one path count as the same. If the
    // comparison fails, for instance because a file does not exist, the result is false and the
    // save counts as made elsewhere.
    const bool ownFile = std::filesystem::equivalent(file, path_, error);
    if (!ownFile &&
        std::any_of(dtms_.begin(), dtms_.end(), [](const auto& dtm) { return dtm->modified(); }))
        ownFileBehind_ = true;
    for (const auto& dtm : dtms_)
        dtm->markSaved();
}

const std::shared_ptr<DeviceTrend>& ProjectSession::trendOf(const std::string& tag) {
    // The lookup adds an empty entry for a new tag, which is then filled. The returned reference
    // stays good while other trends are added, as a map does not move its entries, but not past
    // close().
    std::shared_ptr<DeviceTrend>& trend = trends_[tag];
    if (!trend)
        trend = std::make_shared<DeviceTrend>(kOnlineRefresh);
    return trend;
}

void ProjectSession::readOnlineDevices() {
    // Taken once, so that all points of one round carry the same time.
    const TrendTime now =
        std::chrono::floor<std::chrono::milliseconds>(context_.scheduler().wallClock());
    for (const auto& device : dtms_) {
        // A device without a reading adds no point to its trend.
        const std::optional<DeviceDtm::Reading> reading = device->reading();
        if (!reading)
            continue;
        const std::optional<DeviceDiagnostics> diagnostics = device->diagnostics();
        // The last field is true unless diagnostics are there and report a failure; missing
        // diagnostics do not count against the reading.
        trendOf(device->tag())
            ->add({now, reading->value, reading->unitParameter, reading->unit, reading->rangeLower,
                   reading->rangeUpper, !(diagnostics && ReportsFailure(*diagnostics))});
    }
}

} // namespace calden::pluginframe
