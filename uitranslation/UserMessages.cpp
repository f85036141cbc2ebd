/*
 * Supplies the texts shown to the user: built-in English ones by number, replaced by a translation
 * where one is found. GetUserMessage fetches the pattern, and the two formatting functions fill in
 * its placeholders. They do so by hand instead of through printf, so a translated pattern with
 * surplus or unknown placeholders cannot read arguments that were never passed.
 */
#include "uitranslation/UserMessages.h"

#include "xml/XmlHelpers.h"

namespace calden {

// The views point to string literals and stay valid for the whole run. An unknown number gives an
// empty view.
std::string_view BuiltInUserMessage(std::int32_t resourceId) {
    switch (resourceId) {
    case kMessageNoProject:
        return "No Project";
    case kMessageProjectFilter:
        // Pairs of label and pattern separated by bars, closed by a double bar, as MFC file
        // dialogs expect them. A translation has to keep this structure.
        return "Projects (*.qmx)|*.qmx|All Files (*.*)|*.*||";
    case kMessageProjectExtension:
        return "qmx";
    case kMessageClassLabel:
        // The %d is the placeholder FormatClassLabel replaces; the messages with %s match
        // FormatUserMessage.
        return "Class %d";
    case kMessageOpenEmptyProject:
        return "Open an empty project";
    case kMessageCommandFailed:
        return "The command could not be completed.";
    case kMessageNothingToSave:
        return "No project is open, so there is nothing to save.";
    case kMessageProjectNotSaved:
        return "The project was not saved. These files could not be written:";
    case kMessageCannotOpenProject:
        return "The project file \"%s\" cannot be opened: %s.";
    case kMessageNotAProjectDescription:
        return "\"%s\" is not a project description. Choose the .qmx file of a saved project.";
    case kMessageProjectDataMissing:
        return "The project \"%s\" cannot be opened: its data file \"%s\" is missing.";
    case kMessageProjectNameNotStorable:
        return "The project cannot be saved as \"%s\": the name holds characters that a project "
               "file cannot keep, such as control characters. Choose another name.";
    case kMessageSettingsNotSaved:
        return "Your settings cannot be saved in \"%s\": the chosen language and the open project "
               "will not be remembered at the next start.";
    case kMessageHelpNotLaunched:
        return "Failed to launch help.";
    case kMessageFileNotReadable:
        // Starts in lower case and has no full stop, so it can fill the last %s of a message such
        // as "cannot be opened: %s.", which brings its own.
        return "the file cannot be read";
    case kMessageNotValidXmlAt:
        return "it is not a valid XML file (line %s, column %s)";
    case kMessageNotValidXml:
        return "it is not a valid XML file";
    case kMessageDetail:
        return "Technical details (in English): %s";
    case kMessageFileWriteProtected:
        return "\"%s\" is write-protected.";
    case kMessageRegistrationNotWritten:
        return "The registration for other programs cannot be written to \"%s\": %s.";
    case kMessageRegistrationNotRemoved:
        return "The registration for other programs cannot be removed from \"%s\": %s.";
    case kMessageFileNotWritable:
        return "the file or its folder cannot be written";
    case kMessageFileDamaged:
        return "the file is damaged and is left as it is";
    case kMessagePathNotRegistrable:
        return "Other programs cannot start Calden from \"%s\": the path holds a line break or "
               "characters that are not UTF-8. Move Calden to a folder whose path holds neither.";
    default:
        return {};
    }
}

HRESULT GetUserMessage(IZetFdtTranslation* translator, std::int32_t resourceId, std::string* text) {
    if (text == nullptr || translator == nullptr)
        return E_POINTER;
    // The built-in text is the starting value, so a failing translator or a missing entry still
    // ends in S_OK with the English text. For a number without a built-in text that result can be
    // empty.
    std::string message(BuiltInUserMessage(resourceId));

    std::string path;
    const HRESULT hr =
        FormatString(&path, "localization/UserMessages/Message[@resId=\"%d\"]", resourceId);
    // *text is still untouched here; it is assigned only once the final message is known.
    if (Failed(hr))
        return hr;
    std::string translated;
    VARIANT_BOOL found = VARIANT_FALSE;
    if (Succeeded(translator->GetTranslatedText(path, &translated, &found)) &&
        found != VARIANT_FALSE)
        message = std::move(translated);

    *text = std::move(message);
    return S_OK;
}

// Replaces the first %d with the number and turns %% into a single percent sign. Everything else
// is copied, including a second %d: "%d of 100%% %d" with 7 gives "7 of 100% %d".
std::string FormatClassLabel(const std::string& pattern, std::int32_t classId) {
    std::string label;
    // 11 characters hold the longest 32-bit number, -2147483648.
    label.reserve(pattern.size() + 11);
    bool numberPlaced = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A percent sign at the very end has no partner and is copied like any other character.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                label += '%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == 'd' && !numberPlaced) {
                label += std::to_string(classId);
                numberPlaced = true;
                ++i;
                continue;
            }
        }
        label += pattern[i];
    }
    return label;
}

std::string FormatUserMessage(std::string_view pattern,
                              std::initializer_list<std::string_view> arguments) {
    std::string text;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == 's' && next != arguments.end()) {
                // The argument goes straight into the result and is not scanned again, so a
                // percent sign in a file name stays as it is.
                text += *next++;
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

} // namespace calden
