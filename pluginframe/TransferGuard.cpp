#include "pluginframe/TransferGuard.h"

#include "dtm/IsoTimes.h"
#include "dtm/files/DeviceBackupFile.h"

namespace calden::pluginframe {

TransferGuard::TransferGuard(ControlContext& context, ProjectSession& session, DialogTabs& dialogs)
    : context_(context), session_(session), dialogs_(dialogs) {}

bool TransferGuard::stillOpen(const DeviceDtm& dtm, const std::string& tag) const {
    return session_.dtm(tag) == &dtm;
}

bool TransferGuard::store(DeviceDtm& dtm) {
    // The set the user sees is stored, or nothing when the form shows an invalid entry.
    if (!dialogs_.takeFormEntries(dtm))
        return false;
    bool unchanged = false;
    if (!reviewWrite(dtm, TransferReview::Direction::Store, dtm.device().parameters, &unchanged))
        return unchanged;
    return dtm.download();
}

bool TransferGuard::reviewLoad(DeviceDtm& dtm, const std::vector<DeviceParameter>& held) {
    TransferReview review;
    review.direction = TransferReview::Direction::Load;
    review.tag = dtm.tag();
    review.deviceType = dtm.deviceType();
    review.parameters = CompareParameterSets(dtm.device().parameters, held);
    return context_.services().reviewer.confirm(review, context_.texts(), context_.widget());
}

bool TransferGuard::reviewWrite(DeviceDtm& dtm, TransferReview::Direction direction,
                                const std::vector<DeviceParameter>& set, bool* unchanged) {
    *unchanged = false;
    const DtmTexts& texts = context_.texts();
    const std::string tag = dtm.tag();
    if (!dtm.online()) {
        context_.showMessage(texts.message("NotConnected", {tag}));
        return false;
    }
    if (dtm.transferRunning()) {
        context_.showMessage(texts.message("TransferBusy", {tag}));
        return false;
    }
    if (refusedAsWriteProtected(dtm, "WriteRefused"))
        return false;
    const std::optional<std::vector<DeviceParameter>> held = dtm.readDeviceParameters();
    // A device on the network is read while the event loop runs: the project may have closed.
    if (!stillOpen(dtm, tag))
        return false;
    if (!held) {
        // A device that could not be read has said why (the DTM's notice).
        if (dtm.transferRunning())
            context_.showMessage(texts.message("TransferBusy", {tag}));
        return false;
    }
    TransferReview review;
    review.direction = direction;
    review.tag = tag;
    review.deviceType = dtm.deviceType();
    review.parameters = CompareParameterSets(set, *held);
    review.loopWarning = true;
    if (review.differences() == 0) {
        *unchanged = true;
        context_.showMessage(texts.message("NothingToStore", {tag}));
        return false;
    }
    if (!context_.services().reviewer.confirm(review, texts, context_.widget())) {
        // The DTM may be gone meanwhile (the project closed under the dialog): the tag is ours.
        context_.showMessage(texts.message(
            direction == TransferReview::Direction::Restore ? "RestoreCancelled" : "StoreCancelled",
            {tag}));
        return false;
    }
    // Whatever ran while the dialog was open, the device must still be there to write to.
    if (!stillOpen(dtm, tag) || !dtm.online()) {
        context_.showMessage(texts.message("NotConnected", {tag}));
        return false;
    }
    return true;
}

bool TransferGuard::refusedAsWriteProtected(DeviceDtm& dtm, std::string_view refusalId) {
    const std::string tag = dtm.tag();
    // Read again each time: the switch may have been turned either way since the connection.
    const std::optional<bool> writeProtected = dtm.readWriteProtection();
    // The device may have been read while the event loop ran: the project may have closed.
    if (!stillOpen(dtm, tag))
        return true;
    // What was read shows beside the commands at once, whatever the answer.
    dialogs_.refreshOfflineDialog(dtm);
    dialogs_.updateOnlineStatus(tag);
    if (!writeProtected) // the DTM has said why
        return true;
    if (*writeProtected) {
        const DtmTexts& texts = context_.texts();
        context_.showMessage(
            texts.message(refusalId, {tag, texts.message(DtmMessage("DeviceWriteProtected"))}));
    }
    return *writeProtected;
}

bool TransferGuard::backUp(DeviceDtm& dtm) {
    const DtmTexts& texts = context_.texts();
    const std::string tag = dtm.tag();
    const std::optional<std::vector<DeviceParameter>> held = dtm.readDeviceParameters();
    if (!stillOpen(dtm, tag)) // the project closed while a network device was read
        return false;
    if (!held || !dtm.identity()) {
        context_.showMessage(texts.message(dtm.online() ? "TransferBusy" : "NotConnected", {tag}));
        return false;
    }
    DeviceBackup backup;
    backup.device = dtm.device();
    backup.device.parameters = *held;
    backup.identity = *dtm.identity();
    backup.savedAt = IsoDateTime(context_.scheduler().wallClock());
    const std::optional<std::string> file =
        context_.chooseFileToSave("BackupFilter", "dcfg", tag + ".dcfg");
    if (!file)
        return false;
    DtmMessage failure;
    if (!WriteDeviceBackup(*file, backup, &failure)) {
        context_.showMessage(
            texts.message("BackupNotWritten", {tag, *file, texts.message(failure)}));
        return false;
    }
    context_.showMessage(texts.message("BackedUp", {tag, *file}));
    return true;
}

bool TransferGuard::restore(DeviceDtm& dtm) {
    const DtmTexts& texts = context_.texts();
    const std::string tag = dtm.tag();
    if (!dtm.online()) {
        context_.showMessage(texts.message("NotConnected", {tag}));
        return false;
    }
    const std::optional<std::string> file = context_.chooseFileToOpen("BackupFilter", "dcfg");
    if (!file)
        return false;
    DeviceBackup backup;
    DtmMessage failure;
    if (!ReadDeviceBackup(*file, &backup, &failure)) {
        context_.showMessage(texts.message("BackupNotRead", {*file, texts.message(failure)}));
        return false;
    }
    // The dialog may have let the project close or the device go offline.
    if (!stillOpen(dtm, tag))
        return false;
    if (backup.device.type != dtm.device().type) {
        context_.showMessage(
            texts.message("BackupOfOtherType", {tag, *file, texts.name(backup.device.type),
                                                texts.name(dtm.device().type)}));
        return false;
    }
    bool unchanged = false;
    if (!reviewWrite(dtm, TransferReview::Direction::Restore, backup.device.parameters, &unchanged))
        return unchanged;
    return dtm.download(backup.device.parameters);
}

} // namespace calden::pluginframe
