/*
 * Merges language files into the master document and removes repeated languages from the merged
 * list. LanguageMerger keeps an index of the master's English entries, hands it to
 * FirstMatchReader for each file, and drops it when the nodes that came in hold English entries
 * themselves. The order of the files therefore matters: what one adds can be matched by the next.
 */
#include "localization/TranslationMerge.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "xml/ElementSelection.h"
#include "xml/FirstMatchReader.h"

namespace calden {

namespace {

// The attributes that tell items apart across files, in the order the path names them.
constexpr std::array<const char*, 3> kKeyAttributes = {"id", "name", "parId"};

// Tells whether a node just appended brings English entries; a null node brings none.
bool addsEnglish(const XmlNode& added) {
    return !added.isNull() && !SelectElementsWithAttribute(added, "code", "en").empty();
}

} // namespace

HRESULT BuildNodePath(const XmlNode& element, std::string* path) {
    if (element.isNull() || path == nullptr)
        return E_INVALIDARG;
    std::vector<std::string> steps;
    // The walk goes from the element upwards and ends at the node without a parent, which adds no
    // step. The steps thus come innermost first and are joined in reverse below.
    for (XmlNode node = element; !node.parentNode().isNull(); node = node.parentNode()) {
        std::string step = "/" + node.nodeName();
        for (const char* attribute : kKeyAttributes) {
            if (const std::optional<std::string> value = node.attribute(attribute))
                step += std::string("[@") + attribute + "='" + *value + "']";
        }
        steps.push_back(std::move(step));
    }
    std::string built;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        built += *step;
    *path = std::move(built);
    return S_OK;
}

LanguageMerger::LanguageMerger(XmlDocument& master) : master_(master) {}

HRESULT LanguageMerger::mergeFile(const std::string& path) {
    // Searching the whole master is done for the first file and again only after a reset, not for
    // each file.
    if (!englishEntries_)
        englishEntries_.emplace(SelectElementsWithAttribute(master_.node(), "code", "en"));
    const std::optional<std::vector<XmlNode>> appended =
        FirstMatchReader(master_, *englishEntries_).appendFirstMatches(path);
    if (!appended)
        return S_FALSE;
    // English entries a file adds are merged by the files after it.
    if (std::any_of(appended->begin(), appended->end(), addsEnglish))
        englishEntries_.reset();
    return S_OK;
}

void LanguageMerger::mergeFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        mergeFile(path);
}

HRESULT MergeLanguageFile(const std::string& path, XmlDocument& master) {
    return LanguageMerger(master).mergeFile(path);
}

void ListEachLanguageOnce(XmlDocument& merged) {
    std::set<std::string> listed;
    XmlNodeList languages;
    if (Failed(merged.selectNodes("localization/general/languages/language[@lcid]", &languages)))
        return;
    for (std::size_t i = 0; i < languages.length(); ++i) {
        XmlNode language = languages.item(i);
        // insert() reports false for an identifier already seen: of 1033, 1031, 1033 the third is
        // removed and the first two stay.
        if (!listed.insert(language.attribute("lcid").value_or("")).second)
            language.remove();
    }
}

} // namespace calden
