#pragma once

#include "platform/UserServices.h"

namespace calden {

// The user services on Qt Widgets: message boxes, file dialogs, the override cursor, a pause
// that keeps the window painted, and the desktop's viewer for help files.
class QtUserServices : public UserServices {
public:
    MessageResult showMessage(const MessageRequest& request) override;
    std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
    std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;
    void setCursor(CursorShape shape) override;
    void pause(std::chrono::milliseconds duration) override;
    bool openHelpFile(std::string_view path) override;

private:
    bool waitCursorSet_ = false;
};

} // namespace calden
