#include "xml/XmlDocument.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlstring.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"
#include "xml/ParserSupport.h"
#include "xml/TreeLinks.h"

namespace calden {

namespace {

// --- Handles for libxml2 resources ---------------------------------------------------------------

using detail::DocPtr;
using detail::FreeWith;
using detail::ParserContextPtr;
using XPathContextPtr = std::unique_ptr<xmlXPathContext, FreeWith<xmlXPathFreeContext>>;
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, FreeWith<xmlXPathFreeObject>>;
using BufferPtr = std::unique_ptr<xmlBuffer, FreeWith<xmlBufferFree>>;
using SaveContextPtr = std::unique_ptr<xmlSaveCtxt, FreeWith<xmlSaveClose>>;

const xmlChar* toXml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string fromXml(const xmlChar* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// --- The tree's owner ----------------------------------------------------------------------------

// Frees the tree together with the document elements createDocumentElement replaced: nodes the
// caller still holds may point into those, so they live as long as the tree.
struct DocumentDeleter {
    std::vector<xmlNode*> detached;

    void operator()(xmlDoc* doc) const {
        // Before the document: detached nodes may use its dictionary.
        for (xmlNode* node : detached)
            xmlFreeNode(node);
        xmlFreeDoc(doc);
    }
};

// The tree holds UTF-8 whatever the text was. A document that records no encoding (parsed from
// text without one in its declaration, or built here) has libxml2 write an attribute's
// characters beyond ASCII as character references but a text's as they are, so an element's
// markup would depend on where its document came from; recorded as UTF-8, both are written as
// UTF-8, as the whole document always is.
std::shared_ptr<xmlDoc> adoptDocument(DocPtr doc) {
    if (doc->encoding == nullptr) {
        doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
        if (doc->encoding == nullptr)
            throw std::bad_alloc();
    }
    return std::shared_ptr<xmlDoc>(doc.release(), DocumentDeleter{});
}

std::shared_ptr<xmlDoc> newEmptyDocument() {
    detail::PrepareLibxml();
    DocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (!doc)
        throw std::bad_alloc();
    return adoptDocument(std::move(doc));
}

// --- Errors --------------------------------------------------------------------------------------

void ignoreStructuredError(void*, xmlErrorPtr) {}

using detail::QuietGenericErrors;

// --- Safe parsing --------------------------------------------------------------------------------

// Without entity substitution libxml2 keeps entity references in the tree and expands them
// whenever text is read, and its own checks let a small document expand to gigabytes that way
// (a few kilobytes of nested entities referenced a thousand times). So a document is measured at
// load: the text its whole tree yields with every reference expanded, each reference charged a
// fixed cost so that references to empty entities count as well. Beyond the expansion budget
// for the input's size, the document is refused.
using detail::kReferenceCost;

class ExpansionMeter {
public:
    ExpansionMeter(const xmlDoc* doc, std::size_t budget) : doc_(doc), limit_(budget + 1) {}

    // False when the document's text would exceed the budget; `line` tells where.
    bool withinBudget(long* line) {
        const std::size_t total = listCost(doc_->children);
        if (total < limit_)
            return true;
        *line = overflowAt_ ? xmlGetLineNo(overflowAt_) : 0;
        return false;
    }

private:
    std::size_t add(std::size_t a, std::size_t b) const { return std::min(a + b, limit_); }

    // The text of a list of siblings and all their descendants and attributes, walked without
    // recursion into elements (documents may nest deeply); recursion only follows entity
    // references, whose depth the parser limits.
    std::size_t listCost(const xmlNode* first) {
        std::size_t total = 0;
        const xmlNode* const stop = first ? first->parent : nullptr;
        const xmlNode* node = first;
        while (node != nullptr) {
            switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                total = add(total, static_cast<std::size_t>(xmlStrlen(node->content)));
                break;
            case XML_ENTITY_REF_NODE:
                total = add(total, add(kReferenceCost, entityCost(node)));
                break;
            case XML_ELEMENT_NODE:
                for (const xmlAttr* attribute = node->properties; attribute != nullptr;
                     attribute = attribute->next)
                    total = add(total, listCost(attribute->children));
                break;
            default:
                break;
            }
            if (total >= limit_) {
                overflowAt_ = node; // the outermost caller's node is what is left
                return total;
            }
            // Next in document order; never into entity references (their child is the
            // declaration) or the DTD.
            if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
                node = node->children;
                continue;
            }
            while (node->next == nullptr) {
                node = node->parent;
                if (node == stop || node == nullptr)
                    return total;
            }
            node = node->next;
        }
        return total;
    }

    std::size_t entityCost(const xmlNode* reference) {
        const xmlEntity* entity = xmlGetDocEntity(doc_, reference->name);
        if (entity == nullptr)
            return 0;
        if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY)
            return static_cast<std::size_t>(xmlStrlen(entity->content));
        const std::string_view name(reinterpret_cast<const char*>(entity->name));
        const auto known = sizes_.find(name);
        if (known != sizes_.end())
            return known->second;
        // While measured, an entity counts as over budget: a loop refuses the document.
        sizes_.emplace(name, limit_);
        const std::size_t size = listCost(entity->children);
        sizes_[name] = size;
        return size;
    }

    const xmlDoc* doc_;
    std::size_t limit_;
    // By name, which finds one entity: hashing its address would make the measuring take other
    // steps from one run to the next.
    std::unordered_map<std::string_view, std::size_t> sizes_;
    const xmlNode* overflowAt_ = nullptr;
};

bool declaresEntities(const xmlDoc* doc) {
    return (doc->intSubset != nullptr && doc->intSubset->entities != nullptr) ||
           (doc->extSubset != nullptr && doc->extSubset->entities != nullptr);
}

// libxml2 writes a namespace name between quotes as it is, without escaping: a name holding '<'
// or '&' (written "&lt;" or "&amp;" in the document) would be saved as text that no longer
// parses, one holding a tab or a line break as text that reads back with a space. Such
// documents are refused at load, so that whatever loads can be saved and loaded again as it
// was. The line of the first such declaration, or none.
std::optional<long> unwritableNamespaceAt(const xmlDoc* doc, std::string_view text) {
    if (text.find("xmlns") == std::string_view::npos)
        return std::nullopt;
    const xmlNode* node = xmlDocGetRootElement(doc);
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
                if (ns->href != nullptr &&
                    std::string_view(reinterpret_cast<const char*>(ns->href))
                            .find_first_of("<&\t\n\r") != std::string_view::npos)
                    return xmlGetLineNo(node);
            }
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        }
        while (node != nullptr && node->next == nullptr)
            node = node->parent;
        if (node != nullptr)
            node = node->next;
    }
    return std::nullopt;
}

XmlParseError toParseError(const xmlError& error) {
    std::string reason = error.message ? error.message : "";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    return {error.code, error.line, error.int2, std::move(reason)};
}

// The parser goes on after the first fatal error and reports what follows from it; the first
// one is the cause. Kept through the context's _private, which the parser leaves to us.
struct FirstFatalError {
    std::optional<XmlParseError> error;
};

static_assert(XmlDocument::kXmlOverMemoryBound == XML_ERR_USER_STOP);

// What a parse keeps beside the parser: its first fatal error and the memory the tree takes.
struct ParseState {
    FirstFatalError first;
    std::size_t bytes = 0;
    std::size_t maxBytes = SIZE_MAX;
    bool overBound = false;
    startElementNsSAX2Func startElement = nullptr;
    charactersSAXFunc characters = nullptr;
    charactersSAXFunc cdata = nullptr;
    commentSAXFunc comment = nullptr;
    referenceSAXFunc reference = nullptr;
    processingInstructionSAXFunc instruction = nullptr;
};

ParseState* stateOf(void* userData) {
    const auto* context = static_cast<const xmlParserCtxt*>(userData);
    return context ? static_cast<ParseState*>(context->_private) : nullptr;
}

void recordFirstFatalError(void* userData, xmlErrorPtr error) {
    ParseState* state = stateOf(userData);
    if (state != nullptr && error != nullptr && error->level == XML_ERR_FATAL &&
        !state->first.error)
        state->first.error = toParseError(*error);
}

// The estimate of estimatedBytes: what libxml2 allocates for a node (its struct and the
// allocator's own) and for the text it holds.
constexpr std::size_t kNodeBytes = 160;

std::size_t textBytes(const xmlChar* text) {
    return text != nullptr ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
}

// Counts what the parser is about to add; stops it once the tree would grow past its bound.
bool countParsed(void* userData, std::size_t bytes) {
    ParseState* state = stateOf(userData);
    state->bytes += bytes;
    if (state->bytes <= state->maxBytes)
        return true;
    state->overBound = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(userData));
    return false;
}

void countElement(void* userData, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                  const xmlChar** attributes) {
    // Each attribute is a node with a text node below it; its value runs from its fourth to
    // its fifth pointer.
    std::size_t bytes = kNodeBytes + static_cast<std::size_t>(namespaceCount) * kNodeBytes;
    for (int index = 0; index < attributeCount; ++index) {
        const xmlChar* const* attribute = attributes + std::ptrdiff_t{5} * index;
        bytes += 2 * kNodeBytes + static_cast<std::size_t>(attribute[4] - attribute[3]);
    }
    if (countParsed(userData, bytes))
        stateOf(userData)->startElement(userData, name, prefix, uri, namespaceCount, namespaces,
                                        attributeCount, defaulted, attributes);
}

void countCharacters(void* userData, const xmlChar* text, int length) {
    if (countParsed(userData, kNodeBytes + static_cast<std::size_t>(length)))
        stateOf(userData)->characters(userData, text, length);
}

void countCdata(void* userData, const xmlChar* text, int length) {
    if (countParsed(userData, kNodeBytes + static_cast<std::size_t>(length)))
        stateOf(userData)->cdata(userData, text, length);
}

void countComment(void* userData, const xmlChar* text) {
    if (countParsed(userData, kNodeBytes + textBytes(text)))
        stateOf(userData)->comment(userData, text);
}

void countReference(void* userData, const xmlChar* name) {
    if (countParsed(userData, kNodeBytes))
        stateOf(userData)->reference(userData, name);
}

void countInstruction(void* userData, const xmlChar* target, const xmlChar* data) {
    if (countParsed(userData, kNodeBytes + textBytes(target) + textBytes(data)))
        stateOf(userData)->instruction(userData, target, data);
}

// Puts the counting handlers in front of the parser's own.
void meterMemory(xmlSAXHandler* sax, ParseState* state) {
    state->startElement = sax->startElementNs;
    state->characters = sax->characters;
    state->cdata = sax->cdataBlock;
    state->comment = sax->comment;
    state->reference = sax->reference;
    state->instruction = sax->processingInstruction;
    if (state->reference != nullptr)
        sax->reference = countReference;
    if (state->instruction != nullptr)
        sax->processingInstruction = countInstruction;
    if (state->startElement != nullptr)
        sax->startElementNs = countElement;
    if (state->characters != nullptr) {
        sax->characters = countCharacters;
        // libxml2 passes white space to this one when it keeps blanks, as it does here.
        if (sax->ignorableWhitespace == state->characters)
            sax->ignorableWhitespace = countCharacters;
    }
    if (state->cdata != nullptr)
        sax->cdataBlock = countCdata;
    if (state->comment != nullptr)
        sax->comment = countComment;
}

XmlParseError parseErrorOf(xmlParserCtxt* context, const FirstFatalError& first) {
    if (first.error)
        return *first.error;
    const xmlError* last = xmlCtxtGetLastError(context);
    if (last != nullptr && last->code != XML_ERR_OK)
        return toParseError(*last);
    return {XML_ERR_INTERNAL_ERROR, 0, 0, "The document could not be parsed"};
}

struct Parsed {
    std::shared_ptr<xmlDoc> document; // none when the text did not parse
    XmlParseError error;
};

Parsed parseSafely(std::string_view text, const char* url,
                   std::optional<std::size_t> maxBytes = std::nullopt) {
    detail::PrepareLibxml();
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return {nullptr, {XML_ERR_INTERNAL_ERROR, 0, 0, "The document is too large"}};
    ParserContextPtr context(xmlNewParserCtxt());
    if (!context)
        throw std::bad_alloc();
    // Errors are reported through getParseError, not printed.
    ParseState state;
    context->_private = &state;
    if (context->sax != nullptr) {
        context->sax->serror = recordFirstFatalError;
        if (maxBytes) {
            state.maxBytes = *maxBytes;
            meterMemory(context->sax, &state);
        }
    }
    QuietGenericErrors quiet;
    // NONET only: no entity substitution, no DTD loading or defaults, no XInclude, and libxml2's
    // size and depth limits stay on.
    DocPtr doc(xmlCtxtReadMemory(context.get(), text.empty() ? "" : text.data(),
                                 static_cast<int>(text.size()), url, nullptr, XML_PARSE_NONET));
    if (state.overBound)
        return {nullptr,
                {XmlDocument::kXmlOverMemoryBound, xmlSAX2GetLineNumber(context.get()), 0,
                 "The document needs more memory than is allowed"}};
    if (!doc || !context->wellFormed)
        return {nullptr, parseErrorOf(context.get(), state.first)};
    if (declaresEntities(doc.get())) {
        ExpansionMeter meter(doc.get(), detail::ExpansionBudget(text.size()));
        long line = 0;
        if (!meter.withinBudget(&line))
            return {nullptr,
                    {XML_ERR_ENTITY_LOOP, line, 0,
                     "Entity references expand to more text than is allowed"}};
    }
    if (const std::optional<long> line = unwritableNamespaceAt(doc.get(), text))
        return {nullptr,
                {XML_NS_ERR_XML_NAMESPACE, *line, 0,
                 "A namespace name holds a character that cannot be written back"}};
    return {adoptDocument(std::move(doc)), {}};
}

// A failed load leaves an empty document.
bool takeParsed(Parsed parsed, std::shared_ptr<xmlDoc>* document, XmlParseError* error) {
    const bool loaded = parsed.document != nullptr;
    *document = loaded ? std::move(parsed.document) : newEmptyDocument();
    *error = std::move(parsed.error);
    return loaded;
}

// --- Serialising ---------------------------------------------------------------------------------

// UTF-8 whatever the document declared; the document node with its declaration, any other node
// as its markup alone. `options` are libxml2's (XML_SAVE_FORMAT indents).
bool serialize(xmlDoc* doc, xmlNode* node, std::string* out, int options = 0) {
    QuietGenericErrors quiet;
    BufferPtr buffer(xmlBufferCreate());
    if (!buffer)
        return false;
    SaveContextPtr save(xmlSaveToBuffer(buffer.get(), "UTF-8", options));
    if (!save)
        return false;
    const long written = node->type == XML_DOCUMENT_NODE ? xmlSaveDoc(save.get(), doc)
                                                         : xmlSaveTree(save.get(), node);
    if (written < 0 || xmlSaveClose(save.release()) < 0)
        return false;
    out->assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    return true;
}

bool isBlank(const xmlNode* node) {
    return node->type == XML_TEXT_NODE && xmlIsBlankNode(node) == 1;
}

// Whether the white space among an element's children is layout only: it holds markup
// (elements, comments, processing instructions) and nothing but blank text besides, and does
// not ask for its space to be kept.
bool hasLayoutOnly(const xmlNode* element) {
    bool markup = false;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE || child->type == XML_COMMENT_NODE ||
            child->type == XML_PI_NODE)
            markup = true;
        else if (!isBlank(child))
            return false;
    }
    return markup && xmlNodeGetSpacePreserve(element) != 1;
}

// Removes the layout white space of every element that has only layout (see hasLayoutOnly), so
// that libxml2's indented output lays those out afresh. Elements with text of their own keep
// their whole content as it is, as libxml2's output does. Iterative: the tree may be deep.
void dropLayoutSpace(xmlNode* element) {
    std::vector<xmlNode*> pending{element};
    while (!pending.empty()) {
        xmlNode* current = pending.back();
        pending.pop_back();
        if (!hasLayoutOnly(current))
            continue;
        for (xmlNode* child = current->children; child != nullptr;) {
            xmlNode* next = child->next;
            if (isBlank(child)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            } else if (child->type == XML_ELEMENT_NODE) {
                pending.push_back(child);
            }
            child = next;
        }
    }
}

// The document's text in the layout asked for. An indented text comes from a copy, so that the
// tree and the nodes callers hold stay as they are.
bool documentText(xmlDoc* doc, XmlDocument::Layout layout, std::string* out) {
    if (layout == XmlDocument::Layout::AsIs)
        return serialize(doc, reinterpret_cast<xmlNode*>(doc), out);
    DocPtr copy(xmlCopyDoc(doc, 1));
    if (!copy)
        return false;
    if (xmlNode* root = xmlDocGetRootElement(copy.get()))
        dropLayoutSpace(root);
    return serialize(copy.get(), reinterpret_cast<xmlNode*>(copy.get()), out, XML_SAVE_FORMAT);
}

// --- Tree editing --------------------------------------------------------------------------------

bool isValidName(const std::string& name) {
    QuietGenericErrors quiet;
    return !name.empty() && xmlValidateName(toXml(name), 0) == 0;
}

// Whether a node of the type may go at the end of the parent's children; `moving` is the node
// about to be placed (it may already be the document element).
bool acceptsChild(xmlNode* parent, xmlElementType type, const xmlNode* moving) {
    switch (parent->type) {
    case XML_ELEMENT_NODE:
        return type == XML_ELEMENT_NODE || type == XML_TEXT_NODE ||
               type == XML_CDATA_SECTION_NODE || type == XML_COMMENT_NODE || type == XML_PI_NODE;
    case XML_DOCUMENT_NODE:
        if (type == XML_ELEMENT_NODE) {
            const xmlNode* root = xmlDocGetRootElement(reinterpret_cast<xmlDoc*>(parent));
            return root == nullptr || root == moving;
        }
        return type == XML_COMMENT_NODE || type == XML_PI_NODE;
    default:
        return false;
    }
}

} // namespace

// --- XmlNode -------------------------------------------------------------------------------------

namespace {

XPathObjectPtr evaluate(xmlDoc* doc, xmlNode* node, std::string_view xpath) {
    if (xpath.find('\0') != std::string_view::npos)
        return nullptr;
    const std::string expression(xpath);
    XPathContextPtr context(xmlXPathNewContext(doc));
    if (!context)
        throw std::bad_alloc();
    // A new context has no context node; relative paths start at this node.
    context->node = node;
    context->error = ignoreStructuredError;
    return XPathObjectPtr(xmlXPathEval(toXml(expression), context.get()));
}

// The selected tree nodes in document order. Namespace nodes are left out: libxml2 makes them
// for the result only and frees them with it.
HRESULT selectTreeNodes(xmlDoc* doc, xmlNode* node, std::string_view xpath,
                        std::vector<xmlNode*>* nodes) {
    const XPathObjectPtr result = evaluate(doc, node, xpath);
    if (!result || result->type != XPATH_NODESET)
        return E_FAIL;
    xmlNodeSet* set = result->nodesetval;
    if (set == nullptr || set->nodeNr == 0)
        return S_OK;
    xmlXPathNodeSetSort(set);
    nodes->reserve(static_cast<std::size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
        if (set->nodeTab[i]->type != XML_NAMESPACE_DECL)
            nodes->push_back(set->nodeTab[i]);
    }
    return S_OK;
}

} // namespace

namespace {

// `node` or the first of its following siblings that is an element named `name` outside any
// namespace: what an XPath name test without prefix matches.
xmlNode* elementFrom(xmlNode* node, std::string_view name) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && node->ns == nullptr && node->name != nullptr &&
            name == reinterpret_cast<const char*>(node->name))
            return node;
    }
    return nullptr;
}

} // namespace

XmlNode XmlNode::firstChildElement(std::string_view name) const {
    if (node_ == nullptr || (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE))
        return {};
    xmlNode* found = elementFrom(node_->children, name);
    return found != nullptr ? XmlNode(document_, found) : XmlNode();
}

XmlNode XmlNode::nextSiblingElement(std::string_view name) const {
    if (node_ == nullptr || node_->type != XML_ELEMENT_NODE)
        return {};
    xmlNode* found = elementFrom(node_->next, name);
    return found != nullptr ? XmlNode(document_, found) : XmlNode();
}

struct XmlNodeList::Nodes {
    std::shared_ptr<_xmlDoc> document;
    std::vector<_xmlNode*> items;
};

HRESULT XmlNode::selectSingleNode(std::string_view xpath, XmlNode* out) const {
    if (out == nullptr || node_ == nullptr)
        return E_POINTER;
    std::vector<xmlNode*> nodes;
    const HRESULT hr = selectTreeNodes(document_.get(), node_, xpath, &nodes);
    if (Failed(hr))
        return hr;
    if (nodes.empty()) {
        *out = XmlNode();
        return S_FALSE;
    }
    *out = XmlNode(document_, nodes.front());
    return S_OK;
}

HRESULT XmlNode::selectNodes(std::string_view xpath, XmlNodeList* out) const {
    if (out == nullptr || node_ == nullptr)
        return E_POINTER;
    auto nodes = std::make_shared<XmlNodeList::Nodes>();
    const HRESULT hr = selectTreeNodes(document_.get(), node_, xpath, &nodes->items);
    if (Failed(hr))
        return hr;
    nodes->document = document_;
    out->nodes_ = std::move(nodes);
    return S_OK;
}

namespace {

// The concatenated text content of `node`.
std::string textOf(xmlNode* node) {
    // An element or attribute that holds one text node, as most do, has that node's text: read
    // in place, which matters where a catalogue's names are read for thousands of items.
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) &&
        node->children != nullptr && node->children->next == nullptr &&
        node->children->type == XML_TEXT_NODE) {
        const xmlChar* content = node->children->content;
        return content != nullptr ? std::string(reinterpret_cast<const char*>(content))
                                  : std::string();
    }
    // Into a buffer that doubles as it grows: xmlNodeGetContent grows its own by exactly what each
    // piece needs, which copies the whole text again for every entity reference expanded.
    BufferPtr buffer(xmlBufferCreate());
    if (!buffer)
        throw std::bad_alloc();
    xmlBufferSetAllocationScheme(buffer.get(), XML_BUFFER_ALLOC_DOUBLEIT);
    if (xmlNodeBufGetContent(buffer.get(), node) != 0)
        return {};
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

} // namespace

std::string XmlNode::text() const {
    if (node_ == nullptr)
        return {};
    return textOf(node_);
}

Variant XmlNode::nodeValue() const {
    if (node_ == nullptr)
        return {};
    switch (node_->type) {
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return Variant(text());
    default:
        return Variant::null();
    }
}

Variant XmlNode::nodeTypedValue() const {
    if (node_ == nullptr)
        return {};
    return Variant(text());
}

std::string XmlNode::nodeName() const {
    if (node_ == nullptr)
        return {};
    const xmlNs* ns = nullptr;
    switch (node_->type) {
    case XML_DOCUMENT_NODE:
        return "#document";
    case XML_TEXT_NODE:
        return "#text";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_DOCUMENT_FRAG_NODE:
        return "#document-fragment";
    case XML_ELEMENT_NODE:
        ns = node_->ns;
        break;
    case XML_ATTRIBUTE_NODE:
        ns = reinterpret_cast<const xmlAttr*>(node_)->ns;
        break;
    default:
        break;
    }
    std::string name = fromXml(node_->name);
    if (ns != nullptr && ns->prefix != nullptr)
        name = fromXml(ns->prefix) + ":" + name;
    return name;
}

std::string XmlNode::localName() const {
    if (node_ == nullptr || node_->type != XML_ELEMENT_NODE)
        return {};
    return fromXml(node_->name);
}

std::string XmlNode::namespaceUri() const {
    if (node_ == nullptr || node_->type != XML_ELEMENT_NODE || node_->ns == nullptr)
        return {};
    return fromXml(node_->ns->href);
}

std::vector<XmlNode> XmlNode::childNodes() const {
    std::vector<XmlNode> children;
    if (node_ == nullptr || (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE))
        return children;
    for (xmlNode* child = node_->children; child != nullptr; child = child->next)
        children.push_back(XmlNode(document_, child));
    return children;
}

std::vector<XmlNode> XmlNode::childElements() const {
    std::vector<XmlNode> children;
    if (node_ == nullptr || (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE))
        return children;
    for (xmlNode* child = node_->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            children.push_back(XmlNode(document_, child));
    }
    return children;
}

long XmlNode::line() const {
    return node_ == nullptr ? 0 : std::max(0L, xmlGetLineNo(node_));
}

XmlNode XmlNode::parentNode() const {
    if (node_ == nullptr || node_->type == XML_DOCUMENT_NODE)
        return {};
    xmlNode* parent = node_->type == XML_ATTRIBUTE_NODE ? reinterpret_cast<xmlAttr*>(node_)->parent
                                                        : node_->parent;
    if (parent == nullptr)
        return {};
    return XmlNode(document_, parent);
}

std::string XmlNode::xml() const {
    std::string text;
    if (node_ != nullptr && !serialize(document_.get(), node_, &text))
        text.clear();
    return text;
}

XmlNode XmlNode::appendChild(const XmlNode& child) {
    return placeChild(child, nullptr);
}

XmlNode XmlNode::insertBefore(const XmlNode& child, const XmlNode& next) {
    if (next.node_ == nullptr || next.document_ != document_ || next.node_->parent != node_ ||
        next.node_ == child.node_ || next.node_->type == XML_ATTRIBUTE_NODE)
        return {};
    return placeChild(child, next.node_);
}

XmlNode XmlNode::placeChild(const XmlNode& child, xmlNode* next) {
    if (node_ == nullptr || child.node_ == nullptr)
        return {};
    xmlNode* source = child.node_;
    if (!acceptsChild(node_, source->type, source))
        return {};
    const auto link = [this, next](xmlNode* node) {
        if (next != nullptr)
            detail::LinkBefore(node_, node, next);
        else
            detail::LinkLastChild(node_, node);
    };
    xmlDoc* doc = document_.get();
    if (child.document_ != document_) {
        xmlNode* copy = xmlDocCopyNode(source, doc, 1);
        if (copy == nullptr)
            return {};
        link(copy);
        if (copy->type == XML_ELEMENT_NODE)
            xmlReconciliateNs(doc, copy);
        return XmlNode(document_, copy);
    }
    // A move within the tree: never under the node itself or its own descendants.
    for (const xmlNode* ancestor = node_; ancestor != nullptr; ancestor = ancestor->parent) {
        if (ancestor == source)
            return {};
    }
    // A node taken out of the tree earlier comes back into it: no longer freed apart.
    if (source->parent == nullptr) {
        auto* deleter = std::get_deleter<DocumentDeleter>(document_);
        if (deleter != nullptr)
            std::erase(deleter->detached, source);
    }
    xmlUnlinkNode(source);
    link(source);
    if (source->type == XML_ELEMENT_NODE)
        xmlReconciliateNs(doc, source);
    return XmlNode(document_, source);
}

bool XmlNode::remove() {
    if (node_ == nullptr || node_->parent == nullptr || node_->type == XML_ATTRIBUTE_NODE ||
        node_->type == XML_DOCUMENT_NODE)
        return false;
    auto* deleter = std::get_deleter<DocumentDeleter>(document_);
    if (deleter == nullptr)
        return false;
    deleter->detached.reserve(deleter->detached.size() + 1);
    xmlUnlinkNode(node_);
    deleter->detached.push_back(node_);
    return true;
}

XmlNode XmlNode::appendElement(std::string_view name) {
    if (node_ == nullptr || !acceptsChild(node_, XML_ELEMENT_NODE, nullptr))
        return {};
    const std::string elementName(name);
    if (!isValidName(elementName))
        return {};
    xmlNode* element = xmlNewDocNode(document_.get(), nullptr, toXml(elementName), nullptr);
    if (element == nullptr)
        return {};
    detail::LinkLastChild(node_, element);
    return XmlNode(document_, element);
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
    if (node_ == nullptr || node_->type != XML_ELEMENT_NODE)
        return std::nullopt;
    const std::string attributeName(name);
    xmlAttr* found = xmlHasNsProp(node_, toXml(attributeName), nullptr);
    if (found == nullptr || found->type != XML_ATTRIBUTE_NODE)
        return std::nullopt;
    return textOf(reinterpret_cast<xmlNode*>(found));
}

bool XmlNode::attributeHasEntityReference(std::string_view name) const {
    if (node_ == nullptr || node_->type != XML_ELEMENT_NODE)
        return false;
    const std::string attributeName(name);
    const xmlAttr* found = xmlHasNsProp(node_, toXml(attributeName), nullptr);
    if (found == nullptr || found->type != XML_ATTRIBUTE_NODE)
        return false;
    for (const xmlNode* part = found->children; part != nullptr; part = part->next) {
        if (part->type == XML_ENTITY_REF_NODE)
            return true;
    }
    return false;
}

HRESULT XmlNode::setAttribute(std::string_view name, std::string_view value) {
    if (node_ == nullptr)
        return E_POINTER;
    if (node_->type != XML_ELEMENT_NODE)
        return E_FAIL;
    const std::string attributeName(name);
    if (!isValidName(attributeName))
        return E_INVALIDARG;
    // The value is stored as text; serialising escapes it. What XML cannot hold would be
    // written raw (or cut at a NUL) and the file would not load again.
    if (!IsXmlText(value))
        return E_INVALIDARG;
    const std::string attributeValue(value);
    return xmlSetProp(node_, toXml(attributeName), toXml(attributeValue)) ? S_OK : E_FAIL;
}

HRESULT XmlNode::appendText(std::string_view text) {
    if (node_ == nullptr)
        return E_POINTER;
    if (node_->type != XML_ELEMENT_NODE)
        return E_FAIL;
    // As for attributes: serialising escapes the markup, but not what XML cannot hold.
    if (!IsXmlText(text))
        return E_INVALIDARG;
    xmlNode* node = xmlNewDocTextLen(document_.get(), reinterpret_cast<const xmlChar*>(text.data()),
                                     static_cast<int>(text.size()));
    if (node == nullptr)
        return E_FAIL;
    detail::LinkLastChild(node_, node);
    return S_OK;
}

bool IsXmlText(std::string_view text) {
    while (!text.empty()) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, cp);
        const bool allowed =
            cp == 0x9 || cp == 0xa || cp == 0xd || (cp >= 0x20 && cp < 0xfffe) || cp >= 0x10000;
        if (length == 0 || !allowed)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

// --- XmlNodeList ---------------------------------------------------------------------------------

std::size_t XmlNodeList::length() const {
    return nodes_ ? nodes_->items.size() : 0;
}

XmlNode XmlNodeList::item(std::size_t index) const {
    if (!nodes_ || index >= nodes_->items.size())
        return {};
    return XmlNode(nodes_->document, nodes_->items[index]);
}

// --- XmlDocument ---------------------------------------------------------------------------------

XmlDocument::XmlDocument() : document_(newEmptyDocument()) {}

bool IsFileReadError(const XmlParseError& error) {
    return error.code == XML_IO_LOAD_ERROR;
}

bool XmlDocument::load(const std::string& path) {
    std::string content;
    if (!detail::ReadWholeFile(path, &content)) {
        document_ = newEmptyDocument();
        parseError_ = {XML_IO_LOAD_ERROR, 0, 0, "Cannot read the file \"" + path + "\""};
        return false;
    }
    return takeParsed(parseSafely(content, path.c_str()), &document_, &parseError_);
}

bool XmlDocument::loadXml(std::string_view text) {
    return takeParsed(parseSafely(text, nullptr), &document_, &parseError_);
}

bool XmlDocument::loadXml(std::string_view text, std::size_t maxBytes) {
    return takeParsed(parseSafely(text, nullptr, maxBytes), &document_, &parseError_);
}

std::size_t XmlDocument::estimatedBytes() const {
    if (!document_)
        return 0;
    std::size_t bytes = 0;
    // Only elements are walked into: an entity reference's children are its declaration's.
    xmlNode* const start = reinterpret_cast<xmlNode*>(document_.get());
    for (xmlNode* node = start->children; node != nullptr;
         node = detail::NextInPreOrder(node, start, node->type == XML_ELEMENT_NODE)) {
        bytes += kNodeBytes + textBytes(node->content);
        if (node->type != XML_ELEMENT_NODE)
            continue;
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            bytes += 2 * kNodeBytes;
            if (attribute->children != nullptr)
                bytes += textBytes(attribute->children->content);
        }
    }
    return bytes;
}

HRESULT XmlDocument::getParseError(XmlParseError* error) const {
    if (error == nullptr)
        return E_POINTER;
    *error = parseError_;
    return S_OK;
}

XmlNode XmlDocument::node() const {
    if (!document_)
        return {};
    return XmlNode(document_, reinterpret_cast<xmlNode*>(document_.get()));
}

XmlNode XmlDocument::documentElement() const {
    xmlNode* root = document_ ? xmlDocGetRootElement(document_.get()) : nullptr;
    if (root == nullptr)
        return {};
    return XmlNode(document_, root);
}

XmlNode XmlDocument::createDocumentElement(std::string_view name) {
    if (!document_)
        return {};
    const std::string elementName(name);
    if (!isValidName(elementName))
        return {};
    auto* deleter = std::get_deleter<DocumentDeleter>(document_);
    if (deleter == nullptr)
        return {};
    // Room first, so that keeping the replaced element cannot fail once it is unlinked.
    deleter->detached.reserve(deleter->detached.size() + 1);
    xmlNode* element = xmlNewDocNode(document_.get(), nullptr, toXml(elementName), nullptr);
    if (element == nullptr)
        return {};
    if (xmlNode* previous = xmlDocSetRootElement(document_.get(), element))
        deleter->detached.push_back(previous);
    return XmlNode(document_, element);
}

bool XmlDocument::hasDocumentType() const {
    return document_ && (document_->intSubset != nullptr || document_->extSubset != nullptr);
}

std::string XmlDocument::xml(Layout layout) const {
    std::string text;
    if (!document_ || !documentText(document_.get(), layout, &text))
        text.clear();
    return text;
}

HRESULT XmlDocument::save(const std::string& path, Layout layout) const {
    std::string text;
    if (!document_ || path.empty() || !documentText(document_.get(), layout, &text))
        return E_FAIL;
    // What cannot be read again is not written: a failed save is reported, never a file that
    // does not load.
    if (!parseSafely(text, nullptr).document)
        return E_FAIL;
    return atomicfile::replaceFile(path, text) ? E_FAIL : S_OK;
}

} // namespace calden
