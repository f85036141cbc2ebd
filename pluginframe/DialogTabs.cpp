/*
 * Keeps the DTM dialogs as tabs of the control and carries data between them and the DTMs. Opening
 * builds a page, adds its tab and registers it in dialogs_, the list by which tab clicks, invoke
 * ids and DTM reports find their page; closing undoes this, and both end with an event. Edits
 * leave a page as signals and go to the DTM looked up by tag, while what a DTM reports is pushed
 * to the pages by the show and refresh methods. A page can go before its entry does, so entries
 * hold it weakly.
 */
#include "pluginframe/DialogTabs.h"

#include <algorithm>

#include <QTabWidget>

#include "dtm/DtmEvents.h"
#include "dtm/ParameterTexts.h"
#include "dtm/UnsavedChanges.h"
#include "dtmui/DialogParts.h"
#include "dtmui/OfflineParameterDialog.h"
#include "dtmui/OnlineValuesDialog.h"
#include "dtmui/ProjectWindowIcons.h"

namespace calden::pluginframe {

namespace {

// Builds the status anew from the DTM, so nothing of an earlier state stays on the page. With a
// reading, diagnostics and output values are filled in; online without a reading sets
// notAnswering; offline sets neither. Write protection is asked for only once the device is
// identified.
void showOnlineStatus(OnlineValuesDialog& page, const DeviceDtm& dtm) {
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

} // namespace

DialogTabs::DialogTabs(ControlContext& context, ProjectSession& session, Hooks hooks)
    : context_(context), session_(session), hooks_(std::move(hooks)) {
    // connections_ is the context object of the connections made in this class: once it is
    // destroyed their handlers no longer run, which matters because they use the other members.
    // The control's widget has to exist when this object is made.
    QObject::connect(context_.widget()->dialogs(), &QTabWidget::tabCloseRequested, &connections_,
                     [this](int index) {
                         PlugInFrameWidget* widget = context_.widget();
                         QWidget* page = widget ? widget->dialogs()->widget(index) : nullptr;
                         for (const OpenDialog& dialog : dialogs_) {
                             if (dialog.widget == page) {
                                 close(dialog.invokeId);
                                 // close has erased an entry from dialogs_, so the loop must not
                                 // take another step.
                                 return;
                             }
                         }
                     });
}

// The result points into dialogs_ and holds only until an entry is added or erased; callers that
// do either copy what they need first.
const DialogTabs::OpenDialog* DialogTabs::find(std::string_view tag,
                                               std::string_view function) const {
    for (const OpenDialog& dialog : dialogs_) {
        if (dialog.tag == tag && dialog.function == function)
            return &dialog;
    }
    return nullptr;
}

bool DialogTabs::isOpen(std::string_view tag, std::string_view function) const {
    return find(tag, function) != nullptr;
}

bool DialogTabs::anyOnlineDialog() const {
    return std::any_of(dialogs_.begin(), dialogs_.end(),
                       [](const OpenDialog& d) { return d.function == kOnlineDialogFunction; });
}

std::optional<std::string> DialogTabs::frontTag() const {
    const PlugInFrameWidget* widget = context_.widget();
    const QWidget* front = widget ? widget->dialogs()->currentWidget() : nullptr;
    for (const OpenDialog& dialog : dialogs_) {
        // Without the null check, an entry whose page was destroyed would match "no tab in front"
        // and its device would be named.
        if (front != nullptr && dialog.widget == front)
            return dialog.tag;
    }
    return std::nullopt;
}

OnlineValuesDialog* DialogTabs::onlineDialog(std::string_view tag) const {
    const OpenDialog* open = find(tag, kOnlineDialogFunction);
    // The cast also gives nullptr when the page was destroyed while its entry is still listed.
    return open == nullptr ? nullptr : qobject_cast<OnlineValuesDialog*>(open->widget);
}

OfflineParameterDialog* DialogTabs::offlineDialog(std::string_view tag) const {
    const OpenDialog* open = find(tag, kOfflineDialogFunction);
    return open == nullptr ? nullptr : qobject_cast<OfflineParameterDialog*>(open->widget);
}

bool DialogTabs::open(DeviceDtm& dtm, std::string_view function) {
    PlugInFrameWidget* widget = context_.widget();
    if (widget == nullptr)
        return false;
    QTabWidget* tabs = widget->dialogs();
    // An entry alone is not enough: if its page was destroyed, a new dialog is made.
    if (const OpenDialog* open = find(dtm.tag(), function); open != nullptr && open->widget) {
        // Asked again: bring it forward and report it as open, with the id it already has.
        tabs->setCurrentWidget(open->widget);
        context_.sendEvent(ActiveXOpenedEvent(open->tag, open->function, open->invokeId));
        return true;
    }
    // Ids count up from "1" and are not reused after a close, so a late close with an old id finds
    // nothing instead of hitting a newer dialog.
    OpenDialog dialog{std::to_string(nextInvokeId_++), dtm.tag(), std::string(function), {}};
    const std::string tag = dtm.tag();
    // Whatever is not the offline function gets an online page, so the caller has to pass one of
    // the two known functions.
    dialog.widget =
        function == kOfflineDialogFunction ? makeOfflineDialog(dtm) : makeOnlineDialog(dtm);
    // Each dialog names itself "<tag> - <caption>" in the current language.
    tabs->setCurrentIndex(tabs->addTab(dialog.widget, dialog.widget->windowTitle()));
    // Copied before the entry is moved into the list, which leaves `dialog` without its texts; the
    // event below still needs the id.
    const std::string invokeId = dialog.invokeId;
    dialogs_.push_back(std::move(dialog));
    // Has to follow push_back, because the refresh finds the page through dialogs_. When an online
    // dialog was opened, this updates the device's offline dialog, if there is one.
    refreshOfflineDialog(dtm);
    if (function == kOnlineDialogFunction) {
        // A device just come online has no reading yet: it is read now, not at the next turn.
        if (session_.trendOf(tag)->log().empty())
            session_.readOnlineDevices();
        refreshOnlineDialogs();
        hooks_.onlineDialogOpened();
    }
    // Sent last, so that whoever handles the event finds the dialog registered and filled.
    context_.sendEvent(ActiveXOpenedEvent(tag, function, invokeId));
    return true;
}

// The handlers capture the tag and not the DTM: the device is looked up at each signal, and an
// edit for a device no longer in the session is dropped.
QWidget* DialogTabs::makeOfflineDialog(const DeviceDtm& dtm) {
    const std::string tag = dtm.tag();
    auto* page = new OfflineParameterDialog(dtm.device(), dtm.deviceType(),
                                            context_.texts()); // owned by the tabs
    // A dialog opened during a transfer starts locked; showProgress unlocks it when the transfer
    // ends.
    page->setEditable(!dtm.transferRunning());
    QObject::connect(page, &OfflineParameterDialog::parameterEdited, &connections_,
                     [this, tag](const QString& name, const QString& value) {
                         if (DeviceDtm* edited = session_.dtm(tag); edited != nullptr) {
                             // The DTM takes the value first, so that the unsaved changes worked
                             // out next already include this edit.
                             edited->setParameter(name.toStdString(), value.toStdString());
                             showUnsavedChanges(*edited);
                         }
                     });
    // Connect tries the device again as the host's "Connect" does: same DTM, states and
    // events.
    QObject::connect(page, &OfflineParameterDialog::connectRequested, &connections_,
                     [this, tag] { hooks_.connect(tag); });
    // The tab names the dialog as its title does, the marker for unsaved changes included.
    QObject::connect(page, &QWidget::windowTitleChanged, &connections_,
                     [this, shown = QPointer<QWidget>(page)](const QString& title) {
                         // The title set in the page's constructor comes before this connection,
                         // so open passes that one to addTab itself; this handler follows the
                         // later changes.
                         PlugInFrameWidget* widget = context_.widget();
                         if (widget && shown)
                             widget->dialogs()->setTabText(widget->dialogs()->indexOf(shown),
                                                           title);
                     });
    // Its notes go to the status bar.
    QObject::connect(page, &OfflineParameterDialog::rangeConverted, &connections_,
                     [this](const QString& note) {
                         if (PlugInFrameWidget* widget = context_.widget())
                             widget->showMessage(note);
                     });
    return page;
}

QWidget* DialogTabs::makeOnlineDialog(const DeviceDtm& dtm) {
    const std::string tag = dtm.tag();
    auto* page = new OnlineValuesDialog(dtm.device(), dtm.deviceType(), context_.texts(),
                                        session_.trendOf(tag)); // owned by tabs
    page->setConnected(dtm.online());
    showOnlineStatus(*page, dtm);
    // Runs before the page becomes a tab, so the requests of its buttons are connected before the
    // user can press them.
    hooks_.onlineDialogMade(*page, tag);
    return page;
}

// The order matters: entries are committed while the dialog is still registered, because the edit
// handler refreshes the page through dialogs_. Then the entry goes, then the tab, then the event
// is sent. An unknown or already closed id returns false and sends nothing.
bool DialogTabs::close(std::string invokeId) {
    const auto found = std::find_if(dialogs_.begin(), dialogs_.end(),
                                    [&](const OpenDialog& d) { return d.invokeId == invokeId; });
    if (found == dialogs_.end())
        return false;
    // What an offline dialog shows is the user's, also when it was not committed yet.
    if (auto* form = qobject_cast<OfflineParameterDialog*>(found->widget.data()))
        form->commitShown();
    // A loop test holds the output for the user watching its dialog: it ends with the dialog.
    if (DeviceDtm* device = session_.dtm(found->tag);
        device != nullptr && found->function == kOnlineDialogFunction)
        device->endLoopTest();
    // Kept apart from the entry, which is erased next; from then on `found` must not be used.
    const QPointer<QWidget> page = found->widget;
    dialogs_.erase(found);
    if (page) {
        if (PlugInFrameWidget* widget = context_.widget())
            widget->dialogs()->removeTab(widget->dialogs()->indexOf(page));
        // removeTab takes the page out of the tabs but does not delete it. Deletion waits for the
        // event loop, since this call may come from a signal of the page itself.
        page->deleteLater();
    }
    context_.sendEvent(ActiveXClosedEvent(invokeId));
    return true;
}

void DialogTabs::closeAll() {
    // The ids are collected first because close erases from dialogs_, which would break a loop
    // over the list itself.
    std::vector<std::string> invokeIds;
    for (const OpenDialog& dialog : dialogs_)
        invokeIds.push_back(dialog.invokeId);
    for (const std::string& invokeId : invokeIds)
        close(invokeId);
}

bool DialogTabs::takeFormEntries(const DeviceDtm& dtm) {
    OfflineParameterDialog* page = offlineDialog(dtm.tag());
    if (page == nullptr)
        return true;
    // Valid fields are taken over even when another one is invalid; the message names the first
    // marked row of the form.
    const std::optional<OfflineParameterDialog::InvalidEntry> invalid = page->commitShown();
    if (!invalid)
        return true;
    context_.showMessage(
        context_.texts().message("InvalidEntry", {dtm.tag(), invalid->caption.toStdString(),
                                                  invalid->reason.toStdString()}));
    return false;
}

void DialogTabs::refreshOfflineDialog(const DeviceDtm& dtm) {
    OfflineParameterDialog* page = offlineDialog(dtm.tag());
    if (page == nullptr)
        return;
    page->setIdentity(dtm.identity());
    // What it reports counts only while it answers.
    page->setCondition(dtm.reading() ? dtm.diagnostics() : std::nullopt);
    page->setConnection(ToQString(ConnectionText(dtm, context_.texts())),
                        dtm.state() == dtm_state::kConfigured, dtm.writeProtected());
    const UnsavedChanges changes = UnsavedChangesOf(dtm);
    page->setUnsaved(changes.notSaved, changes.notStored);
}

void DialogTabs::showUnsavedChanges(const DeviceDtm& dtm) {
    refreshOfflineDialog(dtm);
    context_.showMessage(
        DescribeUnsavedChanges(context_.texts(), dtm.tag(), UnsavedChangesOf(dtm)));
}

void DialogTabs::updateOnlineStatus(const std::string& tag) {
    OnlineValuesDialog* page = onlineDialog(tag);
    if (const DeviceDtm* source = session_.dtm(tag); page != nullptr && source != nullptr)
        showOnlineStatus(*page, *source);
}

// Goes through the entries rather than the DTMs, so an entry whose page or device is gone is
// passed over.
void DialogTabs::refreshOnlineDialogs() {
    for (const OpenDialog& dialog : dialogs_) {
        auto* page = qobject_cast<OnlineValuesDialog*>(dialog.widget.data());
        const DeviceDtm* source = session_.dtm(dialog.tag);
        if (page == nullptr || source == nullptr)
            continue;
        page->setConnected(source->reading().has_value());
        showOnlineStatus(*page, *source);
        page->showLatest();
    }
    // Offline dialogs show a condition that also depends on the latest reading, so they are
    // refreshed along with the online ones.
    for (const auto& device : session_.dtms())
        refreshOfflineDialog(*device);
}

void DialogTabs::retranslate() {
    PlugInFrameWidget* widget = context_.widget();
    if (widget == nullptr)
        return;
    const DtmTexts& texts = context_.texts();
    QTabWidget* tabs = widget->dialogs();
    for (const OpenDialog& dialog : dialogs_) {
        if (!dialog.widget)
            continue;
        // The page translates its own texts, but the connection text is composed in this class,
        // hence the refresh after it.
        if (auto* page = qobject_cast<OfflineParameterDialog*>(dialog.widget.data())) {
            page->retranslate(texts);
            if (const DeviceDtm* shown = session_.dtm(dialog.tag); shown != nullptr)
                refreshOfflineDialog(*shown); // the connection's state in the new language
        }
        if (auto* page = qobject_cast<OnlineValuesDialog*>(dialog.widget.data()))
            page->retranslate(texts);
        // Read only now, since the calls above may have changed the window title.
        tabs->setTabText(tabs->indexOf(dialog.widget), dialog.widget->windowTitle());
    }
}

void DialogTabs::showState(const DeviceDtm& dtm) {
    refreshOfflineDialog(dtm);
    for (const OpenDialog& dialog : dialogs_) {
        if (auto* page = qobject_cast<OnlineValuesDialog*>(dialog.widget.data());
            page != nullptr && dialog.tag == dtm.tag()) {
            page->setConnected(dtm.online());
            showOnlineStatus(*page, dtm);
        }
    }
}

// A negative percent means that no transfer is running: 0 or 40 locks the form, -1 unlocks it.
void DialogTabs::showProgress(const DeviceDtm& dtm, int percent) {
    for (const OpenDialog& dialog : dialogs_) {
        if (auto* page = qobject_cast<OfflineParameterDialog*>(dialog.widget.data());
            page != nullptr && dialog.tag == dtm.tag())
            page->setEditable(percent < 0);
    }
}

// Replaces what the form shows, including text typed and not yet committed, and then updates the
// marker for unsaved changes.
void DialogTabs::showParameters(const DeviceDtm& dtm) {
    for (const OpenDialog& dialog : dialogs_) {
        if (auto* page = qobject_cast<OfflineParameterDialog*>(dialog.widget.data());
            page != nullptr && dialog.tag == dtm.tag())
            page->setParameters(dtm.device().parameters);
    }
    refreshOfflineDialog(dtm);
}

} // namespace calden::pluginframe
