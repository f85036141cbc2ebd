#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/XmlDocument.h"

namespace calden {

// Finds elements of one document by the identifying path of an element of another document:
// its element names from the root, each with the values of those of the attributes `id`,
// `name` and `parId` it has. The answer is exactly the node that the XPath
// "/a[@id='..']/b[@name='..']/..." selects in this document, without the XPath's scan over
// all siblings at every step: parents with many children are indexed the first time a
// look-up passes through them.
//
// Paths an XPath could not take literally (a name with a prefix, a value with an apostrophe)
// are not answered: the caller then evaluates the XPath itself.
class ElementPathIndex {
public:
    explicit ElementPathIndex(const XmlDocument& document);
    ~ElementPathIndex();
    ElementPathIndex(const ElementPathIndex&) = delete;
    ElementPathIndex& operator=(const ElementPathIndex&) = delete;

    enum class Result { Found, NotFound, NotIndexable };

    // The first element of this document on the identifying path of `like`.
    Result find(const XmlNode& like, XmlNode* found) const;

    // An element of another document and a node of this document to append to its parent.
    struct Placement {
        XmlNode entry;
        XmlNode node;
    };
    // Appends, in the order given, each node to the parent of its entry, with the effect of
    // appending copies. This index's document is consumed to save the copying: a node is moved
    // rather than copied where that gives the same result, so the document must not be used
    // after this call. Returns the appended nodes in their new places.
    std::vector<XmlNode> appendConsuming(const std::vector<Placement>& placements);

    struct Step;

private:
    struct ChildIndex;
    Result resolve(const XmlNode& like, _xmlNode** found) const;
    _xmlNode* findFrom(_xmlNode* parent, const std::vector<Step>& path, std::size_t step) const;
    // The index of a parent with many children, made on first use; none for small parents.
    const ChildIndex* indexOf(_xmlNode* parent, std::uint8_t mask) const;

    using IndexKey = std::pair<const _xmlNode*, std::uint8_t>;
    std::shared_ptr<_xmlDoc> document_;
    mutable std::map<IndexKey, ChildIndex> indexes_;
    mutable IndexKey lastKey_{};
    mutable const ChildIndex* lastIndex_ = nullptr;
    // The path of the element asked for last, reused for the next.
    mutable std::vector<const _xmlNode*> chain_;
    mutable std::vector<Step> steps_;
};

// The elements among `from` and its descendants that carry the attribute `attribute` (outside
// any namespace) with the value `value`, in document order. From the document node this is
// what "//*[@attribute='value']" selects.
std::vector<XmlNode> SelectElementsWithAttribute(const XmlNode& from, std::string_view attribute,
                                                 std::string_view value);

} // namespace calden
