// The control's answers to what its online dialogs ask for: the device's status shown, its
// readings kept in the device's trend (also while no dialog is open), the trend exported into a
// file the user chooses, and the service functions, each confirmed by the user before the DTM does
// it (the DTM tells how it went in the status bar).

#include <chrono>

#include <QDateTime>

#include "dtm/DeviceConditions.h"
#include "dtm/FormNumbers.h"
#include "dtm/files/TrendExport.h"
#include "dtmui/DialogParts.h"
#include "dtmui/OnlineValuesDialog.h"
#include "dtmui/TrendWidget.h"
#include "pluginframe/PlugInFrameControl.h"

namespace calden::pluginframe {

namespace {

// A file name the tag cannot turn into a path: "PT-101_2026-03-02_0930.csv".
std::string exportFileName(const std::string& tag, std::chrono::system_clock::time_point now) {
    std::string name = tag;
    for (char& c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::floor<std::chrono::milliseconds>(now).time_since_epoch().count());
    return name + "_" + local.toString(QStringLiteral("yyyy-MM-dd_HHmm")).toStdString() + ".csv";
}

} // namespace

void PlugInFrameControl::connectOnlineDialog(OnlineValuesDialog& page, const std::string& tag) {
    QObject::connect(&page, &OnlineValuesDialog::exportRequested, &context_,
                     [this, tag] { exportTrend(tag); });
    QObject::connect(
        &page, &OnlineValuesDialog::loopTestStartRequested, &context_,
        [this, tag](double milliamps) {
            const std::string current = FormNumbers(texts_.conventions()).format(milliamps);
            runServiceFunction(tag, "LoopTest", texts_.message("ConfirmLoopTest", {tag, current}),
                               [milliamps](DeviceDtm& dtm) { dtm.startLoopTest(milliamps); });
        });
    // Ending a loop test gives the output back to the measurement: nothing to confirm.
    QObject::connect(&page, &OnlineValuesDialog::loopTestEndRequested, &context_, [this, tag] {
        if (DeviceDtm* target = dtm(tag); target != nullptr)
            target->endLoopTest();
        updateOnlineStatus(tag);
    });
    // Zero trim and reset change the device: a write-protected one refuses them before the
    // user is asked.
    QObject::connect(&page, &OnlineValuesDialog::zeroTrimRequested, &context_, [this, tag] {
        if (DeviceDtm* target = dtm(tag);
            target == nullptr || refusedAsWriteProtected(*target, "ServiceRefused"))
            return;
        runServiceFunction(tag, "ZeroTrim", texts_.message("ConfirmZeroTrim", {tag}),
                           [](DeviceDtm& dtm) { dtm.zeroTrim(); });
    });
    QObject::connect(&page, &OnlineValuesDialog::factoryResetRequested, &context_, [this, tag] {
        if (DeviceDtm* target = dtm(tag);
            target == nullptr || refusedAsWriteProtected(*target, "ServiceRefused"))
            return;
        runServiceFunction(tag, "ResetToFactorySettings",
                           texts_.message("ConfirmFactoryReset", {tag}),
                           [](DeviceDtm& dtm) { dtm.resetToFactorySettings(); });
    });
}

void PlugInFrameControl::showOnlineStatus(OnlineValuesDialog& page, const DeviceDtm& dtm) const {
    OnlineDeviceStatus status;
    status.identity = dtm.identity();
    if (status.identity)
        status.writeProtected = dtm.writeProtected();
    // What the device says of itself counts only while it answers: a device that stopped
    // answering is not "in order".
    if (const std::optional<DeviceDtm::Reading> reading = dtm.reading()) {
        status.diagnostics = dtm.diagnostics();
        status.outputCurrent = reading->outputCurrent;
        status.loopTestActive = reading->loopTestActive;
    } else {
        status.notAnswering = dtm.online();
    }
    page.showStatus(status);
}

const std::shared_ptr<DeviceTrend>& PlugInFrameControl::trendOf(const std::string& tag) {
    std::shared_ptr<DeviceTrend>& trend = trends_[tag];
    if (!trend)
        trend = std::make_shared<DeviceTrend>(kOnlineRefresh);
    return trend;
}

void PlugInFrameControl::readOnlineDevices() {
    const TrendTime now =
        std::chrono::floor<std::chrono::milliseconds>(services_.scheduler.wallClock());
    for (const auto& device : dtms_) {
        const std::optional<DeviceDtm::Reading> reading = device->reading();
        if (!reading)
            continue;
        const std::optional<DeviceDiagnostics> diagnostics = device->diagnostics();
        trendOf(device->tag())
            ->add({now, reading->value, reading->unitParameter, reading->unit, reading->rangeLower,
                   reading->rangeUpper, !(diagnostics && ReportsFailure(*diagnostics))});
    }
}

void PlugInFrameControl::updateOnlineStatus(const std::string& tag) {
    const OpenDialog* open = findDialog(tag, kOnlineDialog);
    auto* page = open == nullptr ? nullptr : qobject_cast<OnlineValuesDialog*>(open->widget);
    if (const DeviceDtm* source = dtm(tag); page != nullptr && source != nullptr)
        showOnlineStatus(*page, *source);
}

void PlugInFrameControl::runServiceFunction(const std::string& tag, std::string_view captionId,
                                            const std::string& question,
                                            const std::function<void(DeviceDtm&)>& function) {
    if (dtm(tag) == nullptr)
        return;
    const std::string caption = texts_.title(tag, captionId);
    if (tellUser(caption, question, MessageButtons::YesNo, MessageIcon::Warning) !=
        MessageResult::Yes)
        return;
    // Asked for from its online dialog, and only while that is open: a loop test started
    // without it would have nothing to end it.
    if (DeviceDtm* target = dtm(tag);
        target != nullptr && findDialog(tag, kOnlineDialog) != nullptr) {
        function(*target);
        updateOnlineStatus(tag);
    }
}

void PlugInFrameControl::exportTrend(const std::string& tag) {
    if (findDialog(tag, kOnlineDialog) == nullptr)
        return;
    const std::optional<std::string> chosen =
        chooseFileToSave("CsvFilter", "csv", exportFileName(tag, services_.scheduler.wallClock()));
    // The dialog may have closed while the user chose; what it holds now is written.
    const OpenDialog* open = findDialog(tag, kOnlineDialog);
    const auto* page = open == nullptr ? nullptr : qobject_cast<OnlineValuesDialog*>(open->widget);
    if (!chosen || page == nullptr)
        return;
    DtmMessage reason;
    if (!ExportTrend(*chosen, page->trend().log(), page->trendUnit(), &reason)) {
        const std::string text =
            texts_.message("TrendNotExported", {tag, *chosen, texts_.message(reason)});
        showMessage(text);
        tellUser(texts_.title(tag, "Trend"), text, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    showMessage(texts_.message("TrendExported", {tag, *chosen}));
}

MessageResult PlugInFrameControl::tellUser(const std::string& caption, const std::string& text,
                                           MessageButtons buttons, MessageIcon icon) {
    MessageRequest request;
    request.owner = widget_;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    // A service function changes what the loop sees: Enter pressed out of habit does nothing.
    if (buttons == MessageButtons::YesNo)
        request.defaultResult = MessageResult::No;
    return services_.user.showMessage(request);
}

} // namespace calden::pluginframe
