#include "xml/FirstMatchReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include "platform/AtomicFile.h"
#include "xml/ParserSupport.h"
#include "xml/TreeLinks.h"

namespace calden {

namespace {

using StepId = IdentifyingPathIndex::StepId;
using Element = IdentifyingPathIndex::Element;

constexpr std::array<std::string_view, IdentifyingPathIndex::kAttributeCount> kAttributes = {
    "id", "name", "parId"};

using detail::DocPtr;
using detail::ParserContextPtr;
// xmlFree is a variable holding the function.
struct FreeXmlString {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlStringPtr = std::unique_ptr<xmlChar, FreeXmlString>;

std::string_view view(const xmlChar* text) {
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

const xmlChar* toXml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// The subtrees built for matches and not (yet) placed: freed with this unless linked by then.
class DetachedRoots {
public:
    DetachedRoots() = default;
    DetachedRoots(const DetachedRoots&) = delete;
    DetachedRoots& operator=(const DetachedRoots&) = delete;
    ~DetachedRoots() {
        for (xmlNode* root : roots_) {
            if (root->parent == nullptr)
                xmlFreeNode(root);
        }
    }
    void add(xmlNode* root) { roots_.push_back(root); }

private:
    std::vector<xmlNode*> roots_;
};

// One element open in the stream: where its steps begin among the open steps, and the node
// built for it, if any.
struct Frame {
    std::size_t firstStep = 0;
    xmlNode* built = nullptr;
};

// What the stream's handlers share; reached through the parser context's _private, which the
// parser passes on to the contexts it makes for entity text.
class StreamState {
public:
    StreamState(xmlParserCtxt* main, const IdentifyingPathIndex& index, xmlDoc* target,
                std::size_t budget)
        : main_(main), index_(index), target_(target), budget_(budget),
          firstMatch_(index.stepCount(), nullptr) {
        steps_.push_back(IdentifyingPathIndex::kTop);
        lastTaken_.push_back(IdentifyingPathIndex::kTop);
        frames_.push_back({0, nullptr});
    }

    static StreamState& of(void* context) {
        return *static_cast<StreamState*>(static_cast<xmlParserCtxt*>(context)->_private);
    }

    bool refused() const { return refused_; }
    bool usesNamespaces() const { return usesNamespaces_; }
    xmlNode* firstMatch(StepId step) const { return firstMatch_[step]; }

    // The file cannot be taken: stop reading it.
    void refuse(xmlParserCtxt* context) {
        refused_ = true;
        xmlStopParser(main_);
        if (context != main_)
            xmlStopParser(context);
    }

    // Counts text the file expands to; past the budget the file is refused.
    void charge(std::size_t size, xmlParserCtxt* context) {
        used_ += size;
        if (used_ > budget_ && !refused_)
            refuse(context);
    }

    void startElement(xmlParserCtxt* context, const xmlChar* localname, const xmlChar* prefix,
                      const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                      int attributeCount, int defaultedCount, const xmlChar** attributes);
    void endElement();
    void text(xmlParserCtxt* context, const xmlChar* text, int length, bool cdata);
    void comment(const xmlChar* value);
    void processingInstruction(const xmlChar* name, const xmlChar* data);

private:
    enum class Pending { None, Text, CData };

    struct Attribute {
        const xmlChar* localname;
        const xmlChar* prefix;
        const xmlChar* uri;
        std::string value;
    };

    bool readAttributes(xmlParserCtxt* context, int count, const xmlChar** attributes);
    Element describe(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                     std::string* qualified) const;
    xmlNode* build(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                   int namespaceCount, const xmlChar** namespaces);
    xmlNs* namespaceFor(xmlNode* element, const xmlChar* prefix, const xmlChar* uri);
    void place(xmlNode* node);
    void flushText();

    xmlParserCtxt* main_;
    const IdentifyingPathIndex& index_;
    xmlDoc* target_;
    std::size_t budget_;
    std::size_t used_ = 0;
    bool refused_ = false;
    bool usesNamespaces_ = false;

    std::vector<StepId> steps_;     // the steps of the open elements, outermost first
    std::vector<StepId> lastTaken_; // for each of those, the step below it taken last
    std::vector<Frame> frames_;     // the document, then the open elements
    std::vector<xmlNode*> firstMatch_;
    std::vector<Attribute> attributes_;
    std::vector<StepId> matched_; // the paths the element starting now is the first match of
    xmlNode* current_ = nullptr;  // the built node new content goes under
    xmlNode* currentRoot_ = nullptr;
    std::string pending_;
    Pending pendingKind_ = Pending::None;

public:
    DetachedRoots roots;
};

// Attribute values as the document's tree would hold them. Without entity substitution the
// parser leaves references to general entities in the value and writes "&" as "&#38;":
// those are expanded here.
bool StreamState::readAttributes(xmlParserCtxt* context, int count, const xmlChar** attributes) {
    attributes_.clear();
    for (int i = 0; i < count; ++i) {
        const xmlChar** attribute = attributes + std::ptrdiff_t{5} * i;
        std::string_view raw(reinterpret_cast<const char*>(attribute[3]),
                             static_cast<std::size_t>(attribute[4] - attribute[3]));
        std::string value;
        if (raw.find('&') == std::string_view::npos) {
            value.assign(raw);
        } else {
            const std::string copy(raw);
            const XmlStringPtr decoded(
                xmlStringDecodeEntities(context, toXml(copy), XML_SUBSTITUTE_REF, 0, 0, 0));
            if (!decoded) {
                refuse(context);
                return false;
            }
            value.assign(view(decoded.get()));
        }
        charge(value.size(), context);
        // A refused file's parser has let go of its input, where the next values lie.
        if (refused_)
            return false;
        attributes_.push_back({attribute[0], attribute[1], attribute[2], std::move(value)});
    }
    return true;
}

// The element as paths see it. A prefix without declaration stays part of the name, outside
// any namespace, as in the document's tree.
Element StreamState::describe(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                              std::string* qualified) const {
    Element element;
    if (uri == nullptr) {
        if (prefix != nullptr) {
            *qualified = std::string(view(prefix)) + ":" + std::string(view(localname));
            element.name = *qualified;
        } else {
            element.name = view(localname);
        }
    } else {
        element.space =
            xmlStrEqual(uri, XML_XML_NAMESPACE) ? Element::Space::Xml : Element::Space::Other;
        element.name = view(localname);
    }
    for (const Attribute& attribute : attributes_) {
        if (attribute.prefix != nullptr)
            continue;
        for (std::size_t i = 0; i < kAttributes.size(); ++i) {
            if (view(attribute.localname) == kAttributes[i])
                element.values[i] = attribute.value;
        }
    }
    return element;
}

void StreamState::startElement(xmlParserCtxt* context, const xmlChar* localname,
                               const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
                               const xmlChar** namespaces, int attributeCount, int defaultedCount,
                               const xmlChar** attributes) {
    if (refused_)
        return;
    flushText();
    // Defaults from the file's DTD are not part of the document's tree (the loader does not
    // ask for them).
    if (!readAttributes(context, attributeCount - defaultedCount, attributes))
        return;

    Frame frame{steps_.size(), nullptr};
    matched_.clear();
    // Elements inside an entity's text are out of the XPath's sight.
    if (context == main_) {
        std::string qualified;
        const Element element = describe(localname, prefix, uri, &qualified);
        const std::size_t parentEnd = steps_.size();
        for (std::size_t i = frames_.back().firstStep; i < parentEnd; ++i)
            index_.stepsBelow(steps_[i], element, &steps_, &lastTaken_[i]);
        lastTaken_.resize(steps_.size(), IdentifyingPathIndex::kTop);
        for (std::size_t i = parentEnd; i < steps_.size(); ++i) {
            if (index_.endsAPath(steps_[i]) && firstMatch_[steps_[i]] == nullptr)
                matched_.push_back(steps_[i]);
        }
    }
    if (current_ != nullptr || !matched_.empty()) {
        frame.built = build(localname, prefix, uri, namespaceCount, namespaces);
        for (StepId step : matched_)
            firstMatch_[step] = frame.built;
        current_ = frame.built;
    }
    frames_.push_back(frame);
}

void StreamState::endElement() {
    if (refused_ || frames_.size() <= 1)
        return;
    flushText();
    const Frame frame = frames_.back();
    frames_.pop_back();
    steps_.resize(frame.firstStep);
    lastTaken_.resize(frame.firstStep);
    if (frame.built != nullptr) {
        current_ = frame.built->parent;
        if (current_ == nullptr)
            currentRoot_ = nullptr;
    }
}

void StreamState::place(xmlNode* node) {
    if (current_ != nullptr) {
        detail::LinkLastChild(current_, node);
        return;
    }
    roots.add(node);
    currentRoot_ = node;
}

xmlNode* StreamState::build(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                            int namespaceCount, const xmlChar** namespaces) {
    xmlNode* node = nullptr;
    if (uri == nullptr && prefix != nullptr) {
        const std::string qualified =
            std::string(view(prefix)) + ":" + std::string(view(localname));
        node = xmlNewDocNode(target_, nullptr, toXml(qualified), nullptr);
    } else if (target_->dict != nullptr && xmlDictOwns(target_->dict, localname) == 1) {
        // The stream keeps its names in the document's table: no copy needed.
        node = xmlNewDocNodeEatName(target_, nullptr, const_cast<xmlChar*>(localname), nullptr);
    } else {
        node = xmlNewDocNode(target_, nullptr, localname, nullptr);
    }
    if (node == nullptr)
        throw std::bad_alloc();
    place(node);
    // Namespaces in the order a copy of the file's element makes them: its declarations, its
    // own namespace, those of its attributes.
    for (int i = 0; i < namespaceCount; ++i) {
        const std::ptrdiff_t at = std::ptrdiff_t{2} * i;
        xmlNewNs(node, namespaces[at + 1], namespaces[at]);
        usesNamespaces_ = true;
    }
    if (uri != nullptr)
        xmlSetNs(node, namespaceFor(node, prefix, uri));
    for (const Attribute& attribute : attributes_) {
        xmlNs* ns = nullptr;
        std::string qualified;
        const xmlChar* name = attribute.localname;
        if (attribute.uri != nullptr) {
            ns = namespaceFor(node, attribute.prefix, attribute.uri);
        } else if (attribute.prefix != nullptr) {
            qualified =
                std::string(view(attribute.prefix)) + ":" + std::string(view(attribute.localname));
            name = toXml(qualified);
        }
        if (xmlNewNsProp(node, ns, name, toXml(attribute.value)) == nullptr)
            throw std::bad_alloc();
    }
    return node;
}

// The declaration in scope within the built subtree, else one made on its root, as copying a
// node declared outside the copied subtree does.
xmlNs* StreamState::namespaceFor(xmlNode* element, const xmlChar* prefix, const xmlChar* uri) {
    usesNamespaces_ = true;
    if (xmlNs* found = xmlSearchNs(target_, element, prefix))
        return found;
    return xmlNewNs(currentRoot_, uri, prefix);
}

void StreamState::text(xmlParserCtxt* context, const xmlChar* text, int length, bool cdata) {
    if (refused_)
        return;
    charge(static_cast<std::size_t>(length), context);
    if (current_ == nullptr || refused_)
        return;
    // Adjacent character data makes one node, as in the document's tree; adjacent CDATA
    // sections make one CDATA node.
    const Pending kind = cdata ? Pending::CData : Pending::Text;
    if (pendingKind_ != kind)
        flushText();
    pendingKind_ = kind;
    pending_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

void StreamState::flushText() {
    if (pendingKind_ == Pending::None)
        return;
    const auto length = static_cast<int>(std::min<std::size_t>(pending_.size(), INT_MAX));
    const auto* content = reinterpret_cast<const xmlChar*>(pending_.data());
    xmlNode* node = pendingKind_ == Pending::Text ? xmlNewDocTextLen(target_, content, length)
                                                  : xmlNewCDataBlock(target_, content, length);
    if (node == nullptr)
        throw std::bad_alloc();
    detail::LinkLastChild(current_, node);
    pending_.clear();
    pendingKind_ = Pending::None;
}

void StreamState::comment(const xmlChar* value) {
    if (refused_ || current_ == nullptr)
        return;
    flushText();
    xmlNode* node = xmlNewDocComment(target_, value);
    if (node == nullptr)
        throw std::bad_alloc();
    detail::LinkLastChild(current_, node);
}

void StreamState::processingInstruction(const xmlChar* name, const xmlChar* data) {
    if (refused_ || current_ == nullptr)
        return;
    flushText();
    xmlNode* node = xmlNewDocPI(target_, name, data);
    if (node == nullptr)
        throw std::bad_alloc();
    detail::LinkLastChild(current_, node);
}

// --- The handlers --------------------------------------------------------------------------------
// libxml2 calls them from C: no exception may pass. An allocation failure refuses the file.

template <typename Body>
void guarded(void* context, Body body) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    try {
        body(StreamState::of(context), parser);
    } catch (...) {
        StreamState::of(context).refuse(parser);
    }
}

void onStartElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                    const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                    int attributeCount, int defaultedCount, const xmlChar** attributes) {
    guarded(context, [&](StreamState& state, xmlParserCtxt* parser) {
        state.startElement(parser, localname, prefix, uri, namespaceCount, namespaces,
                           attributeCount, defaultedCount, attributes);
    });
}

void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    guarded(context, [](StreamState& state, xmlParserCtxt*) { state.endElement(); });
}

void onCharacters(void* context, const xmlChar* text, int length) {
    guarded(context, [&](StreamState& state, xmlParserCtxt* parser) {
        state.text(parser, text, length, false);
    });
}

void onCData(void* context, const xmlChar* text, int length) {
    guarded(context, [&](StreamState& state, xmlParserCtxt* parser) {
        state.text(parser, text, length, true);
    });
}

void onComment(void* context, const xmlChar* value) {
    guarded(context, [&](StreamState& state, xmlParserCtxt*) { state.comment(value); });
}

void onProcessingInstruction(void* context, const xmlChar* name, const xmlChar* data) {
    guarded(context,
            [&](StreamState& state, xmlParserCtxt*) { state.processingInstruction(name, data); });
}

// Entities the file declares in its own DTD are expanded: their text reaches the handlers
// above. An undeclared or external one would leave a gap in the text.
xmlEntity* onGetEntity(void* context, const xmlChar* name) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    xmlEntity* entity = xmlSAX2GetEntity(context, name);
    if (parser->inSubset != 0)
        return entity;
    StreamState& state = StreamState::of(context);
    if (entity == nullptr || (entity->etype != XML_INTERNAL_GENERAL_ENTITY &&
                              entity->etype != XML_INTERNAL_PREDEFINED_ENTITY))
        state.refuse(parser);
    else if (entity->etype == XML_INTERNAL_GENERAL_ENTITY)
        state.charge(detail::kReferenceCost, parser);
    return entity;
}

// Told after an entity's text, or for a reference the parser could not expand.
void onReference(void* context, const xmlChar* name) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    const xmlEntity* entity = xmlGetDocEntity(parser->myDoc, name);
    if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY)
        StreamState::of(context).refuse(parser);
}

void ignoreError(void*, xmlErrorPtr) {}

// The parser's input: the next piece of the file; -1 on a read error, which fails the parse.
int readPiece(void* file, char* buffer, int length) {
    for (;;) {
        const ssize_t count = ::read(static_cast<atomicfile::FileDescriptor*>(file)->get(), buffer,
                                     static_cast<std::size_t>(std::max(length, 0)));
        if (count >= 0)
            return static_cast<int>(count);
        if (errno != EINTR)
            return -1;
    }
}

xmlSAXHandler streamHandler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    // The document and its DTD as the loader reads them (entity and attribute declarations);
    // the content goes to the handlers above.
    xmlSAXVersion(&handler, 2);
    handler.startElement = nullptr;
    handler.endElement = nullptr;
    handler.startElementNs = onStartElement;
    handler.endElementNs = onEndElement;
    handler.characters = onCharacters;
    handler.ignorableWhitespace = onCharacters;
    handler.cdataBlock = onCData;
    handler.comment = onComment;
    handler.processingInstruction = onProcessingInstruction;
    handler.getEntity = onGetEntity;
    handler.reference = onReference;
    handler.serror = ignoreError;
    return handler;
}

} // namespace

std::optional<std::vector<XmlNode>>
FirstMatchReader::appendFirstMatches(const std::string& path) const {
    const std::vector<XmlNode>& entries = index_.entries();
    xmlDoc* const target = target_.document_.get();
    if (target == nullptr)
        return std::nullopt;

    detail::PrepareLibxml();
    atomicfile::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        return std::nullopt;
    ParserContextPtr context(xmlNewParserCtxt());
    if (!context)
        throw std::bad_alloc();
    *context->sax = streamHandler();
    // Names the stream reports then come from the document's table.
    detail::ShareNames(context.get(), target->dict);
    StreamState state(
        context.get(), index_, target,
        detail::ExpansionBudget(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0))));
    context->_private = &state;
    {
        detail::QuietGenericErrors quiet;
        // NONET only, as the loader: no entity substitution by the parser, no DTD loading. The
        // parser reads the file piece by piece as it goes.
        const DocPtr read(xmlCtxtReadIO(context.get(), readPiece, nullptr, &file, path.c_str(),
                                        nullptr, XML_PARSE_NONET));
        if (!read || context->wellFormed == 0 || state.refused())
            return std::nullopt;
    }

    // The file was read whole: now the appends, in the order of the entries.
    std::vector<XmlNode> appended;
    appended.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::optional<StepId> step = index_.stepOfEntry(i);
        xmlNode* const match = step ? state.firstMatch(*step) : nullptr;
        xmlNode* const parent = entries[i].node_->parent;
        if (match == nullptr || parent == nullptr || parent->type != XML_ELEMENT_NODE) {
            appended.emplace_back();
            continue;
        }
        // A subtree built for its match is placed itself the first time; any further entry,
        // and a match inside another one, gets a copy.
        xmlNode* added = match->parent == nullptr ? match : xmlDocCopyNode(match, target, 1);
        if (added == nullptr)
            throw std::bad_alloc();
        detail::LinkLastChild(parent, added);
        if (state.usesNamespaces())
            xmlReconciliateNs(target, added);
        appended.push_back(XmlNode(entries[i].document_, added));
    }
    return appended;
}

} // namespace calden
