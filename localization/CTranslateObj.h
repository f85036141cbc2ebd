#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "localization/PathCache.h"
#include "localization/TranslationInterfaces.h"
#include "platform/ClassObjects.h"
#include "platform/ComObject.h"
#include "platform/Registry.h"
#include "platform/UserServices.h"
#include "xml/XmlDocument.h"
#include "xml/XmlHandler.h"

namespace calden {

// What every translation object needs from the application that serves it. The application
// owns all three and outlives every object.
struct TranslationContext {
    SettingsStore& settings;
    UserServices& services;
    ApplicationLock& lock;
    // The translation directory when the settings name none (ends with "/").
    std::string defaultDirectory;
    // What each of an object's two look-up caches may hold.
    std::size_t cacheBytes = std::size_t{4} << 20;
};

// The translation service: loads the translation files when created, makes English current
// and answers text and language queries on its own merged document.
//
// Callers outside the object reach ITranslateObj and IZetFdtTranslation only; the DTM, event
// and about interfaces serve the object itself.
class CTranslateObj : public ComObject,
                      public ITranslateObj,
                      public IZetFdtTranslation,
                      public IZetFdtDtmTranslation,
                      public IZetFdtTranslationEvent,
                      public IZetFDT_AboutInformations,
                      protected CZetFDTXMLHandlerImpl {
public:
    // Creates an object and runs Initialize (its result does not matter: an object without
    // translation files answers every query with a failure). `outer`, when given, is the
    // aggregating object, which must outlive this one.
    static std::shared_ptr<CTranslateObj> Create(const TranslationContext& context,
                                                 ComObject* outer = nullptr);
    // Objects are made by Create only; the key keeps the constructor out of other hands.
    class ConstructionKey {
        friend class CTranslateObj;
        ConstructionKey() = default;
    };
    CTranslateObj(ConstructionKey, const TranslationContext& context, ComObject* outer);
    ~CTranslateObj() override;

    void* findInterface(const Guid& iid) override;

    // IZetFdtTranslation
    HRESULT GetTranslatedText(std::string_view path, std::string* text,
                              VARIANT_BOOL* found) override;
    HRESULT GetLanguageCount(std::int32_t* count) override;
    HRESULT GetLanguageLcid(std::int32_t index, std::uint32_t* lcid) override;
    HRESULT SetCurrentLanguage(std::uint32_t lcid, VARIANT_BOOL* ok) override;
    HRESULT LoadTranslationXml(std::string_view xml, VARIANT_BOOL* ok) override;
    HRESULT HasEntry(std::string_view path, VARIANT_BOOL* exists) override;

    // IZetFdtDtmTranslation
    HRESULT Initialize(VARIANT_BOOL* ok) override;
    HRESULT IsAvailable(VARIANT_BOOL* ok) override;
    HRESULT SelectLanguage(std::uint32_t lcid, VARIANT_BOOL* ok) override;

    // IZetFdtTranslationEvent: the object's own implementation changes nothing.
    HRESULT OnLanguageChanged(std::uint32_t lcid) override;

    // IZetFDT_AboutInformations
    HRESULT GetAboutFile(std::string* path) override;

    // For callers in other processes, whose calls must cost little whatever they send: look-ups
    // as GetTranslatedText and HasEntry give them, but only for paths of the form of the
    // system's own (ParseItemPath; any other is not found) and selected without XPath, each
    // within `budget` (SelectByChildSteps). Nothing when the look-up ran out of its budget.
    std::optional<HRESULT> LookUpText(std::string_view path, std::size_t budget, std::string* text,
                                      VARIANT_BOOL* found);
    std::optional<HRESULT> LookUpEntry(std::string_view path, std::size_t budget,
                                       VARIANT_BOOL* exists);
    // LoadTranslationXml for them: a document whose tree would take more than `maxBytes` is
    // not loaded (nothing is returned and the previous document stays).
    std::optional<HRESULT> LoadTranslationXmlWithin(std::string_view xml, std::size_t maxBytes,
                                                    VARIANT_BOOL* ok);
    // The memory the object holds for its document (XmlDocument::estimatedBytes, taken when
    // it was loaded) and for its caches (each at most TranslationContext::cacheBytes).
    std::size_t documentBytes() const { return documentBytes_; }

    // Loads the master file and merges every other file of the translation directory into it,
    // then hands the result to the controlling object. `loaded` is set false first.
    HRESULT LoadTranslationFiles(bool* loaded);

    // The outer object when aggregated, else this object.
    ComObject& controllingObject();
    // The locale identifier last made current, 0 before any.
    std::uint32_t currentLcid() const { return currentLcid_; }
    const std::string& languageCode() const { return languageCode_; }

private:
    IZetFdtTranslation* controllingTranslation();
    void replaceDocument(XmlDocument document);
    // Shows a parse error of LoadTranslationXml and gives its result.
    HRESULT refuseText(const XmlDocument& document);
    // The language list of lookup rule 3: "localization/general/languages/language[@lcid]".
    HRESULT selectLanguages(XmlNodeList* languages) const;

    TranslationContext context_;
    ApplicationLock::Holder lockHold_;
    ComObject* outer_;

    const std::string lcidAttribute_ = "@lcid";
    const std::string codeAttribute_ = "@code";
    const std::string languageListPath_ = "localization/general/languages/language";

    std::string languageCode_;
    std::uint32_t currentLcid_ = 0;
    std::optional<XmlDocument> translationDocument_;
    std::size_t documentBytes_ = 0;

    // Look-up results are exact only for the document and language they were made with:
    // both caches are emptied when either changes.
    struct CachedText {
        bool found = false;
        std::string text;
    };
    struct TextBytes {
        std::size_t operator()(const CachedText& cached) const { return cached.text.size(); }
    };
    struct NoBytes {
        std::size_t operator()(HRESULT) const { return 0; }
    };
    PathCache<CachedText, TextBytes> textCache_;
    PathCache<HRESULT, NoBytes> entryCache_;
};

// Registers the translation class in the class object table.
void RegisterTranslateObjClass(ClassObjectTable& table, const TranslationContext& context);

} // namespace calden
