/*
 * Sets up libxml2 for the whole process and gives the XML readers what they need to parse text
 * they have loaded themselves, with entity expansion bounded and generic errors silenced.
 */
#include "xml/ParserSupport.h"

#include <mutex>
#include <utility>

#include <libxml/xmlerror.h>

#include "platform/AtomicFile.h"

namespace calden::detail {

namespace {

xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

void ignoreGenericError(void*, const char*, ...) {}

constexpr std::size_t kExpansionAllowance = std::size_t{1} << 20;
constexpr std::size_t kExpansionFactor = 10;

} // namespace

void PrepareLibxml() {
    static std::once_flag once;
    // The loader is process-wide, so installing it once is enough; threads that arrive during the
    // first call wait until it is in place.
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

void ShareNames(xmlParserCtxt* context, xmlDict* names) {
    if (names == nullptr || context->dict == names)
        return;
    xmlDictFree(context->dict);
    context->dict = names;
    // Freeing the context releases one reference to its dictionary, so it takes its own here and
    // the other document's table survives.
    xmlDictReference(names);
    // The parser's own interned names must come from the table it now uses.
    context->str_xml = xmlDictLookup(names, reinterpret_cast<const xmlChar*>("xml"), 3);
    context->str_xmlns = xmlDictLookup(names, reinterpret_cast<const xmlChar*>("xmlns"), 5);
    context->str_xml_ns = xmlDictLookup(names, XML_XML_NAMESPACE, 36);
}

bool ReadWholeFile(const std::string& path, std::string* content) {
    atomicfile::ReadResult read = atomicfile::readFile(path);
    if (read.status != atomicfile::ReadStatus::Ok)
        return false;
    *content = std::move(read.content);
    return true;
}

std::size_t ExpansionBudget(std::size_t inputSize) {
    // An input of 1,000 bytes gets 1,048,576 + 10,000 = 1,058,576.
    return kExpansionAllowance + kExpansionFactor * inputSize;
}

QuietGenericErrors::QuietGenericErrors()
    : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
}

QuietGenericErrors::~QuietGenericErrors() {
    // Restores the saved pair, so nested instances must end in reverse order.
    xmlSetGenericErrorFunc(context_, handler_);
}

} // namespace calden::detail
