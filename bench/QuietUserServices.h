#pragma once

#include <cstdio>

#include "platform/UserServices.h"

namespace calden::bench {

// User services that show nothing and wait for nothing: a message goes to the error stream.
class QuietUserServices : public UserServices {
public:
    MessageResult showMessage(const MessageRequest& request) override {
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return MessageResult::Ok;
    }
    std::optional<std::string> chooseFileToOpen(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> chooseFileToSave(const FileDialogRequest&) override { return {}; }
    void setCursor(CursorShape) override {}
    void pause(std::chrono::milliseconds) override {}
    bool openHelpFile(std::string_view) override { return false; }
};

} // namespace calden::bench
