#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "device/PlugInFrameInterfaces.h"
#include "dtm/CommissioningReport.h"
#include "dtm/DeviceDtm.h"
#include "dtm/DeviceLinkFactory.h"
#include "dtm/DeviceTrend.h"
#include "dtm/DtmTexts.h"
#include "dtm/Scheduler.h"
#include "dtm/TransferReview.h"
#include "dtm/files/ProjectDataFile.h"
#include "dtmui/TransferReviewDialog.h"
#include "localization/TranslationInterfaces.h"
#include "platform/ClassObjects.h"
#include "platform/ComObject.h"
#include "platform/UserServices.h"
#include "pluginframe/PlugInFrameWidget.h"

class QPoint;
class QWidget;

namespace calden::pluginframe {

class OfflineParameterDialog;
class OnlineValuesDialog;
class PrintTarget;

// What the control uses of its host: the class table (to create its translation service as a
// DTM does), time, the links to the devices (one factory per kind, asked in turn), where print
// jobs go, who confirms a transfer after its review and how to ask the user (message boxes,
// file dialogs). The host owns all of it and keeps it alive as long as the control.
struct PlugInFrameServices {
    ClassObjectTable& classes;
    Scheduler& scheduler;
    std::vector<std::reference_wrapper<DeviceLinkFactory>> links;
    PrintTarget& printTarget;
    TransferReviewer& reviewer;
    UserServices& user;
};

// The plug-in frame control: it opens project data files, runs one DTM per device, shows the
// DTMs' dialogs and reports what happens as events to its listener. Events about what a call
// does are sent before the call returns; what completes later (a connection, a transfer) is
// reported from the event loop.
//
// Results: a call that was understood returns S_OK and says through its flag whether it did
// what was asked (a failure also shows a sentence in the status bar); a missing flag gives
// E_POINTER, an unknown command or an argument of the wrong kind E_INVALIDARG.
//
// Nothing changes a device's or the project's set unseen: before a Load replaces the project's
// set and before a Store or a restored backup is written, the user sees both sets side by side
// and confirms (a write also that the loop is in manual); a write-protected device is refused
// before anything is asked.
//
// Closing a project never loses silently what the user did: values typed into an open offline
// dialog are taken, a running transfer is completed at once and the user is told how it
// ended, and changed parameter sets are written back into the project file, or, when that
// fails, the user is told why and may save them elsewhere.
class PlugInFrameControl final : public ComObject,
                                 public IPlugInFrameView,
                                 public IPlugInFrameEvents,
                                 public IPlugInFrameProject,
                                 public IPlugInFrameDtm,
                                 public IPlugInFrameCommand,
                                 public IZetFdtTranslationEvent,
                                 private DeviceDtm::Observer {
public:
    // The functions that open the two dialogs of every DTM.
    static constexpr std::string_view kOfflineDialog = "OfflineParameters";
    static constexpr std::string_view kOnlineDialog = "OnlineValues";
    // The functions that save a device's configuration to a file and write one back.
    static constexpr std::string_view kBackupFunction = "BackupConfiguration";
    static constexpr std::string_view kRestoreFunction = "RestoreConfiguration";
    // How often a device is read while it is online (for its trend) or its online dialog is
    // open.
    static constexpr std::chrono::milliseconds kOnlineRefresh{500};

    // The control with its widget inside `parent`, which owns the widget.
    static std::shared_ptr<PlugInFrameControl> Create(const PlugInFrameServices& services,
                                                      QWidget* parent);
    ~PlugInFrameControl() override;

    void* findInterface(const Guid& iid) override;

    PlugInFrameWidget* widget() const { return widget_; }
    const DtmTexts& texts() const { return texts_; }
    const std::string& schemaPath() const { return schemaPath_; }
    const std::string& projectPath() const { return projectPath_; }
    // The DTM of the device `tag` of the open project, or nullptr.
    DeviceDtm* dtm(std::string_view tag) const;

    // IPlugInFrameView
    HRESULT ShowProjectWindow(VARIANT_BOOL show) override;
    HRESULT ShowStatusBar(VARIANT_BOOL show) override;
    HRESULT SetSchemaPath(std::string_view directory) override;
    // IPlugInFrameEvents
    HRESULT RegisterEventListener(std::shared_ptr<ComObject> listener) override;
    // IPlugInFrameProject
    HRESULT OpenProject(std::string_view path, VARIANT_BOOL* ok) override;
    HRESULT SaveProjectAs(std::string_view path, VARIANT_BOOL* ok) override;
    HRESULT CloseProject(VARIANT_BOOL* ok) override;
    // IPlugInFrameDtm
    HRESULT ExecuteFunction(std::string_view deviceTag, std::string_view function,
                            VARIANT_BOOL* ok) override;
    // IPlugInFrameCommand. Commands: "Upload" and "Download" (the device tag, a line feed and
    // anything), "CloseActiveX" (an invoke id), "SetLanguage" (a locale identifier), and the
    // print commands. "PrintSel" prints the device chosen in the project window (else the one
    // whose dialog is in front, else the only one); "PrintEx" the device named by the first
    // element of its array ([tag, offline dialog name], as File > Print of the main window
    // sends it). Both print the device's commissioning report; a caller that wants the plain
    // list of the offline parameter set asks for it with "ParameterList": the argument of
    // "PrintSel", or a third element of the array of "PrintEx". Anything else in that place is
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
    struct OpenDialog {
        std::string invokeId;
        std::string tag;
        std::string function;
        QPointer<QWidget> widget;
    };

    // DeviceDtm::Observer
    void dtmStateChanged(DeviceDtm& dtm) override;
    void dtmNotice(DeviceDtm& dtm, const std::string& text) override;
    void dtmProgress(DeviceDtm& dtm, int percent) override;
    void dtmParametersChanged(DeviceDtm& dtm) override;
    bool dtmReviewLoad(DeviceDtm& dtm, const std::vector<DeviceParameter>& held) override;

    // Reviews a write of `set` to the online device of `dtm`; true when the user confirmed.
    // False, with the reason in the status bar, for a write-protected device, and when the
    // device already holds the set (`unchanged` then says so).
    bool reviewWrite(DeviceDtm& dtm, TransferReview::Direction direction,
                     const std::vector<DeviceParameter>& set, bool* unchanged);
    // Reads the write protection of the online device of `dtm` again; true, with the message
    // `refusalId` (its tag and the reason) in the status bar, when it is on, and when it could
    // not be read. Every write asks this before it asks the user anything.
    bool refusedAsWriteProtected(DeviceDtm& dtm, std::string_view refusalId);
    bool backUp(DeviceDtm& dtm);
    bool restore(DeviceDtm& dtm);
    void showDeviceMenu(const QPoint& position);

    void sendEvent(const std::string& eventXml);
    void showMessage(const std::string& text);
    void closeProjectContents();
    // The DTM of a device of the project file `projectFile`, over the link the first factory
    // that serves the device makes; a device that cannot be reached at all is told.
    std::unique_ptr<DeviceDtm> makeDtm(ProjectDevice device, const std::string& projectFile);
    // A sentence for the user, in a message box.
    struct Note {
        std::string text;
        MessageIcon icon = MessageIcon::Information;
    };
    // Completes the running transfers; a note about each.
    std::vector<Note> completeTransfers();
    // Writes `data` (the closed project's changed sets) into `path`, else as the user decides.
    bool saveModifiedParameters(const std::string& path, const ProjectData& data);
    MessageResult ask(const std::string& text, MessageButtons buttons, MessageIcon icon);
    // Asks where to save a file of the kind `filterId` names (a DTM message holding the
    // filter), starting with `initialName`; a write-protected file is refused in the user's
    // language. Nothing when the user cancels.
    std::optional<std::string> chooseFileToSave(std::string_view filterId, std::string extension,
                                                std::string initialName);
    // Takes what the offline dialog of `dtm` shows, if it is open; false, with the field and
    // the reason in the status bar, when a field shows an invalid entry.
    bool takeFormEntries(const DeviceDtm& dtm);
    ProjectData projectData() const;
    void fillProjectWindow();
    void updateProjectWindowRow(const DeviceDtm& dtm);

    // Connects or disconnects the device `deviceTag`, or every device for an empty tag; false,
    // with a message, when the project has no such device.
    bool changeConnections(std::string_view deviceTag, bool connect);
    bool openDialog(DeviceDtm& dtm, std::string_view function);
    // Takes its own copy of the id: the caller's may live in the entry that goes.
    bool closeDialog(std::string invokeId);
    OpenDialog* findDialog(std::string_view tag, std::string_view function);
    void refreshOnlineDialogs();
    void scheduleOnlineRefresh();
    // Reads every online device into its trend, which lives as long as its DTM.
    void readOnlineDevices();
    const std::shared_ptr<DeviceTrend>& trendOf(const std::string& tag);

    // What the online dialogs ask for (OnlineDialogRequests.cpp): their trend exported, the
    // service functions, each confirmed by the user first.
    void connectOnlineDialog(OnlineValuesDialog& page, const std::string& tag);
    void showOnlineStatus(OnlineValuesDialog& page, const DeviceDtm& dtm) const;
    void updateOnlineStatus(const std::string& tag);
    // Runs `function` on the DTM of `tag` if the user answers Yes to `question` and its online
    // dialog is still open then (the project may have closed while the box was open).
    void runServiceFunction(const std::string& tag, std::string_view captionId,
                            const std::string& question,
                            const std::function<void(DeviceDtm&)>& function);
    void exportTrend(const std::string& tag);
    MessageResult tellUser(const std::string& caption, const std::string& text,
                           MessageButtons buttons, MessageIcon icon);

    bool transfer(std::string_view command, const Variant& argument);
    bool applyLanguage(std::uint32_t lcid);
    void retranslate();
    // What a print command asks for: the commissioning report, or the plain list of the
    // offline set.
    enum class Printout { CommissioningReport, ParameterList };
    HRESULT printCommand(std::string_view command, const Variant& argument, VARIANT_BOOL* ok);
    bool print(const DeviceDtm& dtm, Printout printout);
    CommissioningRecord commissioningRecord(const DeviceDtm& dtm) const;
    DeviceDtm* selectedDtm() const;
    // The state icons follow what the devices report: after each notice of a DTM, and as the
    // online refresh reads the devices.
    void refreshDeviceConditions();
    void openFromProjectWindow(const QString& tag);

    // The offline dialog's title on its tab, its notes in the status bar.
    void connectOfflineDialog(OfflineParameterDialog& page);
    // Shows in the offline dialog of `dtm`, if open, who the device is and what is unsaved.
    void refreshOfflineDialog(const DeviceDtm& dtm);
    // The same after an edit, with a sentence about what is unsaved in the status bar.
    void showUnsavedChanges(const DeviceDtm& dtm);
    // After the project's sets were written to `file`.
    void markProjectSaved(const std::string& file);

    PlugInFrameServices services_;
    QPointer<PlugInFrameWidget> widget_;
    QObject context_; // the control's side of its widget connections; goes with the control
    DtmTexts texts_;
    std::string schemaPath_;
    std::shared_ptr<IEventListener> listener_;

    std::string projectPath_;
    std::string projectDescription_;
    std::vector<std::unique_ptr<DeviceDtm>> dtms_;
    // DTMs of a closed project, kept until the event loop runs again, because a close can be
    // asked for while one of them is still reporting.
    std::vector<std::unique_ptr<DeviceDtm>> retiredDtms_;
    std::vector<OpenDialog> dialogs_;
    std::map<std::string, std::shared_ptr<DeviceTrend>, std::less<>> trends_;
    std::uint64_t nextInvokeId_ = 1;
    bool onlineRefreshScheduled_ = false;
    // Changes were saved in another file only: closing still writes them into the project's.
    bool ownFileBehind_ = false;
};

} // namespace calden::pluginframe
