#include "pluginframe/PlugInFrameControl.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTreeWidget>

#include "device/PlugInFrame.h"
#include "dtm/DtmEvents.h"
#include "dtmui/DialogParts.h"

namespace calden::pluginframe {

namespace {

// The device tag of a transfer argument: the text before its line feed.
std::string_view tagBeforeLineFeed(std::string_view argument) {
    return argument.substr(0, argument.find('\n'));
}

HRESULT finish(VARIANT_BOOL* ok, bool done, HRESULT result = S_OK) {
    *ok = done ? VARIANT_TRUE : VARIANT_FALSE;
    return result;
}

} // namespace

std::shared_ptr<PlugInFrameControl> PlugInFrameControl::Create(const PlugInFrameServices& services,
                                                               QWidget* parent) {
    return std::make_shared<PlugInFrameControl>(ConstructionKey{}, services, parent);
}

PlugInFrameControl::PlugInFrameControl(ConstructionKey, const PlugInFrameServices& services,
                                       QWidget* parent)
    : context_(services, new PlugInFrameWidget(parent)), // owned by `parent`
      session_(context_, *this),
      dialogs_(context_, session_,
               {.connect =
                    [this](const std::string& tag) {
                        // As the host's "Connect" does: same DTM, states and events.
                        VARIANT_BOOL connected = VARIANT_FALSE;
                        ExecuteFunction(tag, "Connect", &connected);
                    },
                .onlineDialogMade =
                    [this](OnlineValuesDialog& page, const std::string& tag) {
                        onlineRequests_.connect(page, tag);
                    },
                .onlineDialogOpened = [this] { scheduleOnlineRefresh(); }}),
      window_(context_, session_,
              [this](const std::string& tag, std::string_view function) {
                  VARIANT_BOOL done = VARIANT_FALSE;
                  ExecuteFunction(tag, function, &done);
              }),
      guard_(context_, session_, dialogs_), onlineRequests_(context_, session_, dialogs_, guard_),
      printing_(context_, session_, dialogs_, window_) {
    widget()->setEmptyText(ToQString(texts().message("NoProject")));
    retranslate();
}

PlugInFrameControl::~PlugInFrameControl() = default;

void* PlugInFrameControl::findInterface(const Guid& iid) {
    return PlugInFrameInterfaceOf(this, iid);
}

// ---- view and events -----------------------------------------------------------------------

HRESULT PlugInFrameControl::ShowProjectWindow(VARIANT_BOOL show) {
    if (PlugInFrameWidget* shown = widget())
        shown->projectWindow()->setVisible(show != VARIANT_FALSE);
    return S_OK;
}

HRESULT PlugInFrameControl::ShowStatusBar(VARIANT_BOOL show) {
    if (PlugInFrameWidget* shown = widget())
        shown->statusBar()->setVisible(show != VARIANT_FALSE);
    return S_OK;
}

HRESULT PlugInFrameControl::SetSchemaPath(std::string_view directory) {
    schemaPath_ = std::string(directory);
    return S_OK;
}

HRESULT PlugInFrameControl::RegisterEventListener(std::shared_ptr<ComObject> listener) {
    if (!listener) {
        context_.setListener(nullptr);
        return S_OK;
    }
    std::shared_ptr<IEventListener> found;
    const HRESULT hr = QueryInterface(listener, &found);
    if (Failed(hr))
        return hr;
    context_.setListener(std::move(found));
    return S_OK;
}

// ---- project -------------------------------------------------------------------------------

HRESULT PlugInFrameControl::OpenProject(std::string_view path, VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    const std::string file(path);
    ProjectData data;
    DtmMessage reason;
    if (!ReadProjectData(file, &data, &reason)) {
        // The open project stays as it is: nothing is closed or overwritten for a bad file.
        context_.showMessage(texts().message("ProjectNotLoaded", {file, texts().message(reason)}));
        return finish(ok, false);
    }
    closeProjectContents();
    session_.open(file, std::move(data));
    window_.fill();
    const std::size_t devices = session_.dtms().size();
    context_.showMessage(texts().message(texts().countedId("ProjectOpened", devices),
                                         {file, std::to_string(devices)}));
    if (PlugInFrameWidget* shown = widget())
        shown->setEmptyText({});

    // Each DTM reports "configured" before the call returns; the listener may open dialogs
    // meanwhile or even close the project, so the DTMs are looked up again each time.
    for (const std::string& tag : session_.tags()) {
        if (DeviceDtm* opened = dtm(tag); opened != nullptr && session_.path() == file)
            opened->configure();
    }
    return finish(ok, true);
}

HRESULT PlugInFrameControl::SaveProjectAs(std::string_view path, VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    const std::string file(path);
    if (!session_.isOpen()) {
        context_.showMessage(texts().message("NoProject"));
        return finish(ok, false);
    }
    DtmMessage reason;
    if (!WriteProjectData(file, session_.data(), &reason)) {
        context_.showMessage(texts().message("ProjectNotSaved", {file, texts().message(reason)}));
        return finish(ok, false);
    }
    session_.markSaved(file);
    for (const auto& saved : session_.dtms())
        dialogs_.refreshOfflineDialog(*saved);
    context_.showMessage(texts().message("ProjectSaved", {file}));
    return finish(ok, true);
}

HRESULT PlugInFrameControl::CloseProject(VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    closeProjectContents();
    return finish(ok, true);
}

void PlugInFrameControl::closeProjectContents() {
    // A running transfer is completed, not dropped: the device gets the set the user stored,
    // the offline set the one the user loaded (saved with the project below).
    const std::vector<ProjectSession::Note> notes = session_.completeTransfers();
    // Dialogs next: each closing is reported while the project is still there, and an offline
    // dialog gives up what it shows as it closes.
    dialogs_.closeAll();
    const std::optional<ProjectSession::Closed> closed = session_.close();
    if (!closed)
        return;
    context_.scheduler().runAfter(std::chrono::milliseconds{0}, [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            static_cast<PlugInFrameControl*>(self.get())->session_.dropRetired();
    });
    window_.fill();
    if (PlugInFrameWidget* shown = widget()) {
        shown->setProgress(-1);
        shown->setEmptyText(ToQString(texts().message("NoProject")));
        // What the bar said was about the closed project and its devices.
        shown->statusBar()->clearMessage();
    }
    // The user is asked only once the project is closed, so that whatever runs while a box is
    // open meets a consistent control.
    for (const ProjectSession::Note& note : notes)
        context_.ask(texts().message("ClosingProject"), note.text, MessageButtons::Ok, note.icon);
    session_.saveOnClose(*closed);
}

// ---- DTM functions -------------------------------------------------------------------------

HRESULT PlugInFrameControl::ExecuteFunction(std::string_view deviceTag, std::string_view function,
                                            VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    if (!session_.isOpen()) {
        context_.showMessage(texts().message("NoProject"));
        return finish(ok, false);
    }
    if (function == "Connect" || function == "Disconnect")
        return finish(ok, changeConnections(deviceTag, function == "Connect"));
    DeviceDtm* target = dtm(deviceTag);
    if (target == nullptr) {
        context_.showMessage(texts().message("UnknownDevice", {deviceTag}));
        return finish(ok, false);
    }
    if (function == kBackupFunction)
        return finish(ok, guard_.backUp(*target));
    if (function == kRestoreFunction)
        return finish(ok, guard_.restore(*target));
    if (function != kOfflineDialog && function != kOnlineDialog) {
        context_.showMessage(texts().message("UnknownFunction", {deviceTag, function}));
        return finish(ok, false);
    }
    return finish(ok, dialogs_.open(*target, function));
}

bool PlugInFrameControl::changeConnections(std::string_view deviceTag, bool connect) {
    // An empty tag means every device of the project.
    std::vector<std::string> tags;
    for (const std::string& tag : session_.tags()) {
        if (deviceTag.empty() || tag == deviceTag)
            tags.push_back(tag);
    }
    if (tags.empty()) {
        context_.showMessage(texts().message("UnknownDevice", {deviceTag}));
        return false;
    }
    // Looked up each time: what a DTM reports may close the project meanwhile.
    for (const std::string& tag : tags) {
        DeviceDtm* target = dtm(tag);
        if (target == nullptr)
            continue;
        if (connect) {
            target->connect();
        } else {
            target->disconnect();
            // Also a device that did not answer: it is no longer waited for.
            window_.updateRow(*target);
        }
    }
    return true;
}

void PlugInFrameControl::scheduleOnlineRefresh() {
    if (onlineRefreshScheduled_)
        return;
    onlineRefreshScheduled_ = true;
    context_.scheduler().runAfter(kOnlineRefresh, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self)
            return;
        auto* control = static_cast<PlugInFrameControl*>(self.get());
        control->onlineRefreshScheduled_ = false;
        if (!control->dialogs_.anyOnlineDialog() && !control->session_.anyOnline())
            return;
        control->session_.readOnlineDevices();
        control->dialogs_.refreshOnlineDialogs();
        control->window_.refreshConditions();
        control->scheduleOnlineRefresh();
    });
}

// ---- commands ------------------------------------------------------------------------------

HRESULT PlugInFrameControl::ExecuteCommand(std::string_view command, const Variant& argument,
                                           std::int32_t, VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    if (command == "Upload" || command == "Download") {
        if (argument.type() != VariantType::String)
            return finish(ok, false, E_INVALIDARG);
        return finish(ok, transfer(command, argument));
    }
    if (command == "CloseActiveX") {
        if (argument.type() != VariantType::String)
            return finish(ok, false, E_INVALIDARG);
        return finish(ok, dialogs_.close(argument.toString()));
    }
    if (command == "SetLanguage") {
        if (argument.type() != VariantType::UInt32)
            return finish(ok, false, E_INVALIDARG);
        return finish(ok, applyLanguage(argument.toUInt32()));
    }
    if (command == "PrintSel" || command == "PrintEx") {
        const std::optional<bool> printed = printing_.run(command, argument);
        if (!printed)
            return finish(ok, false, E_INVALIDARG);
        return finish(ok, *printed);
    }
    return finish(ok, false, E_INVALIDARG);
}

bool PlugInFrameControl::transfer(std::string_view command, const Variant& argument) {
    const std::string text = argument.toString();
    const std::string_view tag = tagBeforeLineFeed(text);
    DeviceDtm* target = dtm(tag);
    if (target == nullptr) {
        context_.showMessage(session_.isOpen() ? texts().message("UnknownDevice", {tag})
                                               : texts().message("NoProject"));
        return false;
    }
    if (command == "Upload")
        return target->upload();
    return guard_.store(*target);
}

// ---- language ------------------------------------------------------------------------------

HRESULT PlugInFrameControl::OnLanguageChanged(std::uint32_t lcid) {
    return applyLanguage(lcid) ? S_OK : S_FALSE;
}

bool PlugInFrameControl::applyLanguage(std::uint32_t lcid) {
    const std::uint32_t previous = texts().language();
    const bool selected = context_.texts().selectLanguage(lcid);
    if (!selected)
        return false;
    // The status bar's message was written in the old language: it goes rather than staying
    // behind. The language is also told after every project opened; that message stays.
    if (widget() != nullptr && lcid != previous)
        widget()->statusBar()->clearMessage();
    retranslate();
    return true;
}

void PlugInFrameControl::retranslate() {
    PlugInFrameWidget* shown = widget();
    if (shown == nullptr)
        return;
    window_.retranslate();
    dialogs_.retranslate();
    if (!session_.isOpen())
        shown->setEmptyText(ToQString(texts().message("NoProject")));
    // "%p" is the progress bar's own marker for the percentage.
    shown->progress()->setFormat(ToQString(texts().message("Percent", {"%p"})));
}

// ---- what the DTMs report ------------------------------------------------------------------

void PlugInFrameControl::dtmStateChanged(DeviceDtm& dtm) {
    // An online device is read for its trend, its dialog open or not.
    if (dtm.online())
        scheduleOnlineRefresh();
    window_.updateRow(dtm);
    dialogs_.showState(dtm);
    context_.sendEvent(DtmStateChangedEvent(dtm.tag(), dtm.state()));
}

void PlugInFrameControl::dtmNotice(DeviceDtm& dtm, const std::string& text) {
    // What the DTM did may have changed what the device holds.
    dialogs_.refreshOfflineDialog(dtm);
    context_.showMessage(text);
    // Transfers and service functions tell how they ended: the device's condition may be new.
    window_.updateRow(dtm);
}

void PlugInFrameControl::dtmProgress(DeviceDtm& dtm, int percent) {
    if (PlugInFrameWidget* shown = widget())
        shown->setProgress(percent);
    dialogs_.showProgress(dtm, percent);
}

bool PlugInFrameControl::dtmReviewLoad(DeviceDtm& dtm, const std::vector<DeviceParameter>& held) {
    return guard_.reviewLoad(dtm, held);
}

void PlugInFrameControl::dtmParametersChanged(DeviceDtm& dtm) {
    dialogs_.showParameters(dtm);
}

} // namespace calden::pluginframe
