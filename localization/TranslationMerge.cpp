#include "localization/TranslationMerge.h"

#include <algorithm>
#include <array>

#include "xml/ElementPathIndex.h"
#include "xml/XmlHelpers.h"

namespace calden {

namespace {

// The attributes that tell items apart across files, in the order the path names them.
constexpr std::array<const char*, 3> kKeyAttributes = {"id", "name", "parId"};

bool addsEnglish(const XmlNode& added) {
    return !SelectElementsWithAttribute(added, "code", "en").empty();
}

} // namespace

HRESULT BuildNodePath(const XmlNode& element, std::string* path) {
    if (element.isNull() || path == nullptr)
        return E_INVALIDARG;
    std::vector<std::string> steps;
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
    std::optional<XmlDocument> language = CreateDomDocument(CLSID_DOMDocument);
    if (!language)
        return E_FAIL;
    if (!language->loadSharingNames(path, master_))
        return S_FALSE;
    return mergeDocument(std::move(*language));
}

void LanguageMerger::mergeFiles(const std::vector<std::string>& paths) {
    // Reading every file before merging any keeps the parser off a heap that the merges have
    // cut up: that alone makes reading half again as fast.
    std::vector<XmlDocument> languages(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!languages[i].loadSharingNames(paths[i], master_))
            languages[i] = XmlDocument();
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!languages[i].documentElement().isNull())
            mergeDocument(std::move(languages[i]));
    }
}

HRESULT LanguageMerger::mergeDocument(XmlDocument language) {
    if (!entriesCurrent_) {
        englishEntries_ = SelectElementsWithAttribute(master_.node(), "code", "en");
        entriesCurrent_ = true;
    }
    // All look-ups first, on the language file as it was read; then the appends.
    ElementPathIndex index(language);
    std::vector<ElementPathIndex::Placement> placements;
    placements.reserve(englishEntries_.size());
    for (const XmlNode& entry : englishEntries_) {
        XmlNode match;
        if (index.find(entry, &match) == ElementPathIndex::Result::NotIndexable) {
            // Paths an XPath does not take literally go to the XPath evaluator as they are.
            std::string path;
            const HRESULT hr = BuildNodePath(entry, &path);
            if (Failed(hr))
                return hr;
            language.selectSingleNode(path, &match);
        }
        if (!match.isNull())
            placements.push_back({entry, match});
    }
    for (const XmlNode& added : index.appendConsuming(placements)) {
        if (!added.isNull() && addsEnglish(added)) {
            entriesCurrent_ = false;
            break;
        }
    }
    return S_OK;
}

HRESULT MergeLanguageFile(const std::string& path, XmlDocument& master) {
    return LanguageMerger(master).mergeFile(path);
}

} // namespace calden
