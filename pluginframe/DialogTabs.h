#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "dtm/DeviceDtm.h"
#include "pluginframe/ControlContext.h"
#include "pluginframe/ProjectSession.h"

namespace calden::pluginframe {

class OfflineParameterDialog;
class OnlineValuesDialog;

// The DTMs' dialogs of the plug-in frame control, each a closable tab known by its invoke id
// and by its device and function: opening and closing them (both reported as events), and
// showing in them what the DTMs report. An offline dialog gives up what it shows as it closes;
// an online dialog ends its device's loop test.
class DialogTabs {
public:
    // What the tabs leave to the control.
    struct Hooks {
        // The Connect button of an offline dialog.
        std::function<void(const std::string& tag)> connect;
        // An online dialog was made: the requests of its buttons are to be answered.
        std::function<void(OnlineValuesDialog& page, const std::string& tag)> onlineDialogMade;
        // An online dialog was added and shows its device's latest reading: the devices are to
        // be read from now on.
        std::function<void()> onlineDialogOpened;
    };

    DialogTabs(ControlContext& context, ProjectSession& session, Hooks hooks);

    // Opens the dialog `function` of `dtm`, or brings it forward when it is open.
    bool open(DeviceDtm& dtm, std::string_view function);
    // Takes its own copy of the id: the caller's may live in the entry that goes.
    bool close(std::string invokeId);
    // Closes every dialog, each reported as it goes.
    void closeAll();

    bool isOpen(std::string_view tag, std::string_view function) const;
    bool anyOnlineDialog() const;
    // The device of the dialog in front, if one is open.
    std::optional<std::string> frontTag() const;
    // The online dialog of the device `tag`, or nullptr.
    OnlineValuesDialog* onlineDialog(std::string_view tag) const;

    // Takes what the offline dialog of `dtm` shows, if it is open; false, with the field and
    // the reason in the status bar, when a field shows an invalid entry.
    bool takeFormEntries(const DeviceDtm& dtm);
    // Shows in the offline dialog of `dtm`, if open, who the device is and what is unsaved.
    void refreshOfflineDialog(const DeviceDtm& dtm);
    // Shows in the online dialog of `tag`, if open, the state of its device.
    void updateOnlineStatus(const std::string& tag);
    // Every dialog with the devices' latest readings.
    void refreshOnlineDialogs();
    // The dialogs and their tabs in the language of the moment.
    void retranslate();

    // What `dtm` reported, shown in its dialogs.
    void showState(const DeviceDtm& dtm);
    void showProgress(const DeviceDtm& dtm, int percent);
    void showParameters(const DeviceDtm& dtm);

private:
    struct OpenDialog {
        std::string invokeId;
        std::string tag;
        std::string function;
        QPointer<QWidget> widget;
    };

    const OpenDialog* find(std::string_view tag, std::string_view function) const;
    OfflineParameterDialog* offlineDialog(std::string_view tag) const;
    QWidget* makeOfflineDialog(const DeviceDtm& dtm);
    QWidget* makeOnlineDialog(const DeviceDtm& dtm);
    // The same as refreshOfflineDialog after an edit, with a sentence about what is unsaved in
    // the status bar.
    void showUnsavedChanges(const DeviceDtm& dtm);

    ControlContext& context_;
    ProjectSession& session_;
    Hooks hooks_;
    std::vector<OpenDialog> dialogs_;
    std::uint64_t nextInvokeId_ = 1;
    QObject connections_; // this side of the widget connections; goes first
};

} // namespace calden::pluginframe
