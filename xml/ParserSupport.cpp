#include "xml/ParserSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

#include <libxml/xmlerror.h>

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
    xmlDictReference(names);
    // The parser's own interned names must come from the table it now uses.
    context->str_xml = xmlDictLookup(names, reinterpret_cast<const xmlChar*>("xml"), 3);
    context->str_xmlns = xmlDictLookup(names, reinterpret_cast<const xmlChar*>("xmlns"), 5);
    context->str_xml_ns = xmlDictLookup(names, XML_XML_NAMESPACE, 36);
}

bool ReadWholeFile(const std::string& path, std::string* content) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    struct stat status {};
    if (::fstat(fd.get(), &status) == 0 && status.st_size > 0)
        content->reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content->append(chunk, static_cast<std::size_t>(count));
    }
}

std::size_t ExpansionBudget(std::size_t inputSize) {
    return kExpansionAllowance + kExpansionFactor * inputSize;
}

QuietGenericErrors::QuietGenericErrors()
    : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
}

QuietGenericErrors::~QuietGenericErrors() {
    xmlSetGenericErrorFunc(context_, handler_);
}

} // namespace calden::detail
