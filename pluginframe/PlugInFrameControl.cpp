#include "pluginframe/PlugInFrameControl.h"

#include <algorithm>

#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "device/PlugInFrame.h"
#include "pluginframe/DialogParts.h"
#include "pluginframe/DtmEvents.h"
#include "pluginframe/OfflineParameterDialog.h"
#include "pluginframe/OnlineValuesDialog.h"
#include "pluginframe/PlugInFrameWidget.h"
#include "pluginframe/ReportPrinter.h"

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
    DeviceDtm::Observer& observer = *this;
    for (ProjectDevice& device : data.devices)
        dtms_.push_back(std::make_unique<DeviceDtm>(std::move(device), services_.plant,
                                                    services_.scheduler, texts_, observer));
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

std::vector<PlugInFrameControl::Note> PlugInFrameControl::completeTransfers() {
    std::vector<Note> notes;
    for (const auto& dtm : dtms_) {
        const std::optional<DeviceDtm::CompletedTransfer> completed = dtm->completeTransferNow();
        if (!completed)
            continue;
        if (completed->upload)
            notes.push_back({texts_.message("UploadCompletedOnClose", {dtm->tag()})});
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
            FileDialogRequest request;
            request.owner = widget_;
            request.filter = texts_.message("ProjectDataFilter");
            request.defaultExtension = "pfr";
            request.initialName = target;
            request.promptOverwrite = true;
            request.rejectReadOnly = true;
            request.describeReadOnly = [this](const std::string& file) {
                return texts_.message("FileWriteProtected", {file});
            };
            if (std::optional<std::string> chosen = services_.user.chooseFileToSave(request)) {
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
        std::any_of(dtms_.begin(), dtms_.end(), [](const auto& dtm) { return dtm->modified(); });
    const ProjectData data = projectData();
    projectPath_.clear();
    for (auto& dtm : dtms_)
        retiredDtms_.push_back(std::move(dtm));
    dtms_.clear();
    services_.scheduler.runAfter(std::chrono::milliseconds{0}, [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            static_cast<PlugInFrameControl*>(self.get())->retiredDtms_.clear();
    });
    fillProjectWindow();
    if (widget_) {
        widget_->setProgress(-1);
        widget_->setEmptyText(ToQString(texts_.message("NoProject")));
    }
    // The user is asked only once the project is closed, so that whatever runs while a box is
    // open meets a consistent control.
    for (const Note& note : notes)
        ask(note.text, MessageButtons::Ok, note.icon);
    // Changed parameters go back into the project file, so that closing never loses them.
    if (modified)
        saveModifiedParameters(path, data);
}

void PlugInFrameControl::fillProjectWindow() {
    if (!widget_)
        return;
    QTreeWidget* window = widget_->projectWindow();
    window->clear();
    for (const auto& dtm : dtms_) {
        auto* item = new QTreeWidgetItem(window); // owned by the tree
        item->setData(PlugInFrameWidget::TagColumn, Qt::UserRole, ToQString(dtm->tag()));
        updateProjectWindowRow(*dtm);
    }
    if (window->topLevelItemCount() > 0)
        window->setCurrentItem(window->topLevelItem(0));
    for (int column = 0; column < window->columnCount(); ++column)
        window->resizeColumnToContents(column);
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
        item->setText(PlugInFrameWidget::StateColumn,
                      ToQString(texts_.choice("DtmState", dtm.state())));
    }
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
    if (function == "Connect" || function == "Disconnect") {
        // An empty tag means every device of the project.
        std::vector<std::string> tags;
        for (const auto& dtm : dtms_) {
            if (deviceTag.empty() || dtm->tag() == deviceTag)
                tags.push_back(dtm->tag());
        }
        if (tags.empty()) {
            showMessage(texts_.message("UnknownDevice", {deviceTag}));
            return finish(ok, false);
        }
        for (const std::string& tag : tags) {
            if (DeviceDtm* target = dtm(tag); target != nullptr) {
                if (function == "Connect")
                    target->connect();
                else
                    target->disconnect();
            }
        }
        return finish(ok, true);
    }
    DeviceDtm* target = dtm(deviceTag);
    if (target == nullptr) {
        showMessage(texts_.message("UnknownDevice", {deviceTag}));
        return finish(ok, false);
    }
    if (function != kOfflineDialog && function != kOnlineDialog) {
        showMessage(texts_.message("UnknownFunction", {deviceTag, function}));
        return finish(ok, false);
    }
    return finish(ok, openDialog(*target, function));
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
        auto* page = new OfflineParameterDialog(dtm.device(), texts_); // owned by the tabs
        page->setEditable(!dtm.transferRunning());
        QObject::connect(page, &OfflineParameterDialog::parameterEdited, &context_,
                         [this, tag](const QString& name, const QString& value) {
                             if (DeviceDtm* edited = this->dtm(tag); edited != nullptr)
                                 edited->setParameter(name.toStdString(), value.toStdString());
                         });
        dialog.widget = page;
    } else {
        auto* page = new OnlineValuesDialog(dtm.device(), texts_, kOnlineRefresh); // owned by tabs
        page->setConnected(dtm.online());
        showOnlineStatus(*page, dtm);
        connectOnlineDialog(*page, tag);
        dialog.widget = page;
    }
    // Each dialog names itself "<tag> - <caption>" in the current language.
    tabs->setCurrentIndex(tabs->addTab(dialog.widget, dialog.widget->windowTitle()));
    const std::string invokeId = dialog.invokeId;
    dialogs_.push_back(std::move(dialog));
    if (function == kOnlineDialog) {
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
        const std::optional<DeviceDtm::Reading> reading = source->reading();
        page->setConnected(reading.has_value());
        showOnlineStatus(*page, *source);
        if (reading)
            page->showSample(
                {std::chrono::floor<std::chrono::milliseconds>(services_.scheduler.wallClock()),
                 reading->value, reading->unitParameter, reading->unit, reading->rangeLower,
                 reading->rangeUpper});
    }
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
        if (!anyOnlineDialog)
            return;
        control->refreshOnlineDialogs();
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
    if (command == "PrintSel") {
        const DeviceDtm* selected = selectedDtm();
        if (selected == nullptr) {
            showMessage(texts_.message("NothingToPrint"));
            return finish(ok, false);
        }
        return finish(ok, print(*selected));
    }
    if (command == "PrintEx") {
        if (argument.type() != VariantType::Array || argument.toArray().empty() ||
            argument.toArray()[0].type() != VariantType::String)
            return finish(ok, false, E_INVALIDARG);
        const std::string tag = argument.toArray()[0].toString();
        const DeviceDtm* target = dtm(tag);
        if (target == nullptr) {
            showMessage(projectPath_.empty() ? texts_.message("NothingToPrint")
                                             : texts_.message("UnknownDevice", {tag}));
            return finish(ok, false);
        }
        return finish(ok, print(*target));
    }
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
    return takeFormEntries(*target) && target->download();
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

bool PlugInFrameControl::print(const DeviceDtm& dtm) {
    // The report shows the set the user sees, or none when the form shows an invalid entry.
    if (!takeFormEntries(dtm))
        return false;
    std::string error;
    switch (PrintParameterReport(dtm.device(), texts_, services_.printTarget, widget_, &error)) {
    case PrintOutcome::Printed:
        showMessage(texts_.message("Printed", {dtm.tag()}));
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
        if (auto* page = qobject_cast<OfflineParameterDialog*>(dialog.widget.data()))
            page->retranslate(texts_);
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
    updateProjectWindowRow(dtm);
    for (const OpenDialog& dialog : dialogs_) {
        if (auto* page = qobject_cast<OnlineValuesDialog*>(dialog.widget.data());
            page != nullptr && dialog.tag == dtm.tag()) {
            page->setConnected(dtm.online());
            showOnlineStatus(*page, dtm);
        }
    }
    sendEvent(DtmStateChangedEvent(dtm.tag(), dtm.state()));
}

void PlugInFrameControl::dtmNotice(DeviceDtm&, const std::string& text) {
    showMessage(text);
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

void PlugInFrameControl::dtmParametersChanged(DeviceDtm& dtm) {
    for (const OpenDialog& dialog : dialogs_) {
        if (auto* page = qobject_cast<OfflineParameterDialog*>(dialog.widget.data());
            page != nullptr && dialog.tag == dtm.tag())
            page->setParameters(dtm.device().parameters);
    }
}

} // namespace calden::pluginframe
