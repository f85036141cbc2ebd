/*
 * Turns a language code and a blank-separated list of counts into the conventions of one language,
 * and derives the Qt locale from the code at each call.
 */
#include "localization/LanguageConventions.h"

#include <charconv>

#include <QString>

namespace calden {

LanguageConventions::LanguageConventions(std::string code, std::string_view singularCounts)
    : code_(code.empty() ? std::string("en") : std::move(code)) {
    std::set<std::uint64_t> counts;
    std::size_t start = 0;
    while (start < singularCounts.size()) {
        const std::size_t blank = singularCounts.find(' ', start);
        const std::string_view word = singularCounts.substr(
            start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        start = blank == std::string_view::npos ? singularCounts.size() : blank + 1;
        // Leading or doubled blanks give empty words, which are passed over.
        if (word.empty())
            continue;
        std::uint64_t count = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), count);
        // from_chars() stops at the first character that is no digit, so "1x" is caught by the end
        // check and a number too large by the error. The counts read so far are only in the local
        // set and are dropped.
        if (error != std::errc() || end != word.data() + word.size())
            return; // a list that is not one: the singular stays with one
        counts.insert(count);
    }
    if (!counts.empty())
        singularCounts_ = std::move(counts);
}

bool LanguageConventions::isEnglish() const {
    return locale().language() == QLocale::English;
}

QLocale LanguageConventions::locale() const {
    return QLocale(QString::fromStdString(code_));
}

} // namespace calden
