#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/UserServices.h"

namespace calden::test {

// User services that record every request and answer from a script, so that no test opens a
// window or waits. Unscripted questions are answered with Ok / cancel / true.
class RecordingUserServices : public UserServices {
public:
    MessageResult showMessage(const MessageRequest& request) override;
    std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
    std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;
    void setCursor(CursorShape shape) override;
    void pause(std::chrono::milliseconds duration) override;
    bool openHelpFile(std::string_view path) override;

    // What the program asked for, in order.
    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> openDialogs;
    std::vector<FileDialogRequest> saveDialogs;
    std::vector<CursorShape> cursors;
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<std::string> helpFiles;

    // Scripted answers, taken front first.
    std::deque<MessageResult> messageAnswers;
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    bool helpOpens = true;
    // Runs during each pause, e.g. to move a test clock by the pause's length.
    std::function<void(std::chrono::milliseconds)> duringPause;
    // Runs while each message box is open, as what the box's own event loop would deliver.
    std::function<void(const MessageRequest&)> duringMessage;
};

} // namespace calden::test
