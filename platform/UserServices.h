#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace calden {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    QWidget* owner = nullptr; // none: a box of its own
    std::string caption;
    std::string text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    // The button Enter presses; none: the box's own choice (its first button). A question
    // whose "Yes" disturbs a process names "No" here.
    std::optional<MessageResult> defaultResult;
    // Technical words of a library (a parser's English, say), kept out of `text`: the box
    // shows them only behind its details button.
    std::string details;
};

struct FileDialogRequest {
    QWidget* owner = nullptr;
    // Pairs of a description and a pattern, each followed by "|", the list ended by a second
    // "|": "Projects (*.qmx)|*.qmx|All Files (*.*)|*.*||".
    std::string filter;
    // Added to a typed name without extension ("qmx", no dot).
    std::string defaultExtension;
    std::string initialName;
    std::string initialFolder;    // where the dialog starts; empty: the working directory
    bool fileMustExist = false;   // open: only an existing file can be chosen
    bool promptOverwrite = false; // save: ask before replacing an existing file
    bool rejectReadOnly = false;  // save: a read-only file cannot be chosen
    // save: what to tell the user who chose a read-only file, in the program's language;
    // none: the dialog's own words.
    std::function<std::string(const std::string& file)> describeReadOnly;
};

enum class CursorShape { Arrow, Wait };

// The help file when neither the settings nor a translation name one.
inline constexpr const char* kDefaultHelpFile = "PraxMain_en.chm";

// What the program shows or asks of the user, and the waits it makes. The window and the core
// reach the desktop only through this, so that tests can answer in its place.
class UserServices {
public:
    virtual ~UserServices() = default;

    virtual MessageResult showMessage(const MessageRequest& request) = 0;
    // The chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) = 0;
    virtual void setCursor(CursorShape shape) = 0;
    virtual void pause(std::chrono::milliseconds duration) = 0;
    // Shows a help file in the program's help window; false when the path names no readable
    // file.
    virtual bool openHelpFile(std::string_view path) = 0;
};

} // namespace calden
