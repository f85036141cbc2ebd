#pragma once

#include <string>

#include "platform/Result.h"
#include "platform/UserServices.h"
#include "xml/XmlDocument.h"

namespace calden {

// Formats a parse error as four lines: "Error 0x%08x", "Line %ld, Column %ld", an empty line,
// then the reason (left out when empty).
std::string FormatParseError(const XmlParseError& error);

// XML support of the main window: parse errors, and the schema cache state.
class CXMLHandlerImpl {
public:
    // The parse error of a failed load as text. Shows nothing; E_POINTER for a null document or
    // out address.
    HRESULT GetParseError(const XmlDocument* document, std::string* text) const;
};

// XML support of the translation service: parse errors, reported to the user when even the
// error cannot be read.
class CZetFDTXMLHandlerImpl {
public:
    explicit CZetFDTXMLHandlerImpl(UserServices& services) : services_(services) {}

    HRESULT GetParseError(const XmlDocument* document, std::string* text) const;

protected:
    UserServices& services_;
};

} // namespace calden
