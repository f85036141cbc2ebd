/*
 * Turns a filter string into entries and writes entries in Qt's notation. Parsing cuts the text at
 * the list's end, splits it at "|" into alternating descriptions and patterns, and splits each
 * pattern field at ";". Malformed input is not reported: incomplete pairs are simply left out.
 */
#include "platform/FileFilter.h"

namespace calden {

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The "<=" gives a trailing separator its last empty part, so "a;" becomes "a" and ""; an
    // empty text gives one empty part.
    while (start <= text.size()) {
        const std::size_t end = text.find(separator, start);
        const std::string_view part =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        parts.emplace_back(part);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

std::vector<FileFilterEntry> ParseFileFilter(std::string_view filter) {
    // The list ends at the first empty field ("||").
    const std::size_t end = filter.find("||");
    if (end != std::string_view::npos)
        filter = filter.substr(0, end);
    const std::vector<std::string> fields = split(filter, '|');

    std::vector<FileFilterEntry> entries;
    // Needs both fields of a pair: in "A|*.a|B" the lone B is skipped.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        FileFilterEntry entry{fields[i], {}};
        for (const std::string& pattern : split(fields[i + 1], ';')) {
            std::string clean = trimmed(pattern);
            if (!clean.empty())
                entry.patterns.push_back(std::move(clean));
        }
        if (!entry.patterns.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::string ToQtFileFilter(const std::vector<FileFilterEntry>& entries) {
    std::string result;
    for (const FileFilterEntry& entry : entries) {
        if (!result.empty())
            result += ";;";
        // Qt takes the patterns from the last parenthesis of the entry, so the description
        // loses its own pattern list and gets the real one.
        std::string description = entry.description;
        const std::size_t open = description.rfind('(');
        // "Projects (*.qmx)" is cut to "Projects". A parenthesis that does not close at the very
        // end is kept as part of the description. Calling back() is valid because a found "("
        // means the text is not empty.
        if (open != std::string::npos && description.back() == ')')
            description = trimmed(description.substr(0, open));
        std::string patterns;
        for (const std::string& pattern : entry.patterns) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern == "*.*" ? std::string("*") : pattern;
        }
        // A description that was only a pattern list, such as "(*.txt)", is empty by now, so the
        // patterns serve as its name: "*.txt (*.txt)".
        std::string shown = description.empty() ? patterns : description;
        result += shown + " (" + patterns + ")";
    }
    return result;
}

} // namespace calden
