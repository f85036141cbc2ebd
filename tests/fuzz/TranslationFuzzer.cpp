// The translation files and their look-up: "<master>\n%%\n<language file>\n%%\n<item paths, one
// a line>". The language file is merged into the master as the translation service does it.
//  - Every item of the language file that matches an English entry of the master arrives under
//    that entry's item with its text as the language file alone gives it.
//  - The merged master handed over as text (as to an aggregating object) loads again, and its
//    text stays within the loader's budget for what it is written as.
//  - The translation service answers every look-up (each language, the master's own item paths
//    and the paths of the input) the same from the merged document as from the handed-over
//    text, and the same when asked twice; in English every item of the master is found.

#include "FuzzSupport.h"
#include "localization/CTranslateObj.h"
#include "localization/TranslationMerge.h"
#include "xml/XmlHelpers.h"

using namespace calden;

namespace {

constexpr std::size_t kMaxEntries = 256;
constexpr std::size_t kMaxLookedUpEntries = 64;
constexpr std::size_t kMaxInputPaths = 8;
constexpr std::int32_t kMaxLanguages = 3;

// The loader refuses a document whose entity references expand to more text than 1 MiB plus
// ten times its own size (xml/XmlDocument.cpp).
std::size_t ExpansionBudget(std::size_t inputSize) {
    return (std::size_t{1} << 20) + 10 * inputSize;
}

// An English entry of the master as it was before the merge.
struct Entry {
    XmlNode node;
    std::string path;           // BuildNodePath of the entry
    std::string itemPath;       // BuildNodePath of its item
    std::size_t childrenBefore; // element children of its item
};

std::vector<XmlNode> elementChildren(const XmlNode& node) {
    XmlNodeList list;
    node.selectNodes("*", &list);
    std::vector<XmlNode> children;
    for (std::size_t i = 0; i < list.length(); ++i)
        children.push_back(list.item(i));
    return children;
}

std::vector<Entry> englishEntries(const XmlDocument& master) {
    XmlNodeList list;
    master.selectNodes("//*[@code='en']", &list);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < list.length() && entries.size() < kMaxEntries; ++i) {
        Entry entry{list.item(i), {}, {}, 0};
        const XmlNode item = entry.node.parentNode();
        // The document element cannot gain a sibling; a path with an apostrophe selects nothing.
        if (item.parentNode().isNull() || Failed(BuildNodePath(entry.node, &entry.path)) ||
            Failed(BuildNodePath(item, &entry.itemPath)) ||
            entry.path.find('\'') != std::string::npos)
            continue;
        entry.childrenBefore = elementChildren(item).size();
        entries.push_back(std::move(entry));
    }
    return entries;
}

void checkMergedTexts(const std::vector<Entry>& entries, const XmlDocument& language) {
    for (const Entry& entry : entries) {
        XmlNodeList matches;
        if (Failed(language.selectNodes(entry.path, &matches)) || matches.length() == 0)
            continue;
        const std::string name = matches.item(0).nodeName();
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < matches.length(); ++i)
            texts.push_back(matches.item(i).text());
        const std::vector<XmlNode> children = elementChildren(entry.node.parentNode());
        bool arrived = false;
        for (std::size_t i = entry.childrenBefore; i < children.size() && !arrived; ++i) {
            arrived = children[i].nodeName() == name &&
                      std::find(texts.begin(), texts.end(), children[i].text()) != texts.end();
        }
        FUZZ_REQUIRE(arrived, "the entry of " + fuzz::Printable(entry.path) +
                                  " did not arrive with its text \"" +
                                  fuzz::Printable(texts.front()) + "\"");
    }
}

struct Answer {
    std::string languageCode; // current when asked
    HRESULT textResult = S_OK;
    VARIANT_BOOL found = VARIANT_FALSE;
    std::string text;
    HRESULT entryResult = S_OK;
    VARIANT_BOOL exists = VARIANT_FALSE;
    friend bool operator==(const Answer&, const Answer&) = default;
};

Answer ask(CTranslateObj& object, const std::string& path) {
    Answer answer;
    answer.languageCode = object.languageCode();
    answer.textResult = object.GetTranslatedText(path, &answer.text, &answer.found);
    answer.entryResult = object.HasEntry(path, &answer.exists);
    return answer;
}

std::string describe(const Answer& answer) {
    return "text " + std::to_string(answer.textResult) + "/" + std::to_string(answer.found) +
           " \"" + fuzz::Printable(answer.text) + "\", entry " +
           std::to_string(answer.entryResult) + "/" + std::to_string(answer.exists);
}

// Every path in each language: the answers, each asked twice. A language that cannot be made
// current leaves the one before, so the same steps may meet different languages.
std::vector<Answer> answers(CTranslateObj& object, const std::vector<std::uint32_t>& lcids,
                            const std::vector<std::string>& paths) {
    std::vector<Answer> all;
    for (const std::uint32_t lcid : lcids) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        object.SetCurrentLanguage(lcid, &ok);
        for (const std::string& path : paths) {
            const Answer first = ask(object, path);
            const Answer second = ask(object, path);
            FUZZ_REQUIRE(first == second, "asked twice, " + fuzz::Printable(path) + " gave " +
                                              describe(first) + " then " + describe(second));
            all.push_back(first);
        }
    }
    return all;
}

std::vector<std::uint32_t> languages(CTranslateObj& object) {
    std::vector<std::uint32_t> lcids;
    std::int32_t count = 0;
    object.GetLanguageCount(&count);
    for (std::int32_t i = 0; i < count && i < kMaxLanguages; ++i) {
        std::uint32_t lcid = 0;
        if (object.GetLanguageLcid(i, &lcid) == S_OK)
            lcids.push_back(lcid);
    }
    lcids.push_back(kLcidEnglish);
    return lcids;
}

bool declaresNamespaces(const XmlDocument& document) {
    return HasNode(document.node(), "//namespace::*[name() != 'xml']");
}

// In English, the item of every English "locale" entry is found.
void checkEnglishFound(CTranslateObj& object, const XmlDocument& master,
                       const std::vector<Entry>& entries) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    object.SetCurrentLanguage(kLcidEnglish, &ok);
    if (object.languageCode() != "en" || declaresNamespaces(master))
        return;
    for (std::size_t i = 0; i < entries.size() && i < kMaxLookedUpEntries; ++i) {
        if (entries[i].node.nodeName() != "locale")
            continue;
        const std::string& item = entries[i].itemPath;
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        FUZZ_REQUIRE(object.GetTranslatedText(item, &text, &found) == S_OK && found,
                     "the English text of " + fuzz::Printable(item) + " is not found");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    scratch.clear();
    const auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 3);
    const std::string masterPath =
        scratch.write(std::string("translation/") + kMasterTranslationFile, parts[0]);
    const std::string languagePath =
        parts[1].empty() ? std::string()
                         : scratch.write("translation/TranslationFile_xx.xml", parts[1]);

    SettingsStore settings(fuzz::HivesIn(scratch));
    fuzz::SilentUserServices services;
    ApplicationLock lock;
    const TranslationContext context{settings, services, lock, scratch.file("translation/")};
    {
        const std::shared_ptr<CTranslateObj> object = CTranslateObj::Create(context);

        XmlDocument master;
        if (!master.load(masterPath)) {
            std::string text;
            VARIANT_BOOL found = VARIANT_FALSE;
            FUZZ_REQUIRE(services.messages == 1 &&
                             object->GetTranslatedText("localization", &text, &found) == E_FAIL,
                         "a master that does not load is not reported once");
            return 0;
        }
        const std::vector<Entry> entries = englishEntries(master);
        XmlDocument language;
        const bool languageLoaded = !languagePath.empty() && language.load(languagePath);
        if (!languagePath.empty())
            MergeLanguageFile(languagePath, master);
        if (languageLoaded)
            checkMergedTexts(entries, language);

        const std::string merged = master.documentElement().xml();
        const std::size_t mergedText = master.documentElement().text().size();
        FUZZ_REQUIRE(mergedText <= ExpansionBudget(merged.size()),
                     "the merged text (" + std::to_string(mergedText) +
                         " bytes) is over the loader's budget for its " +
                         std::to_string(merged.size()) + " bytes of markup");

        std::vector<std::string> paths;
        for (std::size_t i = 0; i < entries.size() && i < kMaxLookedUpEntries; ++i)
            paths.push_back(entries[i].itemPath);
        std::string_view inputPaths = parts[2];
        for (std::size_t n = 0; n < kMaxInputPaths && !inputPaths.empty(); ++n) {
            const auto end = inputPaths.find('\n');
            paths.emplace_back(inputPaths.substr(0, end));
            inputPaths.remove_prefix(end == std::string_view::npos ? inputPaths.size() : end + 1);
        }
        const std::vector<std::uint32_t> lcids = languages(*object);
        const std::vector<Answer> inPlace = answers(*object, lcids, paths);
        checkEnglishFound(*object, master, entries);

        VARIANT_BOOL ok = VARIANT_FALSE;
        const HRESULT handedOver = object->LoadTranslationXml(merged, &ok);
        FUZZ_REQUIRE(handedOver == S_OK && ok,
                     "the merged master handed over as text does not load: " +
                         services.lastMessage);
        const std::vector<Answer> reloaded = answers(*object, lcids, paths);
        for (std::size_t i = 0; i < inPlace.size(); ++i) {
            const std::string& path = paths[i % paths.size()];
            if (inPlace[i].languageCode != reloaded[i].languageCode)
                continue;
            FUZZ_REQUIRE(inPlace[i] == reloaded[i],
                         "handed over as text, " + fuzz::Printable(path) + " gave " +
                             describe(reloaded[i]) + " instead of " + describe(inPlace[i]));
        }
    }
    FUZZ_REQUIRE(lock.count() == 0, "a translation object kept the application locked");
    return 0;
}
