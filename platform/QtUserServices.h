#pragma once

#include <memory>

#include "platform/UserServices.h"

namespace calden {

class HelpWindow;

// The user services on Qt Widgets: message boxes, file dialogs, the override cursor, a pause
// that keeps the window painted, and the help window.
class QtUserServices : public UserServices {
public:
    QtUserServices();
    ~QtUserServices() override;
    QtUserServices(const QtUserServices&) = delete;
    QtUserServices& operator=(const QtUserServices&) = delete;

    MessageResult showMessage(const MessageRequest& request) override;
    std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
    std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;
    void setCursor(CursorShape shape) override;
    void pause(std::chrono::milliseconds duration) override;
    bool openHelpFile(std::string_view path) override;

    // The help window once help has been asked for; it lives as long as the services.
    HelpWindow* helpWindow() const { return helpWindow_.get(); }

private:
    bool waitCursorSet_ = false;
    std::unique_ptr<HelpWindow> helpWindow_;
};

} // namespace calden
