/*
 * Tests the start node and then walks its subtree once, without recursion, handing each match the
 * document handle of `from`.
 */
#include "xml/ElementSelection.h"

#include <string>

#include <libxml/tree.h>

#include "xml/TreeLinks.h"

namespace calden {

std::vector<XmlNode> SelectElementsWithAttribute(const XmlNode& from, std::string_view attribute,
                                                 std::string_view value) {
    std::vector<XmlNode> selected;
    xmlNode* const start = from.node_;
    if (start == nullptr)
        return selected;
    // A string_view need not end in a null character, which the C string passed below must.
    const std::string name(attribute);
    const auto consider = [&](xmlNode* node) {
        if (node->type != XML_ELEMENT_NODE)
            return;
        const xmlAttr* found = detail::PlainAttribute(node, name.c_str());
        // An element lacking the attribute is no match, even when `value` is empty.
        if (found != nullptr && detail::AttributeText(found) == value)
            selected.push_back(XmlNode(from.document_, node));
    };
    consider(start);
    // A document node fails the element test above but still has its descendants searched.
    if (start->type != XML_ELEMENT_NODE && start->type != XML_DOCUMENT_NODE)
        return selected;
    // Pre-order walk over the elements below `start`: document order.
    for (xmlNode* node = start->children; node != nullptr;
         node = detail::NextInPreOrder(node, start, node->type == XML_ELEMENT_NODE))
        consider(node);
    return selected;
}

} // namespace calden
