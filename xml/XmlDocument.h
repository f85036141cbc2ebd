#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Guid.h"
#include "platform/Result.h"
#include "platform/Variant.h"

// libxml2's tree types, named here so that users of the DOM need not include libxml2.
struct _xmlDoc;
struct _xmlNode;
struct _xmlDict;

namespace calden {

// The two document classes callers ask for; both are the same DOM here.
inline constexpr Guid CLSID_DOMDocument30 = MakeGuid("{F5078F32-C551-11D3-89B9-0000F81FE221}");
inline constexpr Guid CLSID_DOMDocument = MakeGuid("{F6D90F11-9C73-11D3-B32E-00C04F990BB4}");

// Why the last load of a document failed: all zero and empty after a successful load.
struct XmlParseError {
    long code = 0;
    long line = 0;   // 1-based
    long column = 0; // 1-based
    std::string reason;
};

// Whether the load failed because the file could not be read at all (missing, no permission),
// not because its text does not parse.
bool IsFileReadError(const XmlParseError& error);

class XmlNodeList;
class XmlDocument;
struct ChildStep;
enum class StepSelection;

// Whether `text` can be an attribute value or the text of a document and read back exactly:
// UTF-8 of the characters XML allows, so no NUL, no control character but tab, line feed and
// carriage return, no U+FFFE or U+FFFF, no surrogate.
bool IsXmlText(std::string_view text);

// A node of a document, or the null node. A node keeps its document's tree alive, so nodes can
// be kept after the document object is gone.
class XmlNode {
public:
    XmlNode() = default;
    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }

    // XPath 1.0 with this node as context. S_OK and the first node in document order, S_FALSE
    // and a null node when nothing is selected, E_FAIL for an XPath that does not evaluate to
    // a node set, E_POINTER on the null node.
    HRESULT selectSingleNode(std::string_view xpath, XmlNode* out) const;
    // All selected nodes in document order (possibly none).
    HRESULT selectNodes(std::string_view xpath, XmlNodeList* out) const;

    // The concatenated text content.
    std::string text() const;
    // An attribute, text, comment or processing instruction gives its value as a string; an
    // element or document gives the null variant.
    Variant nodeValue() const;
    // Nodes carry no schema types: the text as a string.
    Variant nodeTypedValue() const;
    // The first child element named `name` outside any namespace, as the relative XPath `name`
    // selects it, without evaluating one; the null node when there is none (or on a node that
    // is neither an element nor the document).
    XmlNode firstChildElement(std::string_view name) const;
    // The next sibling element named `name` outside any namespace; the null node after the last.
    XmlNode nextSiblingElement(std::string_view name) const;

    // The qualified name; "#document", "#text", "#comment", "#cdata-section" for those nodes.
    std::string nodeName() const;
    // An element's name without prefix and the name of its namespace (empty outside any), so
    // that documents of a namespace are read whatever prefix they chose.
    std::string localName() const;
    std::string namespaceUri() const;
    // The element children in document order, of any namespace.
    std::vector<XmlNode> childElements() const;
    // All children of an element or the document in document order: elements, text, comments,
    // processing instructions.
    std::vector<XmlNode> childNodes() const;
    // The line the node starts on in the text it was parsed from (1-based); 0 when unknown.
    long line() const;
    // The parent; an attribute's element; none for the document node.
    XmlNode parentNode() const;
    // The element's markup as text, without XML declaration (for the document node, the
    // whole document with its declaration).
    std::string xml() const;

    // Element building. `appendChild` takes a node of this or any other document (the other
    // document is left as it was) and returns the node as it now stands in this document.
    XmlNode appendChild(const XmlNode& child);
    // The same, placed before `next`, a child of this node; the null node when `next` is none.
    XmlNode insertBefore(const XmlNode& child, const XmlNode& next);
    // Takes the node out of the tree; it stays usable, and may be placed again, while the
    // document lives. False for the document node, an attribute or a node outside the tree.
    bool remove();
    XmlNode appendElement(std::string_view name);
    // E_INVALIDARG for a name that is no XML name or a value that is not IsXmlText.
    HRESULT setAttribute(std::string_view name, std::string_view value);
    // Appends `text` as the element's text; E_INVALIDARG for a text that is not IsXmlText,
    // E_FAIL on a node that is no element, E_POINTER on the null node.
    HRESULT appendText(std::string_view text);
    // The value of the element's attribute `name` outside any namespace, when it has one.
    std::optional<std::string> attribute(std::string_view name) const;
    // Whether that attribute holds an entity reference. An XPath comparison such as
    // [@lcid="1031"] does not see the text such a reference stands for.
    bool attributeHasEntityReference(std::string_view name) const;

    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.node_ == b.node_; }

private:
    friend class XmlDocument;
    friend class XmlNodeList;
    friend class IdentifyingPathIndex;
    friend class FirstMatchReader;
    friend std::vector<XmlNode> SelectElementsWithAttribute(const XmlNode& from,
                                                            std::string_view attribute,
                                                            std::string_view value);
    friend StepSelection SelectByChildSteps(const XmlNode& from,
                                            const std::vector<ChildStep>& steps, std::size_t budget,
                                            XmlNode* found);
    XmlNode(std::shared_ptr<_xmlDoc> document, _xmlNode* node)
        : document_(std::move(document)), node_(node) {}
    // appendChild before `next` (a child of this node), or at the end when it is null.
    XmlNode placeChild(const XmlNode& child, _xmlNode* next);

    std::shared_ptr<_xmlDoc> document_;
    _xmlNode* node_ = nullptr;
};

// The nodes an XPath selected, in document order.
class XmlNodeList {
public:
    XmlNodeList() = default;
    std::size_t length() const;
    // The null node past the end.
    XmlNode item(std::size_t index) const;

private:
    friend class XmlNode;
    struct Nodes;
    std::shared_ptr<const Nodes> nodes_;
};

// A DOM document. Loading is safe against hostile input: no network, no external entities or
// DTDs are fetched, the parser's limits on entity expansion and depth stay on, and a document
// whose entity references would expand to far more text than it holds is refused.
class XmlDocument {
public:
    XmlDocument();
    // Copies share the tree. Polymorphic only so that tests can make getParseError fail.
    virtual ~XmlDocument() = default;
    XmlDocument(const XmlDocument&) = default;
    XmlDocument(XmlDocument&&) = default;
    XmlDocument& operator=(const XmlDocument&) = default;
    XmlDocument& operator=(XmlDocument&&) = default;

    // Replaces the content with the parsed file or text; true only when all of it parsed. On
    // failure the document is empty and getParseError tells why.
    bool load(const std::string& path);
    bool loadXml(std::string_view text);
    // As loadXml, but stops as soon as the tree would take more than `maxBytes`
    // (estimatedBytes); the error's code is then kXmlOverMemoryBound.
    bool loadXml(std::string_view text, std::size_t maxBytes);
    static constexpr long kXmlOverMemoryBound = 111; // libxml2's "stopped by its user"
    // An estimate of the memory the tree holds: a fixed amount per node and attribute and the
    // bytes of their texts. libxml2 keeps no count of its own; the estimate errs on the high
    // side for small nodes, which are what make a tree large.
    std::size_t estimatedBytes() const;
    // The first fatal error the parser met (what followed from it is left out). E_POINTER for a
    // null address.
    virtual HRESULT getParseError(XmlParseError* error) const;

    // The document node: the context of relative XPaths.
    XmlNode node() const;
    XmlNode documentElement() const;
    // Makes a new element the document element (replacing any previous one).
    XmlNode createDocumentElement(std::string_view name);

    HRESULT selectSingleNode(std::string_view xpath, XmlNode* out) const {
        return node().selectSingleNode(xpath, out);
    }
    HRESULT selectNodes(std::string_view xpath, XmlNodeList* out) const {
        return node().selectNodes(xpath, out);
    }

    // Whether the document has a document type declaration (an internal or external subset).
    bool hasDocumentType() const;

    // How the document is written. AsIs: as the tree holds it. Indented: for people who read
    // and compare the files, each element that holds only elements and comments (and white
    // space) has them on lines of their own, indented two spaces a level, its former white
    // space dropped; an element with text of its own keeps all its content as it is. Saving an
    // indented text that was loaded again gives the same text.
    enum class Layout { AsIs, Indented };

    // The whole document as text, with declaration; empty when it cannot be written.
    std::string xml(Layout layout = Layout::AsIs) const;
    // Writes the document to the file atomically (atomicfile::replaceFile): a failed save leaves
    // the previous file in place. E_FAIL when it cannot be written, or when its text would not
    // load again.
    HRESULT save(const std::string& path, Layout layout = Layout::AsIs) const;

private:
    friend class FirstMatchReader;
    friend class XmlSchema;

    std::shared_ptr<_xmlDoc> document_;
    XmlParseError parseError_;
};

} // namespace calden
