#pragma once

#include <optional>
#include <string>

#include "platform/Registry.h"
#include "platform/Result.h"
#include "platform/UserServices.h"
#include "xml/SchemaCollection.h"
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

    // Loads the FDT data types schema from the directory that the "SchemaPaths" setting names
    // and remembers that directory. A schema that does not load is reported in a "Warning"
    // box; the program goes on without it. The result is that of the last schema added.
    HRESULT InitSchemaCache(SettingsStore& settings, UserServices& services);

    std::optional<SchemaCollection> schemaCache;
    // Set by InitSchemaCache, also when the setting is missing (then empty).
    std::optional<std::string> schemaDirectory;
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
