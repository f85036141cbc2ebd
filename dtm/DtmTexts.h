#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dtm/DtmMessage.h"
#include "localization/LanguageConventions.h"
#include "localization/TranslationInterfaces.h"

namespace calden::pluginframe {

// The texts a DTM shows (parameter names, choices of enumerated parameters, dialog captions and
// its messages), looked up in the DTM section of the translation files through a translation
// service of its own. Without a service, or for an item the files lack, the built-in English
// text is used (or the id itself when there is none), so a DTM always has something sensible to
// show. Ids that cannot be quoted in a path (holding an apostrophe) are never looked up.
class DtmTexts {
public:
    // `translator` may be null.
    explicit DtmTexts(std::shared_ptr<IZetFdtTranslation> translator = {});

    // Makes `lcid` the language of the texts; false when the service does not know it (the
    // texts then stay in the language they were in).
    bool selectLanguage(std::uint32_t lcid);
    // The locale identifier last selected; 0 until one is (the texts are then the service's
    // default or the built-in English).
    std::uint32_t language() const { return language_; }
    // The selected language's code, number and date locale and singular counts, as its
    // translation file declares them; English's until a language is selected.
    const LanguageConventions& conventions() const { return conventions_; }

    // "localization/DTM/ParameterList/Parameter[@id='<id>']": names of parameters, device
    // types, measured variables and dialogs ("OfflineDialog", "OnlineDialog").
    std::string name(std::string_view id) const;
    // A dialog's or printout's title: the device's tag, an en dash and the name `id`.
    std::string title(std::string_view tag, std::string_view id) const;
    // "localization/DTM/EnumerationList/Enumeration[@parId='<parameter>' and @id='<choice>']".
    std::string choice(std::string_view parameterId, std::string_view choiceId) const;
    // "localization/DTM/MessageList/Message[@id='<id>']" with "%1", "%2", ... replaced by the
    // arguments in order (an argument's own text is never scanned for further markers). A marker
    // without an argument stays as it is.
    std::string message(std::string_view id,
                        std::initializer_list<std::string_view> arguments = {}) const;
    // A message named elsewhere: parameter ids among its arguments become their names, and a
    // detail follows the text in the "Detail" message.
    std::string message(const DtmMessage& message) const;

    // Texts a device description brings for the names and choices of its own: used where the
    // translation files and the built-in English know no text for the id. By language code
    // (the code the language's translation file declares, e.g. "en", "de"); a language without a
    // text of its own shows the English one.
    using LanguageTexts = std::map<std::string, std::string, std::less<>>;
    void addDescribedName(const std::string& id, const LanguageTexts& texts);
    void addDescribedChoice(const std::string& parameterId, const std::string& choiceId,
                            const LanguageTexts& texts);

    // The id of the form of message `id` that fits `count`: "<id>One" where the language puts
    // the count's noun in the singular (its translation file's singular counts: 1 in English and
    // German, 0 and 1 in French), else `id`.
    std::string countedId(std::string_view id, std::uint64_t count) const;

private:
    // The pattern of message `id` in the current language, its markers not yet filled.
    std::string messagePattern(std::string_view id) const;
    // The text at `path` in the current language; `builtIn` when there is no service, the item
    // is missing or its text is empty.
    std::string lookUp(const std::string& path, std::string_view builtIn) const;

    // A described text in the current language, or nothing.
    std::optional<std::string> described(const std::string& key) const;

    std::shared_ptr<IZetFdtTranslation> translator_;
    std::uint32_t language_ = 0;
    LanguageConventions conventions_;
    // Described texts by name id, or by "<parameter id>\n<choice id>".
    std::map<std::string, LanguageTexts, std::less<>> described_;
};

} // namespace calden::pluginframe
