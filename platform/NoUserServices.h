#pragma once

#include "platform/UserServices.h"

namespace calden {

// Services for work done for other processes: nothing a client sends may open a window or
// wait, so every box is answered at once as if closed, every file dialog as cancelled. The
// client learns of failures through its results.
class NoUserServices final : public UserServices {
public:
    MessageResult showMessage(const MessageRequest& request) override {
        return request.buttons == MessageButtons::Ok
                   ? MessageResult::Ok
                   : request.defaultResult.value_or(MessageResult::Cancel);
    }
    std::optional<std::string> chooseFileToOpen(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> chooseFileToSave(const FileDialogRequest&) override { return {}; }
    void setCursor(CursorShape) override {}
    void pause(std::chrono::milliseconds) override {}
    bool openHelpFile(std::string_view) override { return false; }
};

} // namespace calden
