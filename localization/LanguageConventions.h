#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <QLocale>

namespace calden {

// How a language writes what is not a word, as its translation file declares it: its code
// (the code of its texts in the translation files and in device descriptions, e.g. "de"), the
// locale whose numbers and dates it writes, and the counts whose noun stands in the singular.
// Nothing here lists languages: a language added as a translation file brings its own.
class LanguageConventions {
public:
    // English: numbers with the point, the singular for one.
    LanguageConventions() = default;
    // `code` names the language (empty for English); `singularCounts` lists counts separated by
    // blanks ("0 1"), and an empty or unreadable list keeps the singular for one.
    LanguageConventions(std::string code, std::string_view singularCounts);

    const std::string& code() const { return code_; }
    bool isEnglish() const;
    // The locale of the language's texts (dates, Qt's own dialogs); en_US for English.
    QLocale locale() const;
    bool takesSingular(std::uint64_t count) const { return singularCounts_.contains(count); }

private:
    std::string code_ = "en";
    std::set<std::uint64_t> singularCounts_{1};
};

} // namespace calden
