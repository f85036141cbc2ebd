#include "pluginframe/PlugInFrameControl.h"

#include <algorithm>
#include <filesystem>

#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "device/PlugInFrame.h"
#include "dtm/DtmEvents.h"
#include "dtm/IsoTimes.h"
#include "dtm/ParameterTexts.h"
#include "dtm/UnavailableLink.h"
#include "dtm/UnsavedChanges.h"
#include "dtm/files/DeviceBackupFile.h"
#include "dtmui/DialogParts.h"
#include "dtmui/OfflineParameterDialog.h"
#include "dtmui/OnlineValuesDialog.h"
#include "dtmui/ProjectWindowIcons.h"
#include "dtmui/ReportPrinter.h"
#include "pluginframe/PlugInFrameWidget.h"

namespace calden::pluginframe {

namespace {

std::shared_ptr<IZetFdtTranslation> createTranslator(const ClassObjectTable& classes) {
    std::shared_ptr<IZetFdtTranslation> translator;
    classes.createInstance(CLSID_TranslateObj, &translator);
    return translator;
}

// The device tag of a transfer argument: the text before its line feed.
std::string_view tagBeforeLineFeed(std::string_view argument) {
    return argument.substr(0, argument.find('\n'));
}

// Where a row of the project window keeps the condition its state icon shows.
constexpr int kConditionRole = Qt::UserRole + 1;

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
    : services_(services), widget_(new PlugInFrameWidget(parent)), // owned by `parent`
      texts_(createTranslator(services.classes)) {
    widget_->setEmptyText(ToQString(texts_.message("NoProject")));
    QObject::connect(widget_->dialogs(), &QTabWidget::tabCloseRequested, &context_,
                     [this](int index) {
                         QWidget* page = widget_ ? widget_->dialogs()->widget(index) : nullptr;
                         for (const OpenDialog& dialog : dialogs_) {
                             if (dialog.widget == page) {
                                 closeDialog(dialog.invokeId);
                                 return;
                             }
                         }
                     });
    QTreeWidget* window = widget_->projectWindow();
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(window, &QTreeWidget::customContextMenuRequested, &context_,
                     [this](const QPoint& position) { showDeviceMenu(position); });
    QObject::connect(widget_, &PlugInFrameWidget::deviceActivated, &context_,
                     [this](const QString& tag) { openFromProjectWindow(tag); });
    retranslate();
}

PlugInFrameControl::~PlugInFrameControl() = default;

void* PlugInFrameControl::findInterface(const Guid& iid) {
    return PlugInFrameInterfaceOf(this, iid);
}

DeviceDtm* PlugInFrameControl::dtm(std::string_view tag) const {
    for (const auto& dtm : dtms_) {
        if (dtm->tag() == tag)
            return dtm.get();
    }
    return nullptr;
}

// ---- view and events -----------------------------------------------------------------------

HRESULT PlugInFrameControl::ShowProjectWindow(VARIANT_BOOL show) {
    if (widget_)
        widget_->projectWindow()->setVisible(show != VARIANT_FALSE);
    return S_OK;
}

HRESULT PlugInFrameControl::ShowStatusBar(VARIANT_BOOL show) {
    if (widget_)
        widget_->statusBar()->setVisible(show != VARIANT_FALSE);
    return S_OK;
}

HRESULT PlugInFrameControl::SetSchemaPath(std::string_view directory) {
    schemaPath_ = std::string(directory);
    return S_OK;
}

HRESULT PlugInFrameControl::RegisterEventListener(std::shared_ptr<ComObject> listener) {
    if (!listener) {
        listener_.reset();
        return S_OK;
    }
    std::shared_ptr<IEventListener> found;
    const HRESULT hr = QueryInterface(listener, &found);
    if (Failed(hr))
        return hr;
    listener_ = std::move(found);
    return S_OK;
}

void PlugInFrameControl::sendEvent(const std::string& eventXml) {
    // The listener may call back into the control, or register another listener meanwhile.
    const std::shared_ptr<IEventListener> listener = listener_;
    if (listener)
        listener->OnEvent(eventXml);
}

void PlugInFrameControl::showMessage(const std::string& text) {
    if (widget_)
        widget_->showMessage(ToQString(text));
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
        showMessage(texts_.message("ProjectNotLoaded", {file, texts_.message(reason)}));
        return finish(ok, false);
    }
    closeProjectContents();
    projectPath_ = file;
    projectDescription_ = std::move(data.description);
    for (DeviceLinkFactory& factory : services_.links)
        factory.startProject();
    for (ProjectDevice& device : data.devices)
        dtms_.push_back(makeDtm(std::move(device), file));
    fillProjectWindow();
    showMessage(texts_.message(texts_.countedId("ProjectOpened", dtms_.size()),
                               {file, std::to_string(dtms_.size())}));
    if (widget_)
        widget_->setEmptyText({});

    // Each DTM reports "configured" before the call returns; the listener may open dialogs
    // meanwhile or even close the project, so the DTMs are looked up again each time.
    std::vector<std::string> tags;
    for (const auto& dtm : dtms_)
        tags.push_back(dtm->tag());
    for (const std::string& tag : tags) {
        if (DeviceDtm* opened = dtm(tag); opened != nullptr && projectPath_ == file)
            opened->configure();
    }
    return finish(ok, true);
}

std::unique_ptr<DeviceDtm> PlugInFrameControl::makeDtm(ProjectDevice device,
                                                       const std::string& projectFile) {
    DeviceDtm::Observer& observer = *this;
    for (DeviceLinkFactory& factory : services_.links) {
        if (!factory.serves(device))
            continue;
        DeviceLinkFactory::Made made =
            factory.make(device, projectFile, texts_, services_.scheduler);
        if (made.refusal) {
            // Told in a box: the status bar's next message (the project opened) would hide it.
            MessageRequest request;
            request.owner = widget_;
            request.caption = made.refusal->caption;
            request.text = made.refusal->text;
            request.buttons = MessageButtons::Ok;
            request.icon = MessageIcon::Warning;
            services_.user.showMessage(request);
        }
        return std::make_unique<DeviceDtm>(std::move(device), std::move(made.type),
                                           std::move(made.link), services_.scheduler, texts_,
                                           observer);
    }
    // No link serves the device: it is shown with what its project holds and never connects.
    const std::string address = ShownAddress(device, texts_);
    DtmMessage reason("NoAnswer", {device.tag, address});
    return std::make_unique<DeviceDtm>(
        std::move(device), DeviceType{},
        std::make_unique<UnavailableLink>(address, std::move(reason), services_.scheduler),
        services_.scheduler, texts_, observer);
}

HRESULT PlugInFrameControl::SaveProjectAs(std::string_view path, VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    const std::string file(path);
    if (projectPath_.empty()) {
        showMessage(texts_.message("NoProject"));
        return finish(ok, false);
    }
    DtmMessage reason;
    if (!WriteProjectData(file, projectData(), &reason)) {
        showMessage(texts_.message("ProjectNotSaved", {file, texts_.message(reason)}));
        return finish(ok, false);
    }
    markProjectSaved(file);
    showMessage(texts_.message("ProjectSaved", {file}));
    return finish(ok, true);
}

HRESULT PlugInFrameControl::CloseProject(VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    closeProjectContents();
    return finish(ok, true);
}

ProjectData PlugInFrameControl::projectData() const {
    ProjectData data;
    for (const auto& dtm : dtms_)
        data.devices.push_back(dtm->device());
    data.description = projectDescription_;
    return data;
}

MessageResult PlugInFrameControl::ask(const std::string& text, MessageButtons buttons,
                                      MessageIcon icon) {
    MessageRequest request;
    request.owner = widget_;
    request.caption = texts_.message("ClosingProject");
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    return services_.user.showMessage(request);
}

std::optional<std::string> PlugInFrameControl::chooseFileToSave(std::string_view filterId,
                                                                std::string extension,
                                                                std::string initialName) {
    FileDialogRequest request;
    request.owner = widget_;
    request.filter = texts_.message(filterId);
    request.defaultExtension = std::move(extension);
    request.initialName = std::move(initialName);
    request.promptOverwrite = true;
    request.rejectReadOnly = true;
    request.describeReadOnly = [this](const std::string& file) {
        return texts_.message("FileWriteProtected", {file});
    };
    return services_.user.chooseFileToSave(request);
}

std::vector<PlugInFrameControl::Note> PlugInFrameControl::completeTransfers() {
    std::vector<Note> notes;
    for (const auto& dtm : dtms_) {
        const std::optional<DeviceDtm::CompletedTransfer> completed = dtm->completeTransferNow();
        if (!completed)
            continue;
        if (completed->upload && completed->taken)
            notes.push_back({texts_.message("UploadCompletedOnClose", {dtm->tag()})});
        else if (completed->upload)
            notes.push_back({texts_.message("UploadNotTakenOnClose", {dtm->tag()})});
        else if (completed->stored)
            notes.push_back({texts_.message("DownloadCompletedOnClose", {dtm->tag()})});
        else
            notes.push_back(
                {texts_.message("DownloadRefusedOnClose", {dtm->tag(), completed->refusal}),
                 MessageIcon::Warning});
    }
    return notes;
}

bool PlugInFrameControl::saveModifiedParameters(const std::string& path, const ProjectData& data) {
    std::string target = path;
    for (;;) {
        DtmMessage failure;
        if (WriteProjectData(target, data, &failure)) {
            showMessage(texts_.message("ParametersSavedOnClose", {target}));
            return true;
        }
        const std::string reason = texts_.message(failure);
        showMessage(texts_.message("ProjectNotSaved", {target, reason}));
        // Asked until the set is written somewhere or the user lets it go: only the user's
        // "No" drops it.
        for (;;) {
            if (ask(texts_.message("ParametersNotSavedOnClose", {target, reason}),
                    MessageButtons::YesNo, MessageIcon::Warning) != MessageResult::Yes)
                return false;
            if (std::optional<std::string> chosen =
                    chooseFileToSave("ProjectDataFilter", "pfr", target)) {
                target = std::move(*chosen);
                break;
            }
        }
    }
}

bool PlugInFrameControl::takeFormEntries(const DeviceDtm& dtm) {
    OpenDialog* open = findDialog(dtm.tag(), kOfflineDialog);
    auto* page = open == nullptr ? nullptr : qobject_cast<OfflineParameterDialog*>(open->widget);
    if (page == nullptr)
        return true;
    const std::optional<OfflineParameterDialog::InvalidEntry> invalid = page->commitShown();
    if (!invalid)
        return true;
    showMessage(texts_.message("InvalidEntry", {dtm.tag(), invalid->caption.toStdString(),
                                                invalid->reason.toStdString()}));
    return false;
}

void PlugInFrameControl::closeProjectContents() {
    // A running transfer is completed, not dropped: the device gets the set the user stored,
    // the offline set the one the user loaded (saved with the project below).
    const std::vector<Note> notes = completeTransfers();
    // Dialogs next: each closing is reported while the project is still there, and an offline
    // dialog gives up what it shows as it closes.
    std::vector<std::string> invokeIds;
    for (const OpenDialog& dialog : dialogs_)
        invokeIds.push_back(dialog.invokeId);
    for (const std::string& invokeId : invokeIds)
        closeDialog(invokeId);
    if (projectPath_.empty())
        return;
    const std::string path = projectPath_;
    const bool modified =
        ownFileBehind_ ||
        std::any_of(dtms_.begin(), dtms_.end(), [](const auto& dtm) { return dtm->modified(); });
    ownFileBehind_ = false;
    const ProjectData data = projectData();
    projectPath_.clear();
    for (auto& dtm : dtms_)
        retiredDtms_.push_back(std::move(dtm));
    dtms_.clear();
    trends_.clear();
    services_.scheduler.runAfter(std::chrono::milliseconds{0}, [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            static_cast<PlugInFrameControl*>(self.get())->retiredDtms_.clear();
    });
    fillProjectWindow();
    if (widget_) {
        widget_->setProgress(-1);
        widget_->setEmptyText(ToQString(texts_.message("NoProject")));
        // What the bar said was about the closed project and its devices.
        widget_->statusBar()->clearMessage();
    }
    // The user is asked only once the project is closed, so that whatever runs while a box is
    // open meets a consistent control.
    for (const Note& note : notes)
        ask(note.text, MessageButtons::Ok, note.icon);
    // Changed parameters go back into the project file, so that closing never loses them.
    if (modified && saveModifiedParameters(path, data)) {
        for (const auto& retired : retiredDtms_)
            retired->markSaved();
    }
}

void PlugInFrameControl::fillProjectWindow() {
    if (!widget_)
        return;
    QTreeWidget* window = widget_->projectWindow();
    window->clear();
    for (const auto& dtm : dtms_) {
        auto* item = new QTreeWidgetItem(window); // owned by the tree
        item->setData(PlugInFrameWidget::TagColumn, Qt::UserRole, ToQString(dtm->tag()));
        item->setIcon(PlugInFrameWidget::TagColumn, DeviceTypeIcon(dtm->device().type));
        updateProjectWindowRow(*dtm);
    }
    if (window->topLevelItemCount() > 0)
        window->setCurrentItem(window->topLevelItem(0));
}

void PlugInFrameControl::updateProjectWindowRow(const DeviceDtm& dtm) {
    if (!widget_)
        return;
    QTreeWidget* window = widget_->projectWindow();
    for (int i = 0; i < window->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = window->topLevelItem(i);
        if (item->data(PlugInFrameWidget::TagColumn, Qt::UserRole).toString() !=
            ToQString(dtm.tag()))
            continue;
        item->setText(PlugInFrameWidget::TagColumn, ToQString(dtm.tag()));
        item->setText(PlugInFrameWidget::TypeColumn, ToQString(texts_.name(dtm.device().type)));
        item->setText(PlugInFrameWidget::StateColumn, ToQString(ConnectionText(dtm, texts_)));
        // The icon is set only when the condition changed: this runs with every refresh.
        const DeviceCondition condition = ConditionOf(dtm);
        const QVariant shown = item->data(PlugInFrameWidget::StateColumn, kConditionRole);
        if (!shown.isValid() || shown.toInt() != static_cast<int>(condition)) {
            item->setData(PlugInFrameWidget::StateColumn, kConditionRole,
                          static_cast<int>(condition));
            item->setIcon(PlugInFrameWidget::StateColumn, ConditionIcon(condition));
        }
        item->setToolTip(PlugInFrameWidget::StateColumn,
                         ToQString(ConditionText(condition, dtm, texts_)));
        item->setToolTip(PlugInFrameWidget::TagColumn, ToQString(texts_.name(dtm.device().type)));
    }
}

void PlugInFrameControl::refreshDeviceConditions() {
    for (const auto& dtm : dtms_) {
        dtm->followAnswering();
        updateProjectWindowRow(*dtm);
    }
}

void PlugInFrameControl::openFromProjectWindow(const QString& tag) {
    // Just as the host asks for the offline dialog.
    VARIANT_BOOL opened = VARIANT_FALSE;
    ExecuteFunction(tag.toStdString(), kOfflineDialog, &opened);
}

// ---- DTM functions and dialogs -------------------------------------------------------------

HRESULT PlugInFrameControl::ExecuteFunction(std::string_view deviceTag, std::string_view function,
                                            VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    if (projectPath_.empty()) {
        showMessage(texts_.message("NoProject"));
        return finish(ok, false);
    }
    if (function == "Connect" || function == "Disconnect")
        return finish(ok, changeConnections(deviceTag, function == "Connect"));
    DeviceDtm* target = dtm(deviceTag);
    if (target == nullptr) {
        showMessage(texts_.message("UnknownDevice", {deviceTag}));
        return finish(ok, false);
    }
    if (function == kBackupFunction)
        return finish(ok, backUp(*target));
    if (function == kRestoreFunction)
        return finish(ok, restore(*target));
    if (function != kOfflineDialog && function != kOnlineDialog) {
        showMessage(texts_.message("UnknownFunction", {deviceTag, function}));
        return finish(ok, false);
    }
    return finish(ok, openDialog(*target, function));
}

bool PlugInFrameControl::changeConnections(std::string_view deviceTag, bool connect) {
    // An empty tag means every device of the project.
    std::vector<std::string> tags;
    for (const auto& dtm : dtms_) {
        if (deviceTag.empty() || dtm->tag() == deviceTag)
            tags.push_back(dtm->tag());
    }
    if (tags.empty()) {
        showMessage(texts_.message("UnknownDevice", {deviceTag}));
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
            updateProjectWindowRow(*target);
        }
    }
    return true;
}

PlugInFrameControl::OpenDialog* PlugInFrameControl::findDialog(std::string_view tag,
                                                               std::string_view function) {
    for (OpenDialog& dialog : dialogs_) {
        if (dialog.tag == tag && dialog.function == function)
            return &dialog;
    }
    return nullptr;
}

bool PlugInFrameControl::openDialog(DeviceDtm& dtm, std::string_view function) {
    if (!widget_)
        return false;
    QTabWidget* tabs = widget_->dialogs();
    if (OpenDialog* open = findDialog(dtm.tag(), function); open != nullptr && open->widget) {
        // Asked again: bring it forward and report it as open, with the id it already has.
        tabs->setCurrentWidget(open->widget);
        sendEvent(ActiveXOpenedEvent(open->tag, open->function, open->invokeId));
        return true;
    }
    OpenDialog dialog{std::to_string(nextInvokeId_++), dtm.tag(), std::string(function), {}};
    const std::string tag = dtm.tag();
    if (function == kOfflineDialog) {
        auto* page =
            new OfflineParameterDialog(dtm.device(), dtm.deviceType(), texts_); // owned by the tabs
        page->setEditable(!dtm.transferRunning());
        QObject::connect(page, &OfflineParameterDialog::parameterEdited, &context_,
                         [this, tag](const QString& name, const QString& value) {
                             if (DeviceDtm* edited = this->dtm(tag); edited != nullptr) {
                                 edited->setParameter(name.toStdString(), value.toStdString());
                                 showUnsavedChanges(*edited);
                             }
                         });
        // Connect tries the device again as the host's "Connect" does: same DTM, states and
        // events.
        QObject::connect(page, &OfflineParameterDialog::connectRequested, &context_, [this, tag] {
            VARIANT_BOOL connected = VARIANT_FALSE;
            ExecuteFunction(tag, "Connect", &connected);
        });
        connectOfflineDialog(*page);
        dialog.widget = page;
    } else {
        auto* page = new OnlineValuesDialog(dtm.device(), dtm.deviceType(), texts_,
                                            trendOf(tag)); // owned by tabs
        page->setConnected(dtm.online());
        showOnlineStatus(*page, dtm);
        connectOnlineDialog(*page, tag);
        dialog.widget = page;
    }
    // Each dialog names itself "<tag> - <caption>" in the current language.
    tabs->setCurrentIndex(tabs->addTab(dialog.widget, dialog.widget->windowTitle()));
    const std::string invokeId = dialog.invokeId;
    dialogs_.push_back(std::move(dialog));
    refreshOfflineDialog(dtm);
    if (function == kOnlineDialog) {
        // A device just come online has no reading yet: it is read now, not at the next turn.
        if (trendOf(tag)->log().empty())
            readOnlineDevices();
        refreshOnlineDialogs();
        scheduleOnlineRefresh();
    }
    sendEvent(ActiveXOpenedEvent(tag, function, invokeId));
    return true;
}

bool PlugInFrameControl::closeDialog(std::string invokeId) {
    const auto found = std::find_if(dialogs_.begin(), dialogs_.end(),
                                    [&](const OpenDialog& d) { return d.invokeId == invokeId; });
    if (found == dialogs_.end())
        return false;
    // What an offline dialog shows is the user's, also when it was not committed yet.
    if (auto* form = qobject_cast<OfflineParameterDialog*>(found->widget.data()))
        form->commitShown();
    // A loop test holds the output for the user watching its dialog: it ends with the dialog.
    if (DeviceDtm* device = dtm(found->tag); device != nullptr && found->function == kOnlineDialog)
        device->endLoopTest();
    const QPointer<QWidget> page = found->widget;
    dialogs_.erase(found);
    if (page) {
        if (widget_)
            widget_->dialogs()->removeTab(widget_->dialogs()->indexOf(page));
        page->deleteLater();
    }
    sendEvent(ActiveXClosedEvent(invokeId));
    return true;
}

void PlugInFrameControl::refreshOnlineDialogs() {
    for (const OpenDialog& dialog : dialogs_) {
        auto* page = qobject_cast<OnlineValuesDialog*>(dialog.widget.data());
        const DeviceDtm* source = dtm(dialog.tag);
        if (page == nullptr || source == nullptr)
            continue;
        page->setConnected(source->reading().has_value());
        showOnlineStatus(*page, *source);
        page->showLatest();
    }
    for (const auto& device : dtms_)
        refreshOfflineDialog(*device);
}

void PlugInFrameControl::scheduleOnlineRefresh() {
    if (onlineRefreshScheduled_)
        return;
    onlineRefreshScheduled_ = true;
    services_.scheduler.runAfter(kOnlineRefresh, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self)
            return;
        auto* control = static_cast<PlugInFrameControl*>(self.get());
        control->onlineRefreshScheduled_ = false;
        const bool anyOnlineDialog =
            std::any_of(control->dialogs_.begin(), control->dialogs_.end(),
                        [](const OpenDialog& d) { return d.function == kOnlineDialog; });
        const bool anyOnline = std::any_of(control->dtms_.begin(), control->dtms_.end(),
                                           [](const auto& dtm) { return dtm->online(); });
        if (!anyOnlineDialog && !anyOnline)
            return;
        control->readOnlineDevices();
        control->refreshOnlineDialogs();
        control->refreshDeviceConditions();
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
        return finish(ok, closeDialog(argument.toString()));
    }
    if (command == "SetLanguage") {
        if (argument.type() != VariantType::UInt32)
            return finish(ok, false, E_INVALIDARG);
        return finish(ok, applyLanguage(argument.toUInt32()));
    }
    if (command == "PrintSel" || command == "PrintEx")
        return printCommand(command, argument, ok);
    return finish(ok, false, E_INVALIDARG);
}

bool PlugInFrameControl::transfer(std::string_view command, const Variant& argument) {
    const std::string text = argument.toString();
    const std::string_view tag = tagBeforeLineFeed(text);
    DeviceDtm* target = dtm(tag);
    if (target == nullptr) {
        showMessage(projectPath_.empty() ? texts_.message("NoProject")
                                         : texts_.message("UnknownDevice", {tag}));
        return false;
    }
    if (command == "Upload")
        return target->upload();
    // The set the user sees is stored, or nothing when the form shows an invalid entry.
    if (!takeFormEntries(*target))
        return false;
    bool unchanged = false;
    if (!reviewWrite(*target, TransferReview::Direction::Store, target->device().parameters,
                     &unchanged))
        return unchanged;
    return target->download();
}

bool PlugInFrameControl::reviewWrite(DeviceDtm& dtm, TransferReview::Direction direction,
                                     const std::vector<DeviceParameter>& set, bool* unchanged) {
    *unchanged = false;
    const std::string tag = dtm.tag();
    if (!dtm.online()) {
        showMessage(texts_.message("NotConnected", {tag}));
        return false;
    }
    if (dtm.transferRunning()) {
        showMessage(texts_.message("TransferBusy", {tag}));
        return false;
    }
    if (refusedAsWriteProtected(dtm, "WriteRefused"))
        return false;
    const std::optional<std::vector<DeviceParameter>> held = dtm.readDeviceParameters();
    // A device on the network is read while the event loop runs: the project may have closed.
    if (this->dtm(tag) != &dtm)
        return false;
    if (!held) {
        // A device that could not be read has said why (the DTM's notice).
        if (dtm.transferRunning())
            showMessage(texts_.message("TransferBusy", {tag}));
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
        showMessage(texts_.message("NothingToStore", {tag}));
        return false;
    }
    if (!services_.reviewer.confirm(review, texts_, widget_)) {
        // The DTM may be gone meanwhile (the project closed under the dialog): the tag is ours.
        showMessage(texts_.message(
            direction == TransferReview::Direction::Restore ? "RestoreCancelled" : "StoreCancelled",
            {tag}));
        return false;
    }
    // Whatever ran while the dialog was open, the device must still be there to write to.
    if (this->dtm(tag) != &dtm || !dtm.online()) {
        showMessage(texts_.message("NotConnected", {tag}));
        return false;
    }
    return true;
}

bool PlugInFrameControl::refusedAsWriteProtected(DeviceDtm& dtm, std::string_view refusalId) {
    const std::string tag = dtm.tag();
    // Read again each time: the switch may have been turned either way since the connection.
    const std::optional<bool> writeProtected = dtm.readWriteProtection();
    // The device may have been read while the event loop ran: the project may have closed.
    if (this->dtm(tag) != &dtm)
        return true;
    // What was read shows beside the commands at once, whatever the answer.
    refreshOfflineDialog(dtm);
    updateOnlineStatus(tag);
    if (!writeProtected) // the DTM has said why
        return true;
    if (*writeProtected)
        showMessage(
            texts_.message(refusalId, {tag, texts_.message(DtmMessage("DeviceWriteProtected"))}));
    return *writeProtected;
}

bool PlugInFrameControl::backUp(DeviceDtm& dtm) {
    const std::string tag = dtm.tag();
    const std::optional<std::vector<DeviceParameter>> held = dtm.readDeviceParameters();
    if (this->dtm(tag) != &dtm) // the project closed while a network device was read
        return false;
    if (!held || !dtm.identity()) {
        showMessage(texts_.message(dtm.online() ? "TransferBusy" : "NotConnected", {tag}));
        return false;
    }
    DeviceBackup backup;
    backup.device = dtm.device();
    backup.device.parameters = *held;
    backup.identity = *dtm.identity();
    backup.savedAt = IsoDateTime(services_.scheduler.wallClock());
    const std::optional<std::string> file = chooseFileToSave("BackupFilter", "dcfg", tag + ".dcfg");
    if (!file)
        return false;
    DtmMessage failure;
    if (!WriteDeviceBackup(*file, backup, &failure)) {
        showMessage(texts_.message("BackupNotWritten", {tag, *file, texts_.message(failure)}));
        return false;
    }
    showMessage(texts_.message("BackedUp", {tag, *file}));
    return true;
}

bool PlugInFrameControl::restore(DeviceDtm& dtm) {
    const std::string tag = dtm.tag();
    if (!dtm.online()) {
        showMessage(texts_.message("NotConnected", {tag}));
        return false;
    }
    FileDialogRequest request;
    request.owner = widget_;
    request.filter = texts_.message("BackupFilter");
    request.defaultExtension = "dcfg";
    request.fileMustExist = true;
    const std::optional<std::string> file = services_.user.chooseFileToOpen(request);
    if (!file)
        return false;
    DeviceBackup backup;
    DtmMessage failure;
    if (!ReadDeviceBackup(*file, &backup, &failure)) {
        showMessage(texts_.message("BackupNotRead", {*file, texts_.message(failure)}));
        return false;
    }
    // The dialog may have let the project close or the device go offline.
    if (this->dtm(tag) != &dtm)
        return false;
    if (backup.device.type != dtm.device().type) {
        showMessage(
            texts_.message("BackupOfOtherType", {tag, *file, texts_.name(backup.device.type),
                                                 texts_.name(dtm.device().type)}));
        return false;
    }
    bool unchanged = false;
    if (!reviewWrite(dtm, TransferReview::Direction::Restore, backup.device.parameters, &unchanged))
        return unchanged;
    return dtm.download(backup.device.parameters);
}

void PlugInFrameControl::showDeviceMenu(const QPoint& position) {
    if (!widget_)
        return;
    QTreeWidget* window = widget_->projectWindow();
    const QTreeWidgetItem* item = window->itemAt(position);
    if (item == nullptr)
        return;
    const std::string tag =
        item->data(PlugInFrameWidget::TagColumn, Qt::UserRole).toString().toStdString();
    const DeviceDtm* device = dtm(tag);
    if (device == nullptr)
        return;
    // A menu made anew for the device under the mouse; it deletes itself when closed.
    auto* menu = new QMenu(window); // owned by the project window
    menu->setObjectName(QStringLiteral("deviceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [&](std::string_view function, std::string_view caption, bool enabled) {
        QAction* action = menu->addAction(ToQString(texts_.name(caption)));
        action->setObjectName(ToQString(function));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, &context_,
                         [this, tag, function = std::string(function)] {
                             VARIANT_BOOL done = VARIANT_FALSE;
                             ExecuteFunction(tag, function, &done);
                         });
    };
    add(kOfflineDialog, "OfflineDialog", true);
    add(kOnlineDialog, "OnlineDialog", true);
    menu->addSeparator();
    add(kBackupFunction, "BackupConfiguration", device->online());
    add(kRestoreFunction, "RestoreConfiguration", device->online());
    menu->popup(window->viewport()->mapToGlobal(position));
}

DeviceDtm* PlugInFrameControl::selectedDtm() const {
    if (!widget_)
        return nullptr;
    // The device chosen in the project window, else the one whose dialog is in front, else
    // the only device of the project.
    if (const QTreeWidgetItem* item = widget_->projectWindow()->currentItem();
        item != nullptr && !widget_->projectWindow()->isHidden())
        return dtm(item->data(PlugInFrameWidget::TagColumn, Qt::UserRole).toString().toStdString());
    const QWidget* front = widget_->dialogs()->currentWidget();
    for (const OpenDialog& dialog : dialogs_) {
        if (front != nullptr && dialog.widget == front)
            return dtm(dialog.tag);
    }
    return dtms_.size() == 1 ? dtms_.front().get() : nullptr;
}

HRESULT PlugInFrameControl::printCommand(std::string_view command, const Variant& argument,
                                         VARIANT_BOOL* ok) {
    // "PrintSel": nothing, or "ParameterList". "PrintEx": [tag, dialog], or [tag, dialog,
    // "ParameterList"]; the dialog's name is not needed to find the device.
    const auto parameterList = [](const Variant& choice) {
        return choice.type() == VariantType::String && choice.toString() == "ParameterList";
    };
    Printout printout = Printout::CommissioningReport;
    const DeviceDtm* target = nullptr;
    if (command == "PrintSel") {
        if (parameterList(argument))
            printout = Printout::ParameterList;
        else if (argument.type() != VariantType::Empty)
            return finish(ok, false, E_INVALIDARG);
        target = selectedDtm();
        if (target == nullptr) {
            showMessage(texts_.message("NothingToPrint"));
            return finish(ok, false);
        }
    } else {
        if (argument.type() != VariantType::Array || argument.toArray().empty() ||
            argument.toArray().size() > 3 || argument.toArray()[0].type() != VariantType::String)
            return finish(ok, false, E_INVALIDARG);
        const Variant::Array& elements = argument.toArray();
        if (elements.size() == 3) {
            if (!parameterList(elements[2]))
                return finish(ok, false, E_INVALIDARG);
            printout = Printout::ParameterList;
        }
        const std::string tag = elements[0].toString();
        target = dtm(tag);
        if (target == nullptr) {
            showMessage(projectPath_.empty() ? texts_.message("NothingToPrint")
                                             : texts_.message("UnknownDevice", {tag}));
            return finish(ok, false);
        }
    }
    return finish(ok, print(*target, printout));
}

CommissioningRecord PlugInFrameControl::commissioningRecord(const DeviceDtm& dtm) const {
    CommissioningRecord record;
    record.projectName = std::filesystem::path(projectPath_).stem().string();
    record.projectDescription = projectDescription_;
    record.device = dtm.device();
    record.type = dtm.deviceType();
    record.identity = dtm.identity();
    record.asFound = dtm.asFound();
    record.asLeft = dtm.asLeft();
    record.printedAt = services_.scheduler.wallClock();
    return record;
}

bool PlugInFrameControl::print(const DeviceDtm& dtm, Printout printout) {
    // The report shows the set the user sees, or none when the form shows an invalid entry.
    if (!takeFormEntries(dtm))
        return false;
    std::string error;
    const PrintOutcome outcome =
        printout == Printout::ParameterList
            ? PrintParameterReport(dtm.device(), dtm.deviceType(), texts_, services_.printTarget,
                                   widget_, &error)
            : PrintCommissioningReport(commissioningRecord(dtm), texts_, services_.printTarget,
                                       widget_, &error);
    switch (outcome) {
    case PrintOutcome::Printed:
        showMessage(texts_.message(
            printout == Printout::ParameterList ? "Printed" : "ReportPrinted", {dtm.tag()}));
        return true;
    case PrintOutcome::Cancelled:
        showMessage(texts_.message("PrintCancelled", {dtm.tag()}));
        return false;
    case PrintOutcome::Failed:
        showMessage(texts_.message("PrintFailed", {dtm.tag(), error}));
        return false;
    }
    return false;
}

// ---- language ------------------------------------------------------------------------------

HRESULT PlugInFrameControl::OnLanguageChanged(std::uint32_t lcid) {
    return applyLanguage(lcid) ? S_OK : S_FALSE;
}

bool PlugInFrameControl::applyLanguage(std::uint32_t lcid) {
    const std::uint32_t previous = texts_.language();
    const bool selected = texts_.selectLanguage(lcid);
    if (!selected)
        return false;
    // The status bar's message was written in the old language: it goes rather than staying
    // behind. The language is also told after every project opened; that message stays.
    if (widget_ && lcid != previous)
        widget_->statusBar()->clearMessage();
    retranslate();
    return true;
}

void PlugInFrameControl::retranslate() {
    if (!widget_)
        return;
    QTreeWidget* window = widget_->projectWindow();
    window->setHeaderLabels({ToQString(texts_.name("DeviceTag")),
                             ToQString(texts_.name("DeviceType")),
                             ToQString(texts_.name("Connection"))});
    for (const auto& dtm : dtms_)
        updateProjectWindowRow(*dtm);
    QTabWidget* tabs = widget_->dialogs();
    for (const OpenDialog& dialog : dialogs_) {
        if (!dialog.widget)
            continue;
        if (auto* page = qobject_cast<OfflineParameterDialog*>(dialog.widget.data())) {
            page->retranslate(texts_);
            if (const DeviceDtm* shown = dtm(dialog.tag); shown != nullptr)
                refreshOfflineDialog(*shown); // the connection's state in the new language
        }
        if (auto* page = qobject_cast<OnlineValuesDialog*>(dialog.widget.data()))
            page->retranslate(texts_);
        tabs->setTabText(tabs->indexOf(dialog.widget), dialog.widget->windowTitle());
    }
    if (projectPath_.empty())
        widget_->setEmptyText(ToQString(texts_.message("NoProject")));
    // "%p" is the progress bar's own marker for the percentage.
    widget_->progress()->setFormat(ToQString(texts_.message("Percent", {"%p"})));
}

// ---- what the DTMs report ------------------------------------------------------------------

void PlugInFrameControl::dtmStateChanged(DeviceDtm& dtm) {
    // An online device is read for its trend, its dialog open or not.
    if (dtm.online())
        scheduleOnlineRefresh();
    updateProjectWindowRow(dtm);
    refreshOfflineDialog(dtm);
    for (const OpenDialog& dialog : dialogs_) {
        if (auto* page = qobject_cast<OnlineValuesDialog*>(dialog.widget.data());
            page != nullptr && dialog.tag == dtm.tag()) {
            page->setConnected(dtm.online());
            showOnlineStatus(*page, dtm);
        }
    }
    sendEvent(DtmStateChangedEvent(dtm.tag(), dtm.state()));
}

void PlugInFrameControl::dtmNotice(DeviceDtm& dtm, const std::string& text) {
    // What the DTM did may have changed what the device holds.
    refreshOfflineDialog(dtm);
    showMessage(text);
    // Transfers and service functions tell how they ended: the device's condition may be new.
    updateProjectWindowRow(dtm);
}

void PlugInFrameControl::dtmProgress(DeviceDtm& dtm, int percent) {
    if (widget_)
        widget_->setProgress(percent);
    for (const OpenDialog& dialog : dialogs_) {
        if (auto* page = qobject_cast<OfflineParameterDialog*>(dialog.widget.data());
            page != nullptr && dialog.tag == dtm.tag())
            page->setEditable(percent < 0);
    }
}

bool PlugInFrameControl::dtmReviewLoad(DeviceDtm& dtm, const std::vector<DeviceParameter>& held) {
    TransferReview review;
    review.direction = TransferReview::Direction::Load;
    review.tag = dtm.tag();
    review.deviceType = dtm.deviceType();
    review.parameters = CompareParameterSets(dtm.device().parameters, held);
    return services_.reviewer.confirm(review, texts_, widget_);
}

void PlugInFrameControl::dtmParametersChanged(DeviceDtm& dtm) {
    for (const OpenDialog& dialog : dialogs_) {
        if (auto* page = qobject_cast<OfflineParameterDialog*>(dialog.widget.data());
            page != nullptr && dialog.tag == dtm.tag())
            page->setParameters(dtm.device().parameters);
    }
    refreshOfflineDialog(dtm);
}

// ---- what is not saved or stored -----------------------------------------------------------

void PlugInFrameControl::connectOfflineDialog(OfflineParameterDialog& page) {
    // The tab names the dialog as its title does, the marker for unsaved changes included.
    QObject::connect(&page, &QWidget::windowTitleChanged, &context_,
                     [this, page = QPointer<QWidget>(&page)](const QString& title) {
                         if (widget_ && page)
                             widget_->dialogs()->setTabText(widget_->dialogs()->indexOf(page),
                                                            title);
                     });
    QObject::connect(&page, &OfflineParameterDialog::rangeConverted, &context_,
                     [this](const QString& note) {
                         if (widget_)
                             widget_->showMessage(note);
                     });
}

void PlugInFrameControl::refreshOfflineDialog(const DeviceDtm& dtm) {
    OpenDialog* open = findDialog(dtm.tag(), kOfflineDialog);
    auto* page = open == nullptr ? nullptr : qobject_cast<OfflineParameterDialog*>(open->widget);
    if (page == nullptr)
        return;
    page->setIdentity(dtm.identity());
    // What it reports counts only while it answers.
    page->setCondition(dtm.reading() ? dtm.diagnostics() : std::nullopt);
    page->setConnection(ToQString(ConnectionText(dtm, texts_)),
                        dtm.state() == dtm_state::kConfigured, dtm.writeProtected());
    const UnsavedChanges changes = UnsavedChangesOf(dtm);
    page->setUnsaved(changes.notSaved, changes.notStored);
}

void PlugInFrameControl::showUnsavedChanges(const DeviceDtm& dtm) {
    refreshOfflineDialog(dtm);
    showMessage(DescribeUnsavedChanges(texts_, dtm.tag(), UnsavedChangesOf(dtm)));
}

void PlugInFrameControl::markProjectSaved(const std::string& file) {
    // Saved elsewhere, the sets are still written back into the project's own file on close.
    std::error_code error;
    const bool ownFile = std::filesystem::equivalent(file, projectPath_, error);
    if (!ownFile &&
        std::any_of(dtms_.begin(), dtms_.end(), [](const auto& dtm) { return dtm->modified(); }))
        ownFileBehind_ = true;
    for (const auto& dtm : dtms_) {
        dtm->markSaved();
        refreshOfflineDialog(*dtm);
    }
}

} // namespace calden::pluginframe
