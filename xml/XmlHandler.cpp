#include "xml/XmlHandler.h"

#include "xml/XmlHelpers.h"

namespace calden {

std::string FormatParseError(const XmlParseError& error) {
    std::string text;
    FormatString(&text, "Error 0x%08x\nLine %ld, Column %ld\n\n", static_cast<unsigned>(error.code),
                 error.line, error.column);
    if (!error.reason.empty())
        text += error.reason;
    return text;
}

HRESULT CXMLHandlerImpl::GetParseError(const XmlDocument* document, std::string* text) const {
    if (document == nullptr || text == nullptr)
        return E_POINTER;
    XmlParseError error;
    const HRESULT hr = document->getParseError(&error);
    if (Failed(hr))
        return hr;
    *text = FormatParseError(error);
    return hr;
}

HRESULT CZetFDTXMLHandlerImpl::GetParseError(const XmlDocument* document, std::string* text) const {
    if (document == nullptr || text == nullptr)
        return E_POINTER;
    XmlParseError error;
    const HRESULT hr = document->getParseError(&error);
    if (Failed(hr)) {
        // Deliberately untranslated: this handler serves the translation service itself, which
        // has no text to give while its own document is what failed, and the box names the
        // failing call for whoever takes up the report.
        ShowTranslationError(services_,
                             "CZetFDTXMLHandlerImpl::GetParseError\nget_parseError on "
                             "IXMLDOMDocument failed!\n(CODE == %08X)",
                             static_cast<unsigned>(hr));
        return hr;
    }
    *text = FormatParseError(error);
    return S_OK;
}

} // namespace calden
