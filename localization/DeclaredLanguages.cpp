/*
 * Finds the language each translation file lists first, parsing the files one by one without
 * merging them. Names are collected and sorted before any file is parsed, as directory order is
 * unspecified; an unreadable directory gives an empty list.
 */
#include "localization/DeclaredLanguages.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "localization/TranslationMerge.h"
#include "xml/XmlDocument.h"

namespace calden {

std::vector<DeclaredLanguage> ReadLanguageFilesOwnLanguages(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        const std::string name = entry->path().filename().string();
        if (!entry->is_directory(typeError) && name != kMasterTranslationFile)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());

    std::vector<DeclaredLanguage> languages;
    for (const std::string& name : names) {
        XmlDocument file;
        XmlNode own;
        if (!file.load(directory + name) ||
            Failed(file.selectSingleNode("localization/general/languages/language[@lcid]", &own)) ||
            own.isNull())
            continue;
        // A missing lcid becomes empty text, which the number check below turns away; a missing
        // code is kept as empty.
        const std::string lcid = own.attribute("lcid").value_or("");
        DeclaredLanguage language{
            .lcid = 0, .code = own.attribute("code").value_or(""), .name = own.text()};
        // The whole attribute must be a decimal number that fits 32 bits: "1031" is taken, "1031x"
        // is not, as parsing stops before the x.
        const auto [last, failure] =
            std::from_chars(lcid.data(), lcid.data() + lcid.size(), language.lcid);
        if (failure == std::errc() && last == lcid.data() + lcid.size())
            languages.push_back(std::move(language));
    }
    return languages;
}

} // namespace calden
