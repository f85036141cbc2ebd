#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Guid.h"
#include "platform/Result.h"

namespace calden {

// Text and language queries on the merged translation files. Every client of the translation
// service (the main window, DTMs in other processes) speaks through this interface.
class IZetFdtTranslation {
public:
    static constexpr Guid kIid = MakeGuid("{7A2E43D0-9033-11D7-9094-00105AD83182}");
    virtual ~IZetFdtTranslation() = default;

    // The text of the item at `path` in the current language.
    virtual HRESULT GetTranslatedText(std::string_view path, std::string* text,
                                      VARIANT_BOOL* found) = 0;
    virtual HRESULT GetLanguageCount(std::int32_t* count) = 0;
    virtual HRESULT GetLanguageLcid(std::int32_t index, std::uint32_t* lcid) = 0;
    virtual HRESULT SetCurrentLanguage(std::uint32_t lcid, VARIANT_BOOL* ok) = 0;
    virtual HRESULT LoadTranslationXml(std::string_view xml, VARIANT_BOOL* ok) = 0;
    virtual HRESULT HasEntry(std::string_view path, VARIANT_BOOL* exists) = 0;
};

// What a DTM asks of its translation service.
class IZetFdtDtmTranslation {
public:
    static constexpr Guid kIid = MakeGuid("{67C35690-A8A1-11D7-90AE-00105AD83182}");
    virtual ~IZetFdtDtmTranslation() = default;

    virtual HRESULT Initialize(VARIANT_BOOL* ok) = 0;
    virtual HRESULT IsAvailable(VARIANT_BOOL* ok) = 0;
    virtual HRESULT SelectLanguage(std::uint32_t lcid, VARIANT_BOOL* ok) = 0;
};

// Told when the user chose another language.
class IZetFdtTranslationEvent {
public:
    static constexpr Guid kIid = MakeGuid("{BFB27AC0-976A-11D7-909B-00105AD83182}");
    virtual ~IZetFdtTranslationEvent() = default;

    virtual HRESULT OnLanguageChanged(std::uint32_t lcid) = 0;
};

// Where the about page of the translation set lies.
class IZetFDT_AboutInformations {
public:
    static constexpr Guid kIid = MakeGuid("{6024FEA2-65D3-11D7-8010-00010209F22F}");
    virtual ~IZetFDT_AboutInformations() = default;

    virtual HRESULT GetAboutFile(std::string* path) = 0;
};

// The translation class's own interface; it has no methods of its own.
class ITranslateObj {
public:
    static constexpr Guid kIid = MakeGuid("{060D7788-E68B-4379-8C27-4A5AE7832339}");
    virtual ~ITranslateObj() = default;
};

inline constexpr Guid CLSID_TranslateObj = MakeGuid("{B55018D9-A650-4D61-A0DB-78F1BE0FB279}");

// Locale identifiers of the languages the program ships.
inline constexpr std::uint32_t kLcidEnglish = 1033;

} // namespace calden
