/*
 * Compiles an XML Schema from memory with libxml2 and checks documents against it. The constructor
 * leaves the schema pointer null when the text does not compile, and validate turns that state
 * into a violation. Each check creates its own validation context, whose error callback fills a
 * local result.
 */
#include "xml/XmlSchema.h"

#include <climits>
#include <new>

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include "xml/ParserSupport.h"

namespace calden {

namespace {

using detail::FreeWith;
using SchemaParserPtr = std::unique_ptr<xmlSchemaParserCtxt, FreeWith<xmlSchemaFreeParserCtxt>>;
using ValidationPtr = std::unique_ptr<xmlSchemaValidCtxt, FreeWith<xmlSchemaFreeValidCtxt>>;

void ignoreStructuredError(void*, xmlErrorPtr) {}

// The validator goes on after the first error; the first one is the one reported.
void recordFirstError(void* userData, xmlErrorPtr error) {
    // The pointer is the local optional that validate registers, so it must outlive the validation
    // call.
    auto* first = static_cast<std::optional<SchemaViolation>*>(userData);
    if (first->has_value() || error == nullptr)
        return;
    std::string reason = error->message != nullptr ? error->message : "";
    // Trailing line breaks and spaces are dropped, so "bad value\n" becomes "bad value".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    *first = SchemaViolation{error->line, std::move(reason)};
}

} // namespace

XmlSchema::XmlSchema(std::string_view text) {
    detail::PrepareLibxml();
    // The parser takes the size as an int, so a longer text is left uncompiled.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return;
    SchemaParserPtr parser(xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size())));
    if (!parser)
        throw std::bad_alloc();
    xmlSchemaSetParserStructuredErrors(parser.get(), ignoreStructuredError, nullptr);
    const detail::QuietGenericErrors quiet;
    schema_.reset(xmlSchemaParse(parser.get()), FreeWith<xmlSchemaFree>());
}

std::optional<SchemaViolation> XmlSchema::validate(const XmlDocument& document) const {
    if (!schema_)
        return SchemaViolation{0, "The schema could not be compiled"};
    if (!document.document_ || xmlDocGetRootElement(document.document_.get()) == nullptr)
        return SchemaViolation{0, "The document is empty"};
    ValidationPtr validation(xmlSchemaNewValidCtxt(schema_.get()));
    if (!validation)
        throw std::bad_alloc();
    std::optional<SchemaViolation> first;
    xmlSchemaSetValidStructuredErrors(validation.get(), recordFirstError, &first);
    const detail::QuietGenericErrors quiet;
    const int result = xmlSchemaValidateDoc(validation.get(), document.document_.get());
    if (result == 0)
        return std::nullopt;
    // A nonzero result can come without a reported error, for instance -1 for an internal failure;
    // the document must still not pass as valid.
    if (!first)
        first = SchemaViolation{0, "The document could not be validated"};
    return first;
}

} // namespace calden
