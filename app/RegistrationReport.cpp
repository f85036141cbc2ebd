/*
 * Turns failures to write or remove the registration into sentences and puts them on standard
 * error. TellRegistrationFailures makes a translator and sets its language first, because the
 * texts are looked up while RegistrationFailureLines builds the lines. When the stored language
 * cannot be read, the report is still written.
 */
#include "app/RegistrationReport.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "uitranslation/UserMessages.h"

namespace calden {

namespace {

// Only a failed lookup leads to the built-in text of the same id; a successful one is returned as
// it is.
std::string message(IZetFdtTranslation* translator, std::int32_t id) {
    std::string text;
    if (Failed(GetUserMessage(translator, id, &text)))
        return std::string(BuiltInUserMessage(id));
    return text;
}

std::string sentence(const RegistrationFailure& failure, bool removing,
                     IZetFdtTranslation* translator) {
    using Reason = RegistrationFailure::Reason;
    // This sentence names the file alone: it carries no reason or detail, and `removing` makes no
    // difference to it.
    if (failure.reason == Reason::PathNotRegistrable)
        return FormatUserMessage(message(translator, kMessagePathNotRegistrable), {failure.file});
    // Every remaining reason except Damaged is worded as not writable, including one added to the
    // enum later.
    const std::string reason =
        message(translator,
                failure.reason == Reason::Damaged ? kMessageFileDamaged : kMessageFileNotWritable);
    // The reason is already translated and goes in as the second value, after the file.
    std::string text =
        FormatUserMessage(message(translator, removing ? kMessageRegistrationNotRemoved
                                                       : kMessageRegistrationNotWritten),
                          {failure.file, reason});
    if (!failure.detail.empty())
        text += " " + FormatUserMessage(message(translator, kMessageDetail), {failure.detail});
    return text;
}

} // namespace

std::string RegistrationFailureLines(const RegistrationFailures& failures, bool removing,
                                     IZetFdtTranslation* translator) {
    std::string lines;
    for (const RegistrationFailure& failure : failures)
        lines += "calden: " + sentence(failure, removing, translator) + "\n";
    return lines;
}

void TellRegistrationFailures(const RegistrationFailures& failures, bool removing,
                              const ClassObjectTable& classes, SettingsStore& settings) {
    if (failures.empty())
        return;
    std::shared_ptr<IZetFdtTranslation> translator;
    classes.createInstance(CLSID_TranslateObj, &translator);
    RegistryKey user;
    // If the key cannot be opened, the translator keeps the language it started with; an opened
    // key without the value selects English.
    if (translator &&
        settings.openKey(HKEY_CURRENT_USER, kProductKey, KeyAccess::Read, &user) == RegStatus::Ok) {
        VARIANT_BOOL set = VARIANT_FALSE;
        translator->SetCurrentLanguage(user.readDWord("CurrentLanguage").value_or(kLcidEnglish),
                                       &set);
    }
    std::fputs(RegistrationFailureLines(failures, removing, translator.get()).c_str(), stderr);
}

} // namespace calden
