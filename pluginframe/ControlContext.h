#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPointer>

#include "device/PlugInFrameInterfaces.h"
#include "dtm/DtmTexts.h"
#include "platform/UserServices.h"
#include "pluginframe/PlugInFrameServices.h"
#include "pluginframe/PlugInFrameWidget.h"

namespace calden::pluginframe {

// What the classes behind the plug-in frame control share: the host's services, the texts in the
// user's language, the control's widget (gone with its parent) and the listener of its events.
// Its functions are the control's voice: the status bar, the events, and the message boxes and
// file dialogs it owns.
class ControlContext {
public:
    // `widget` is owned by its parent; the context only follows it.
    ControlContext(const PlugInFrameServices& services, PlugInFrameWidget* widget);

    const PlugInFrameServices& services() const { return services_; }
    Scheduler& scheduler() const { return services_.scheduler; }
    DtmTexts& texts() { return texts_; }
    const DtmTexts& texts() const { return texts_; }
    PlugInFrameWidget* widget() const { return widget_; }

    void setListener(std::shared_ptr<IEventListener> listener);
    void sendEvent(const std::string& eventXml) const;
    void showMessage(const std::string& text) const;

    // A message box owned by the control's widget.
    MessageResult ask(const std::string& caption, const std::string& text, MessageButtons buttons,
                      MessageIcon icon,
                      std::optional<MessageResult> defaultResult = std::nullopt) const;
    // Asks where to save a file of the kind `filterId` names (a DTM message holding the
    // filter), starting with `initialName`; a write-protected file is refused in the user's
    // language. Nothing when the user cancels.
    std::optional<std::string> chooseFileToSave(std::string_view filterId, std::string extension,
                                                std::string initialName) const;
    // Asks for an existing file of the kind `filterId` names.
    std::optional<std::string> chooseFileToOpen(std::string_view filterId,
                                                std::string extension) const;

private:
    PlugInFrameServices services_;
    QPointer<PlugInFrameWidget> widget_;
    DtmTexts texts_;
    std::shared_ptr<IEventListener> listener_;
};

} // namespace calden::pluginframe
