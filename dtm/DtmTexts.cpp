/*
 * Finds the text for an id and fills in its markers. name, choice and messagePattern first settle
 * a fallback, which is the built-in English or, for names and choices without one, a described
 * text; lookUp then asks the translation service and returns the fallback when that yields
 * nothing. selectLanguage changes both the service's language and conventions_, which described()
 * and countedId() go by, so later calls answer in the new language. No text found is kept, so each
 * call looks it up again.
 */
#include "dtm/DtmTexts.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QDebug>
#include <QString>

#include "BuiltInEnglishTexts.h"

namespace calden::pluginframe {

namespace {

using namespace std::string_view_literals;

using english::ChoiceText;
using english::NamedText;

// The English texts of the master translation file, for a DTM without translation service or
// an item the files lack: written from the master at build time.
constexpr const auto& kBuiltInNames = english::kNames;
constexpr const auto& kBuiltInChoices = english::kChoices;
constexpr const auto& kBuiltInMessages = english::kMessages;

// An unknown id comes back as its own text, which name() takes as the sign that there is none. The
// view may point into `id`, so it must not outlive it.
template <typename Table>
std::string_view builtInText(const Table& table, std::string_view id) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const NamedText& entry) { return entry.id == id; });
    return found == table.end() ? id : found->text;
}

// Ids go into the path between apostrophes: one holding an apostrophe would end the literal
// early (and could add conditions of its own), one holding a NUL would cut the path short.
bool quotable(std::string_view id) {
    return id.find('\'') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

// Goes over the pattern once and never over the text already written. "%2: %1 %3" with the
// arguments a and b gives "b: a %3". Only one digit is read, so "%10" is marker 1 followed by a 0.
std::string substitute(std::string_view pattern, const std::vector<std::string_view>& byNumber) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            const auto number = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (number < byNumber.size()) {
                text += byNumber[number];
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

} // namespace

DtmTexts::DtmTexts(std::shared_ptr<IZetFdtTranslation> translator)
    : translator_(std::move(translator)) {}

bool DtmTexts::selectLanguage(std::uint32_t lcid) {
    if (!translator_)
        return false;
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Nothing in this object has changed yet, so a refusal leaves language_ and conventions_ as
    // they were.
    if (Failed(translator_->SetCurrentLanguage(lcid, &ok)) || ok == VARIANT_FALSE)
        return false;
    // The lookups below must come after SetCurrentLanguage, as the service answers them in its
    // current language.
    language_ = lcid;
    // The language's translation file tells its code and where its nouns stand in the
    // singular; a file that does not keeps English's.
    conventions_ = LanguageConventions(lookUp("localization/DTM/Language/Code", ""),
                                       lookUp("localization/DTM/Language/SingularCounts", ""));
    return true;
}

void DtmTexts::addDescribedName(const std::string& id, const LanguageTexts& texts) {
    // The first texts given for an id are kept; later ones are ignored.
    described_.try_emplace(id, texts);
}

void DtmTexts::addDescribedChoice(const std::string& parameterId, const std::string& choiceId,
                                  const LanguageTexts& texts) {
    // The newline keeps the two ids apart: without it "ab" with "c" and "a" with "bc" would share
    // a key.
    described_.try_emplace(parameterId + "\n" + choiceId, texts);
}

std::optional<std::string> DtmTexts::described(const std::string& key) const {
    const auto found = described_.find(key);
    if (found == described_.end())
        return std::nullopt;
    // An empty text counts as missing, so it too gives way to the English one.
    for (const std::string_view wanted : {std::string_view(conventions_.code()), "en"sv}) {
        const auto text = found->second.find(wanted);
        if (text != found->second.end() && !text->second.empty())
            return text->second;
    }
    return std::nullopt;
}

std::string DtmTexts::name(std::string_view id) const {
    std::string builtIn(builtInText(kBuiltInNames, id));
    if (builtIn == id)
        builtIn = described(builtIn).value_or(builtIn);
    if (!quotable(id))
        return builtIn;
    return lookUp("localization/DTM/ParameterList/Parameter[@id='" + std::string(id) + "']",
                  builtIn);
}

std::string DtmTexts::title(std::string_view tag, std::string_view id) const {
    return std::string(tag) + " \u2013 " + name(id);
}

std::string DtmTexts::choice(std::string_view parameterId, std::string_view choiceId) const {
    const auto found =
        std::find_if(kBuiltInChoices.begin(), kBuiltInChoices.end(), [&](const ChoiceText& entry) {
            return entry.parameter == parameterId && entry.choice == choiceId;
        });
    std::string builtIn(found == kBuiltInChoices.end() ? choiceId : found->text);
    // Decided by the search and not by comparing texts, so a choice whose English text equals its
    // id keeps that text.
    if (found == kBuiltInChoices.end())
        builtIn =
            described(std::string(parameterId) + "\n" + std::string(choiceId)).value_or(builtIn);
    if (!quotable(parameterId) || !quotable(choiceId))
        return builtIn;
    return lookUp("localization/DTM/EnumerationList/Enumeration[@parId='" +
                      std::string(parameterId) + "' and @id='" + std::string(choiceId) + "']",
                  builtIn);
}

std::string DtmTexts::countedId(std::string_view id, std::uint64_t count) const {
    return conventions_.takesSingular(count) ? std::string(id) + "One" : std::string(id);
}

std::string DtmTexts::message(std::string_view id,
                              std::initializer_list<std::string_view> arguments) const {
    return substitute(messagePattern(id), std::vector<std::string_view>(arguments));
}

std::string DtmTexts::message(const DtmMessage& message) const {
    // Owns the texts that the views passed to substitute point to, so it must live until that call
    // is done.
    std::vector<std::string> shown;
    shown.reserve(message.arguments.size());
    for (const DtmMessage::Argument& argument : message.arguments)
        shown.push_back(argument.isParameterName ? name(argument.text) : argument.text);
    std::string text = substitute(messagePattern(message.id), {shown.begin(), shown.end()});
    // A library's own words (a parser's English, the network's) are for a technician: they go
    // to the program's log, not into the sentence the user reads.
    if (!message.detail.empty())
        qInfo().noquote() << QString::fromStdString(text)
                          << "Details:" << QString::fromStdString(message.detail);
    return text;
}

std::string DtmTexts::messagePattern(std::string_view id) const {
    const std::string_view builtIn = builtInText(kBuiltInMessages, id);
    if (!quotable(id))
        return std::string(builtIn);
    // An id without a text anywhere becomes the pattern itself, so the user sees the id.
    return lookUp("localization/DTM/MessageList/Message[@id='" + std::string(id) + "']", builtIn);
}

std::string DtmTexts::lookUp(const std::string& path, std::string_view builtIn) const {
    if (translator_) {
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        // The call must succeed, report the item as found and give some text; if one of these
        // fails, the built-in text is used.
        if (Succeeded(translator_->GetTranslatedText(path, &text, &found)) &&
            found != VARIANT_FALSE && !text.empty())
            return text;
    }
    return std::string(builtIn);
}

} // namespace calden::pluginframe
