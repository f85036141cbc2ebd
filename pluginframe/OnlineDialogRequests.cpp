/*
 * Answers the signals of the online dialogs by turning them into calls on a device's DTM or into a
 * trend export. A page's signals are bound to a tag, and the handlers look up the DTM or the
 * dialog by that tag when they run, not when they are connected. Starting a loop test, zero trim
 * and reset share one path: ask, look up again, call the DTM, refresh the online status. Ending a
 * loop test skips the question. Texts, boxes, the file chooser and messages all come from the
 * shared context.
 */
#include "pluginframe/OnlineDialogRequests.h"

#include <chrono>

#include <QDateTime>

#include "dtm/FormNumbers.h"
#include "dtm/files/TrendExport.h"
#include "dtmui/DialogParts.h"
#include "dtmui/OnlineValuesDialog.h"
#include "dtmui/TrendWidget.h"

namespace calden::pluginframe {

namespace {

// A file name the tag cannot turn into a path: "PT-101_2026-03-02_0930.csv".
std::string exportFileName(const std::string& tag, std::chrono::system_clock::time_point now) {
    std::string name = tag;
    for (char& c : name) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
        // there, count as less than 0x20 and be replaced.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    // The time in the name is local time. As it stops at minutes, two exports of one tag within
    // the same minute are offered the same name.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::floor<std::chrono::milliseconds>(now).time_since_epoch().count());
    return name + "_" + local.toString(QStringLiteral("yyyy-MM-dd_HHmm")).toStdString() + ".csv";
}

} // namespace

OnlineDialogRequests::OnlineDialogRequests(ControlContext& context, ProjectSession& session,
                                           DialogTabs& dialogs, TransferGuard& guard)
    : context_(context), session_(session), dialogs_(dialogs), guard_(guard) {}

void OnlineDialogRequests::connect(OnlineValuesDialog& page, const std::string& tag) {
    // The tag is captured by value, because the caller's string may be gone when a signal arrives.
    // connections_ is the context object of these connections, so destroying it cuts them and no
    // handler runs with a dangling this.
    QObject::connect(&page, &OnlineValuesDialog::exportRequested, &connections_,
                     [this, tag] { exportTrend(tag); });
    QObject::connect(
        &page, &OnlineValuesDialog::loopTestStartRequested, &connections_,
        [this, tag](double milliamps) {
            const DtmTexts& texts = context_.texts();
            // Only the question uses the formatted number; the DTM gets the double as the signal
            // delivered it.
            const std::string current = FormNumbers(texts.conventions()).format(milliamps);
            runServiceFunction(tag, "LoopTest", texts.message("ConfirmLoopTest", {tag, current}),
                               [milliamps](DeviceDtm& dtm) { dtm.startLoopTest(milliamps); });
        });
    // Ending a loop test gives the output back to the measurement: nothing to confirm.
    QObject::connect(&page, &OnlineValuesDialog::loopTestEndRequested, &connections_, [this, tag] {
        if (DeviceDtm* target = session_.dtm(tag); target != nullptr)
            target->endLoopTest();
        dialogs_.updateOnlineStatus(tag);
    });
    QObject::connect(&page, &OnlineValuesDialog::zeroTrimRequested, &connections_, [this, tag] {
        // The null test has to come first, as the guard takes a reference. A refusal returns here,
        // before any confirmation box opens.
        if (DeviceDtm* target = session_.dtm(tag);
            target == nullptr || guard_.refusedAsWriteProtected(*target, "ServiceRefused"))
            return;
        runServiceFunction(tag, "ZeroTrim", context_.texts().message("ConfirmZeroTrim", {tag}),
                           [](DeviceDtm& dtm) { dtm.zeroTrim(); });
    });
    QObject::connect(&page, &OnlineValuesDialog::factoryResetRequested, &connections_, [this, tag] {
        if (DeviceDtm* target = session_.dtm(tag);
            target == nullptr || guard_.refusedAsWriteProtected(*target, "ServiceRefused"))
            return;
        runServiceFunction(tag, "ResetToFactorySettings",
                           context_.texts().message("ConfirmFactoryReset", {tag}),
                           [](DeviceDtm& dtm) { dtm.resetToFactorySettings(); });
    });
}

// The first lookup avoids asking about a device the session does not have. The DTM is looked up
// again after the answer, because a pointer kept across the open box could dangle.
void OnlineDialogRequests::runServiceFunction(const std::string& tag, std::string_view captionId,
                                              const std::string& question,
                                              const std::function<void(DeviceDtm&)>& function) {
    if (session_.dtm(tag) == nullptr)
        return;
    const std::string caption = context_.texts().title(tag, captionId);
    if (tellUser(caption, question, MessageButtons::YesNo, MessageIcon::Warning) !=
        MessageResult::Yes)
        return;
    // Asked for from its online dialog, and only while that is open: a loop test started
    // without it would have nothing to end it.
    if (DeviceDtm* target = session_.dtm(tag);
        target != nullptr && dialogs_.isOpen(tag, kOnlineDialogFunction)) {
        function(*target);
        // Refreshed right after the call, so that the dialog reflects what the function changed.
        dialogs_.updateOnlineStatus(tag);
    }
}

void OnlineDialogRequests::exportTrend(const std::string& tag) {
    if (!dialogs_.isOpen(tag, kOnlineDialogFunction))
        return;
    const std::optional<std::string> chosen = context_.chooseFileToSave(
        "CsvFilter", "csv", exportFileName(tag, context_.scheduler().wallClock()));
    // The dialog may have closed while the user chose; what it holds now is written.
    const OnlineValuesDialog* page = dialogs_.onlineDialog(tag);
    // Cancelling the chooser and closing the dialog meanwhile both end the export without a
    // message.
    if (!chosen || page == nullptr)
        return;
    const DtmTexts& texts = context_.texts();
    DtmMessage reason;
    if (!ExportTrend(*chosen, page->trend().log(), page->trendUnit(), &reason)) {
        const std::string text =
            texts.message("TrendNotExported", {tag, *chosen, texts.message(reason)});
        // A failure is shown both as a message and in a box; a success is only a message.
        context_.showMessage(text);
        tellUser(texts.title(tag, "Trend"), text, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    context_.showMessage(texts.message("TrendExported", {tag, *chosen}));
}

// A Yes/No question goes out with No as its default, an Ok box with no default at all. Callers
// compare the result with Yes, so any other answer counts as a refusal.
MessageResult OnlineDialogRequests::tellUser(const std::string& caption, const std::string& text,
                                             MessageButtons buttons, MessageIcon icon) {
    // A service function changes what the loop sees: Enter pressed out of habit does nothing.
    const std::optional<MessageResult> defaultResult =
        buttons == MessageButtons::YesNo ? std::optional(MessageResult::No) : std::nullopt;
    return context_.ask(caption, text, buttons, icon, defaultResult);
}

} // namespace calden::pluginframe
