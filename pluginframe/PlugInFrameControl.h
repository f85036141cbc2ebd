#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "device/PlugInFrameInterfaces.h"
#include "dtm/DeviceDtm.h"
#include "dtm/DtmTexts.h"
#include "localization/TranslationInterfaces.h"
#include "platform/ComObject.h"
#include "pluginframe/ControlContext.h"
#include "pluginframe/DialogTabs.h"
#include "pluginframe/OnlineDialogRequests.h"
#include "pluginframe/PlugInFrameServices.h"
#include "pluginframe/PlugInFrameWidget.h"
#include "pluginframe/PrintCommands.h"
#include "pluginframe/ProjectSession.h"
#include "pluginframe/ProjectWindow.h"
#include "pluginframe/TransferGuard.h"

namespace calden::pluginframe {

// The plug-in frame control: it opens project data files, runs one DTM per device, shows the
// DTMs' dialogs and reports what happens as events to its listener. Events about what a call
// does are sent before the call returns; what completes later (a connection, a transfer) is
// reported from the event loop.
//
// Results: a call that was understood returns S_OK and says through its flag whether it did
// what was asked (a failure also shows a sentence in the status bar); a missing flag gives
// E_POINTER, an unknown command or an argument of the wrong kind E_INVALIDARG.
//
// It is a facade before classes of one job each: the open project and what closing it must
// not lose (ProjectSession), the dialogs' tabs (DialogTabs), the project window
// (ProjectWindow), the checks and reviews before any transfer (TransferGuard), the online
// dialogs' requests (OnlineDialogRequests) and printing (PrintCommands). It answers the
// interfaces, passes what the DTMs report on to those classes, and reads the online devices in
// turn.
class PlugInFrameControl final : public ComObject,
                                 public IPlugInFrameView,
                                 public IPlugInFrameEvents,
                                 public IPlugInFrameProject,
                                 public IPlugInFrameDtm,
                                 public IPlugInFrameCommand,
                                 public IZetFdtTranslationEvent,
                                 private DeviceDtm::Observer {
public:
    static constexpr std::string_view kOfflineDialog = kOfflineDialogFunction;
    static constexpr std::string_view kOnlineDialog = kOnlineDialogFunction;
    static constexpr std::string_view kBackupFunction = pluginframe::kBackupFunction;
    static constexpr std::string_view kRestoreFunction = pluginframe::kRestoreFunction;
    static constexpr std::chrono::milliseconds kOnlineRefresh = pluginframe::kOnlineRefresh;

    // The control with its widget inside `parent`, which owns the widget.
    static std::shared_ptr<PlugInFrameControl> Create(const PlugInFrameServices& services,
                                                      QWidget* parent);
    ~PlugInFrameControl() override;

    void* findInterface(const Guid& iid) override;

    PlugInFrameWidget* widget() const { return context_.widget(); }
    const DtmTexts& texts() const { return context_.texts(); }
    const std::string& schemaPath() const { return schemaPath_; }
    const std::string& projectPath() const { return session_.path(); }
    // The DTM of the device `tag` of the open project, or nullptr.
    DeviceDtm* dtm(std::string_view tag) const { return session_.dtm(tag); }

    // IPlugInFrameView
    HRESULT ShowProjectWindow(VARIANT_BOOL show) override;
    HRESULT ShowStatusBar(VARIANT_BOOL show) override;
    HRESULT SetSchemaPath(std::string_view directory) override;
    // IPlugInFrameEvents
    HRESULT RegisterEventListener(std::shared_ptr<ComObject> listener) override;
    // IPlugInFrameProject. Closing a project never loses silently what the user did: its
    // offline dialogs give up what they show as they close, then the session completes the
    // transfers and writes the changed sets back (ProjectSession).
    HRESULT OpenProject(std::string_view path, VARIANT_BOOL* ok) override;
    HRESULT SaveProjectAs(std::string_view path, VARIANT_BOOL* ok) override;
    HRESULT CloseProject(VARIANT_BOOL* ok) override;
    // IPlugInFrameDtm: the two dialogs, "Connect" and "Disconnect" (every device for an empty
    // tag), the backup and its restoring.
    HRESULT ExecuteFunction(std::string_view deviceTag, std::string_view function,
                            VARIANT_BOOL* ok) override;
    // IPlugInFrameCommand. Commands: "Upload" and "Download" (the device tag, a line feed and
    // anything), "CloseActiveX" (an invoke id), "SetLanguage" (a locale identifier), and the
    // print commands "PrintSel" and "PrintEx" (see PrintCommands). Anything else is
    // E_INVALIDARG.
    HRESULT ExecuteCommand(std::string_view command, const Variant& argument, std::int32_t reserved,
                           VARIANT_BOOL* ok) override;
    // IZetFdtTranslationEvent
    HRESULT OnLanguageChanged(std::uint32_t lcid) override;

    // Objects are made by Create only.
    class ConstructionKey {
        friend class PlugInFrameControl;
        ConstructionKey() = default;
    };
    PlugInFrameControl(ConstructionKey, const PlugInFrameServices& services, QWidget* parent);

private:
    // DeviceDtm::Observer
    void dtmStateChanged(DeviceDtm& dtm) override;
    void dtmNotice(DeviceDtm& dtm, const std::string& text) override;
    void dtmProgress(DeviceDtm& dtm, int percent) override;
    void dtmParametersChanged(DeviceDtm& dtm) override;
    bool dtmReviewLoad(DeviceDtm& dtm, const std::vector<DeviceParameter>& held) override;

    void closeProjectContents();
    // Connects or disconnects the device `deviceTag`, or every device for an empty tag; false,
    // with a message, when the project has no such device.
    bool changeConnections(std::string_view deviceTag, bool connect);
    bool transfer(std::string_view command, const Variant& argument);
    bool applyLanguage(std::uint32_t lcid);
    void retranslate();
    // Reads the online devices into their trends and shows the readings, every kOnlineRefresh
    // while a device is online or an online dialog is open.
    void scheduleOnlineRefresh();

    ControlContext context_;
    std::string schemaPath_;
    ProjectSession session_;
    DialogTabs dialogs_;
    ProjectWindow window_;
    TransferGuard guard_;
    OnlineDialogRequests onlineRequests_;
    PrintCommands printing_;
    bool onlineRefreshScheduled_ = false;
};

} // namespace calden::pluginframe
