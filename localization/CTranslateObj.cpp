/*
 * Merges the translation files of one directory into a single XML document and answers text, entry
 * and language queries on it. Create runs Initialize, which loads the files and then tries to make
 * English current. A text look-up joins the caller's path with the current language code, so
 * document, code and caches have to change together; replaceDocument and SetCurrentLanguage see to
 * that. The merged result goes to the controlling object, so an aggregating outer object receives
 * it as XML text while this object keeps no document of its own.
 */
#include "localization/CTranslateObj.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "localization/ItemPath.h"
#include "localization/TranslationMerge.h"
#include "localization/TranslationPath.h"
#include "xml/XmlHelpers.h"

namespace calden {

namespace {

// Deliberately untranslated: the box tells that translation data cannot be read, and when it is
// the files loaded at creation there is no translated text at all to show it in; the parser's
// position and reason follow, for whoever mends the file.
constexpr const char* kInvalidTranslationFile = "Invalid translation file:\r\n%s";
constexpr const char* kAboutFileItem = "localization/StringList/AboutFile";
constexpr const char* kDefaultAboutFile = "AboutFile.htm";

// The names of the files in `directory` (not of its sub-directories), sorted.
std::vector<std::string> listFiles(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads keep a missing or unreadable directory from throwing: the loop ends
    // and the names gathered so far are returned.
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        // Kept apart from the loop's own code, so that one entry whose type cannot be read does
        // not end the listing; is_directory then gives false and the name is kept.
        std::error_code typeError;
        if (!entry->is_directory(typeError))
            names.push_back(entry->path().filename().string());
    }
    // Directory iteration has no specified order; sorting makes the files merge in the same order
    // on every run.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::shared_ptr<CTranslateObj> CTranslateObj::Create(const TranslationContext& context,
                                                     ComObject* outer) {
    auto object = std::make_shared<CTranslateObj>(ConstructionKey(), context, outer);
    VARIANT_BOOL ok = VARIANT_FALSE;
    object->Initialize(&ok);
    return object;
}

// The copied context owns its directory text but still refers to the application's settings,
// services and lock. Each cache gets the full byte limit, so together they may hold twice
// cacheBytes.
CTranslateObj::CTranslateObj(ConstructionKey, const TranslationContext& context, ComObject* outer)
    : CZetFDTXMLHandlerImpl(context.services), context_(context), lockHold_(context.lock),
      outer_(outer), textCache_(context.cacheBytes), entryCache_(context.cacheBytes) {}

CTranslateObj::~CTranslateObj() = default;

// Each interface is a separate base with its own address inside the object. The cast to that base
// must come before the conversion to void*, because the receiver casts the pointer straight back
// to the interface type.
void* CTranslateObj::findInterface(const Guid& iid) {
    if (iid == ITranslateObj::kIid)
        return static_cast<ITranslateObj*>(this);
    if (iid == IZetFdtTranslation::kIid)
        return static_cast<IZetFdtTranslation*>(this);
    return nullptr;
}

ComObject& CTranslateObj::controllingObject() {
    return outer_ != nullptr ? *outer_ : *this;
}

// Null when the outer object does not offer the interface. Without an outer object this gives the
// object's own interface, which LoadTranslationFiles recognises by comparing pointers.
IZetFdtTranslation* CTranslateObj::controllingTranslation() {
    return static_cast<IZetFdtTranslation*>(
        controllingObject().findInterface(IZetFdtTranslation::kIid));
}

// The size is read before the move, while the document still has its content. Both caches hold
// answers from the old document and must go with it; the language code stays, so the new document
// is searched with the code chosen earlier.
void CTranslateObj::replaceDocument(XmlDocument document) {
    documentBytes_ = document.estimatedBytes();
    translationDocument_ = std::move(document);
    textCache_.clear();
    entryCache_.clear();
}

HRESULT CTranslateObj::LoadTranslationFiles(bool* loaded) {
    if (loaded == nullptr)
        return E_POINTER;
    *loaded = false;
    const std::string directory = GetTranslationPath(context_.settings, context_.defaultDirectory);
    const std::string masterPath = directory + kMasterTranslationFile;

    std::optional<XmlDocument> master = CreateDomDocument(CLSID_DOMDocument);
    if (!master)
        return E_FAIL;
    // A master that does not load ends the whole load before the other files are looked at, since
    // they have nothing to be merged into.
    if (!master->load(masterPath)) {
        std::string error;
        GetParseError(&*master, &error);
        ShowTranslationError(services_, kInvalidTranslationFile, error.c_str());
        return E_FAIL;
    }
    std::vector<std::string> languageFiles;
    // The master lies in the same directory and is the target of the merge, so it is left out of
    // the files merged into it.
    for (const std::string& name : listFiles(directory)) {
        if (directory + name != masterPath)
            languageFiles.push_back(directory + name);
    }
    LanguageMerger(*master).mergeFiles(languageFiles);
    ListEachLanguageOnce(*master);

    IZetFdtTranslation* controlling = controllingTranslation();
    // An outer object without the translation interface has no place for the document: it is
    // dropped, and the load still counts as done.
    if (controlling == nullptr) {
        *loaded = true;
        return S_OK;
    }
    if (controlling == static_cast<IZetFdtTranslation*>(this)) {
        // Parsing the merged text again would give this very document: take it as it is.
        replaceDocument(std::move(*master));
        *loaded = true;
        return S_OK;
    }
    VARIANT_BOOL ok = VARIANT_FALSE;
    // The outer object parses the text itself. It may succeed and yet leave ok false; that result
    // is passed on with loaded still false, so callers have to test both.
    const HRESULT hr = controlling->LoadTranslationXml(master->documentElement().xml(), &ok);
    if (Failed(hr) || ok == VARIANT_FALSE)
        return hr;
    *loaded = true;
    return S_OK;
}

HRESULT CTranslateObj::GetTranslatedText(std::string_view path, std::string* text,
                                         VARIANT_BOOL* found) {
    if (text == nullptr || found == nullptr)
        return E_INVALIDARG;
    *found = VARIANT_FALSE;
    if (!translationDocument_)
        return E_FAIL;

    CachedText entry;
    // Misses are cached as well as hits, so asking again for an absent text costs no second XPath
    // search.
    if (const CachedText* cached = textCache_.find(path)) {
        entry = *cached;
    } else {
        std::string query;
        // For the path localization/StringList/AboutFile and the code en, the query is
        // localization/StringList/AboutFile/locale[@code = "en"]. If formatting or selection
        // fails, the entry keeps found false and is treated as a miss.
        if (Succeeded(FormatString(&query, "%s/locale[%s = \"%s\"]", std::string(path),
                                   codeAttribute_, languageCode_)))
            entry.found =
                Succeeded(SelectNodeText(translationDocument_->node(), query, &entry.text));
        textCache_.insert(path, entry);
    }
    // On a miss the caller's text is left untouched.
    if (!entry.found)
        return S_FALSE;
    *text = std::move(entry.text);
    *found = VARIANT_TRUE;
    return S_OK;
}

// Dereferences the document unchecked, so callers test for one first. GetLanguageCount and
// GetLanguageLcid share this selection, which makes every index below the count valid for the same
// document.
HRESULT CTranslateObj::selectLanguages(XmlNodeList* languages) const {
    std::string query;
    FormatString(&query, "%s[%s]", languageListPath_, lcidAttribute_);
    return translationDocument_->selectNodes(query, languages);
}

HRESULT CTranslateObj::GetLanguageCount(std::int32_t* count) {
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    if (!translationDocument_)
        return S_FALSE;
    XmlNodeList languages;
    const HRESULT hr = selectLanguages(&languages);
    if (Failed(hr))
        return hr;
    *count = static_cast<std::int32_t>(languages.length());
    return S_OK;
}

HRESULT CTranslateObj::GetLanguageLcid(std::int32_t index, std::uint32_t* lcid) {
    if (lcid == nullptr)
        return E_POINTER;
    if (!translationDocument_)
        return S_FALSE;
    XmlNodeList languages;
    HRESULT hr = selectLanguages(&languages);
    if (Failed(hr))
        return hr;
    // With three languages, 0 to 2 are valid. The negative test comes first because the cast would
    // turn -1 into a huge unsigned number.
    if (index < 0 || static_cast<std::size_t>(index) >= languages.length())
        return E_FAIL;
    XmlNode attribute;
    hr = languages.item(static_cast<std::size_t>(index))
             .selectSingleNode(lcidAttribute_, &attribute);
    if (Failed(hr))
        return hr;
    if (attribute.isNull())
        return E_FAIL;
    // The attribute is text and is converted to a number, "1033" to 1033; if that fails, lcid is
    // not written.
    Variant value = attribute.nodeTypedValue();
    hr = value.changeType(VariantType::UInt32);
    if (Failed(hr))
        return hr;
    *lcid = value.toUInt32();
    return S_OK;
}

HRESULT CTranslateObj::SetCurrentLanguage(std::uint32_t lcid, VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    *ok = VARIANT_FALSE;
    if (!translationDocument_)
        return E_FAIL;
    std::string query;
    // For 1031 this selects localization/general/languages/language[@lcid = "1031"]. The attribute
    // is compared as text, not as a number.
    FormatString(&query, "%s[%s = \"%d\"]", languageListPath_, lcidAttribute_,
                 static_cast<std::int32_t>(lcid));
    XmlNode language;
    HRESULT hr = translationDocument_->selectSingleNode(query, &language);
    if (Failed(hr))
        return hr;
    // Nothing has been changed up to here, so an unlisted language, or one without a code, leaves
    // the previous language current.
    if (language.isNull())
        return S_FALSE;
    XmlNode code;
    hr = language.selectSingleNode(codeAttribute_, &code);
    if (Failed(hr))
        return hr;
    if (code.isNull())
        return S_FALSE;
    const Variant value = code.nodeValue();
    if (value.type() != VariantType::String)
        return E_FAIL;
    // Cached texts depend on the code, not on the locale identifier, so they survive a switch
    // between two identifiers with the same code. Entry results do not involve the language, so
    // entryCache_ stays.
    if (languageCode_ != value.toString()) {
        languageCode_ = value.toString();
        textCache_.clear();
    }
    currentLcid_ = lcid;
    *ok = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTranslateObj::LoadTranslationXml(std::string_view xml, VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    *ok = VARIANT_FALSE;
    // Parsing goes into a separate document, so a refused text leaves the present document and its
    // caches in place.
    std::optional<XmlDocument> document = CreateDomDocument(CLSID_DOMDocument);
    if (!document)
        return E_FAIL;
    if (!document->loadXml(xml))
        return refuseText(*document);
    replaceDocument(std::move(*document));
    *ok = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTranslateObj::refuseText(const XmlDocument& document) {
    std::string error;
    GetParseError(&document, &error);
    ShowTranslationError(services_, kInvalidTranslationFile, error.c_str());
    return E_FAIL;
}

std::optional<HRESULT> CTranslateObj::LoadTranslationXmlWithin(std::string_view xml,
                                                               std::size_t maxBytes,
                                                               VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    *ok = VARIANT_FALSE;
    XmlDocument document;
    if (!document.loadXml(xml, maxBytes)) {
        XmlParseError error;
        document.getParseError(&error);
        // Only running over the memory limit is answered with nothing and without a message; any
        // other parse error is shown and fails as in LoadTranslationXml.
        if (error.code == XmlDocument::kXmlOverMemoryBound)
            return std::nullopt;
        return refuseText(document);
    }
    replaceDocument(std::move(document));
    *ok = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTranslateObj::HasEntry(std::string_view path, VARIANT_BOOL* exists) {
    if (exists == nullptr)
        return E_POINTER;
    *exists = VARIANT_FALSE;
    if (!translationDocument_)
        return E_FAIL;
    HRESULT hr = S_OK;
    if (const HRESULT* cached = entryCache_.find(path)) {
        hr = *cached;
    } else {
        XmlNode node;
        hr = translationDocument_->selectSingleNode(path, &node);
        // S_OK means the node exists, S_FALSE that it does not. A failed selection is cached too,
        // so the same path gives the same failure again until the document is replaced.
        if (Succeeded(hr))
            hr = node.isNull() ? S_FALSE : S_OK;
        entryCache_.insert(path, hr);
    }
    if (hr == S_OK)
        *exists = VARIANT_TRUE;
    return hr;
}

std::optional<HRESULT> CTranslateObj::LookUpText(std::string_view path, std::size_t budget,
                                                 std::string* text, VARIANT_BOOL* found) {
    if (text == nullptr || found == nullptr)
        return E_INVALIDARG;
    *found = VARIANT_FALSE;
    if (!translationDocument_)
        return E_FAIL;
    // GetTranslatedText uses the same cache and keys, so a result made by either call serves both
    // and uses none of the budget.
    if (const CachedText* cached = textCache_.find(path)) {
        if (!cached->found)
            return S_FALSE;
        *text = cached->text;
        *found = VARIANT_TRUE;
        return S_OK;
    }
    std::optional<std::vector<ChildStep>> steps = ParseItemPath(path);
    // The XPath of GetTranslatedText cannot hold a code with a double quote: nothing is found.
    if (!steps || languageCode_.find('"') != std::string::npos)
        return S_FALSE;
    // Dropping the @ turns "@code" into the bare attribute name "code". The added step asks for
    // the same locale child as the XPath in GetTranslatedText.
    steps->push_back({"locale", {{codeAttribute_.substr(1), languageCode_}}});
    XmlNode node;
    CachedText entry;
    switch (SelectByChildSteps(translationDocument_->node(), *steps, budget, &node)) {
    // Returns before the insert below: running out of budget does not show that the text is
    // missing, and a cached miss would hide it from a later call with a larger budget.
    case StepSelection::OverBudget:
        return std::nullopt;
    case StepSelection::Found:
        entry = {true, node.text()};
        break;
    case StepSelection::NotFound:
        break;
    }
    textCache_.insert(path, entry);
    if (!entry.found)
        return S_FALSE;
    *text = std::move(entry.text);
    *found = VARIANT_TRUE;
    return S_OK;
}

std::optional<HRESULT> CTranslateObj::LookUpEntry(std::string_view path, std::size_t budget,
                                                  VARIANT_BOOL* exists) {
    if (exists == nullptr)
        return E_POINTER;
    *exists = VARIANT_FALSE;
    if (!translationDocument_)
        return E_FAIL;
    // A path that ParseItemPath refuses keeps this value and is not cached.
    HRESULT hr = S_FALSE;
    if (const HRESULT* cached = entryCache_.find(path)) {
        hr = *cached;
    } else if (const std::optional<std::vector<ChildStep>> steps = ParseItemPath(path)) {
        XmlNode node;
        switch (SelectByChildSteps(translationDocument_->node(), *steps, budget, &node)) {
        case StepSelection::OverBudget:
            return std::nullopt;
        case StepSelection::Found:
            hr = S_OK;
            break;
        case StepSelection::NotFound:
            break;
        }
        entryCache_.insert(path, hr);
    }
    if (hr == S_OK)
        *exists = VARIANT_TRUE;
    return hr;
}

HRESULT CTranslateObj::Initialize(VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    bool loaded = false;
    const HRESULT hr = LoadTranslationFiles(&loaded);
    if (Failed(hr) || !loaded)
        return hr;
    VARIANT_BOOL english = VARIANT_FALSE;
    // The result is not examined: when English is not listed, initialisation still succeeds and
    // the current language stays as it was.
    SetCurrentLanguage(kLcidEnglish, &english);
    OnLanguageChanged(kLcidEnglish);
    *ok = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTranslateObj::IsAvailable(VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    *ok = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTranslateObj::SelectLanguage(std::uint32_t lcid, VARIANT_BOOL* ok) {
    if (ok == nullptr)
        return E_POINTER;
    *ok = VARIANT_FALSE;
    IZetFdtTranslation& translation = *this;
    std::int32_t count = 0;
    HRESULT hr = translation.GetLanguageCount(&count);
    if (Failed(hr))
        return hr;
    // Also reached without a document, because GetLanguageCount then gives S_FALSE, which is no
    // failure, and a count of 0.
    if (count == 0)
        return S_FALSE;
    bool listed = false;
    for (std::int32_t index = 0; index < count && !listed; ++index) {
        std::uint32_t listedLcid = 0;
        // An identifier that cannot be read ends the search with its error, even if the wanted
        // language comes later in the list.
        hr = translation.GetLanguageLcid(index, &listedLcid);
        if (Failed(hr))
            return hr;
        listed = listedLcid == lcid;
    }
    if (!listed)
        return S_FALSE;
    // The current language is not set again. For a new one, SetCurrentLanguage can still give
    // S_FALSE, when the list entry has no code; ok then stays false.
    if (lcid != currentLcid_) {
        VARIANT_BOOL set = VARIANT_FALSE;
        hr = translation.SetCurrentLanguage(lcid, &set);
        if (Failed(hr) || set == VARIANT_FALSE)
            return hr;
    }
    *ok = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTranslateObj::OnLanguageChanged(std::uint32_t) {
    return S_OK;
}

HRESULT CTranslateObj::GetAboutFile(std::string* path) {
    if (path == nullptr)
        return E_POINTER;
    std::string name;
    // Asks the controlling object, so under aggregation the outer object's document and language
    // decide the file name.
    if (IZetFdtTranslation* translation = controllingTranslation()) {
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        if (Succeeded(translation->GetTranslatedText(kAboutFileItem, &text, &found)) &&
            found != VARIANT_FALSE)
            name = std::move(text);
    }
    // Covers a missing interface, a failed look-up and an empty text alike. The name is appended
    // to the directory without a separator, and whether the file exists is not checked.
    if (name.empty())
        name = kDefaultAboutFile;
    *path = GetTranslationPath(context_.settings, context_.defaultDirectory) + name;
    return S_OK;
}

void RegisterTranslateObjClass(ClassObjectTable& table, const TranslationContext& context) {
    // The captured copy of the context keeps the directory text alive for as long as the factory.
    // Each call makes a separate object that loads the files anew and has no outer object.
    table.registerClass(CLSID_TranslateObj, [context]() -> std::shared_ptr<ComObject> {
        return CTranslateObj::Create(context);
    });
}

} // namespace calden
