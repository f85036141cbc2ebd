#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include <libxml/parser.h>

// What every reader of XML text in this folder shares: the parser's safe set-up, quiet errors,
// names kept in another document's table and the budget for entity expansion.
namespace calden::detail {

// Handles for libxml2 resources.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* resource) const {
        Free(resource);
    }
};
using ParserContextPtr = std::unique_ptr<xmlParserCtxt, FreeWith<xmlFreeParserCtxt>>;
using DocPtr = std::unique_ptr<xmlDoc, FreeWith<xmlFreeDoc>>;

// Initialises libxml2 once and makes it refuse every external entity, external DTD, file and
// network URL, whatever the parser options say.
void PrepareLibxml();

// Makes the parser keep names in `names`, the table of another document, so that names pass
// between the two documents without copying.
void ShareNames(xmlParserCtxt* context, xmlDict* names);

// Reads the whole file. The parser is never let open files: libxml2 opens documents through the
// external entity loader, which refuses everything.
bool ReadWholeFile(const std::string& path, std::string* content);

// Entity references may expand a document to at most this much text: an allowance plus a
// multiple of the input's size. Each reference counts `kReferenceCost` on top of its text, so
// that references to empty entities count as well.
std::size_t ExpansionBudget(std::size_t inputSize);
inline constexpr std::size_t kReferenceCost = 16;

// libxml2 reports some errors (encoding conversion, serialisation) without a context, through its
// per-thread generic handler, which prints to stderr. Silenced while this lives; callers learn
// about failures through the results.
class QuietGenericErrors {
public:
    QuietGenericErrors();
    ~QuietGenericErrors();
    QuietGenericErrors(const QuietGenericErrors&) = delete;
    QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

private:
    xmlGenericErrorFunc handler_;
    void* context_;
};

} // namespace calden::detail
