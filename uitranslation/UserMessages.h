#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "localization/TranslationInterfaces.h"
#include "platform/Result.h"

namespace calden {

// User messages: texts chosen by number, built into the program and overridable by the
// translation files ("localization/UserMessages/Message[@resId="N"]").
inline constexpr std::int32_t kMessageNoProject = 102;        // "No Project"
inline constexpr std::int32_t kMessageProjectFilter = 103;    // file dialog filter
inline constexpr std::int32_t kMessageProjectExtension = 104; // "qmx"
inline constexpr std::int32_t kMessageClassLabel = 105;       // "Class %d"
inline constexpr std::int32_t kMessageOpenEmptyProject = 106; // "Open an empty project"
// Messages of the window's commands; "%s" marks where a file name or a reason goes.
inline constexpr std::int32_t kMessageCommandFailed = 107;
inline constexpr std::int32_t kMessageNothingToSave = 108;
inline constexpr std::int32_t kMessageProjectNotSaved = 109;        // the files follow, one a line
inline constexpr std::int32_t kMessageCannotOpenProject = 110;      // file, reason
inline constexpr std::int32_t kMessageNotAProjectDescription = 111; // file
inline constexpr std::int32_t kMessageProjectDataMissing = 112;     // project file, data file
inline constexpr std::int32_t kMessageProjectNameNotStorable = 113; // project name
inline constexpr std::int32_t kMessageSettingsNotSaved = 114;       // settings file
// Texts the program builds from parts; a reason goes into the "%s" of another message.
inline constexpr std::int32_t kMessageHelpNotLaunched = 120;
inline constexpr std::int32_t kMessageFileNotReadable = 121;    // reason
inline constexpr std::int32_t kMessageNotValidXmlAt = 122;      // reason: line, column
inline constexpr std::int32_t kMessageNotValidXml = 123;        // reason
inline constexpr std::int32_t kMessageDetail = 124;             // a library's own words
inline constexpr std::int32_t kMessageFileWriteProtected = 125; // file
// The registration for other programs: where it failed, with one of the reasons after it.
inline constexpr std::int32_t kMessageRegistrationNotWritten = 130; // file, reason
inline constexpr std::int32_t kMessageRegistrationNotRemoved = 131; // file, reason
inline constexpr std::int32_t kMessageFileNotWritable = 132;
inline constexpr std::int32_t kMessageFileDamaged = 133;
inline constexpr std::int32_t kMessagePathNotRegistrable = 134; // the program's path

// The built-in text of a message; empty for a number without one.
std::string_view BuiltInUserMessage(std::int32_t resourceId);

// The message in the translator's current language when the translation has it (also when its
// text is empty), else the built-in text (empty for an unknown number). E_POINTER, leaving
// `*text` alone, when `text` or `translator` is null; S_OK otherwise.
HRESULT GetUserMessage(IZetFdtTranslation* translator, std::int32_t resourceId, std::string* text);

// The label of a class folder from the pattern of message 105. The pattern comes from a
// translation file, so it is never used as a printf format: the first "%d" becomes the class
// number, "%%" becomes "%", and everything else (other "%" sequences too) stays as written.
std::string FormatClassLabel(const std::string& pattern, std::int32_t classId);

// A message with its blanks filled: each "%s" of the pattern takes the next argument, "%%"
// becomes "%", everything else stays as written (a "%s" without argument too). Patterns come
// from translation files, so they are never used as printf formats.
std::string FormatUserMessage(std::string_view pattern,
                              std::initializer_list<std::string_view> arguments);

} // namespace calden
