/*
 * Stands in for the user: each request is recorded first, then a hook runs if one is set, and then
 * the scripted or default answer is returned. Nothing blocks, so pause() returns without sleeping.
 */
#include "support/RecordingUserServices.h"

namespace calden::test {

namespace {

// An answer is used up when taken; `fallback` serves once the script has run out.
template <typename T>
T takeFront(std::deque<T>& answers, T fallback) {
    if (answers.empty())
        return fallback;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

} // namespace

MessageResult RecordingUserServices::showMessage(const MessageRequest& request) {
    messages.push_back(request);
    if (duringMessage)
        duringMessage(request);
    // Taken after the hook, so `duringMessage` can still script the answer to this very message.
    return takeFront(messageAnswers, MessageResult::Ok);
}

std::optional<std::string>
RecordingUserServices::chooseFileToOpen(const FileDialogRequest& request) {
    openDialogs.push_back(request);
    return takeFront(openAnswers, std::optional<std::string>());
}

std::optional<std::string>
RecordingUserServices::chooseFileToSave(const FileDialogRequest& request) {
    saveDialogs.push_back(request);
    return takeFront(saveAnswers, std::optional<std::string>());
}

void RecordingUserServices::setCursor(CursorShape shape) {
    cursors.push_back(shape);
}

void RecordingUserServices::pause(std::chrono::milliseconds duration) {
    pauses.push_back(duration);
    if (duringPause)
        duringPause(duration);
}

bool RecordingUserServices::openHelpFile(std::string_view path) {
    helpFiles.emplace_back(path);
    return helpOpens;
}

} // namespace calden::test
