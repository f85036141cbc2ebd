#pragma once

#include <string>

#include <libxml/tree.h>

// Small operations on libxml2 trees that the readers and editors of this folder share.
namespace calden::detail {

// Links an unlinked node as the last child. Done by hand because xmlAddChild merges adjacent
// text nodes and frees the one appended, which a caller may still hold.
inline void LinkLastChild(xmlNode* parent, xmlNode* child) {
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last != nullptr)
        parent->last->next = child;
    else
        parent->children = child;
    parent->last = child;
}

// Links an unlinked node before `next`, a child of `parent` (as LinkLastChild, by hand).
inline void LinkBefore(xmlNode* parent, xmlNode* child, xmlNode* next) {
    child->parent = parent;
    child->next = next;
    child->prev = next->prev;
    if (next->prev != nullptr)
        next->prev->next = child;
    else
        parent->children = child;
    next->prev = child;
}

// The node after `node` in a pre-order walk below `start` (document order, without recursion,
// since documents may be deep), or null at the walk's end. `descend` says whether the walk goes
// into `node`'s children.
inline xmlNode* NextInPreOrder(xmlNode* node, const xmlNode* start, bool descend) {
    if (descend && node->children != nullptr)
        return node->children;
    while (node != nullptr && node != start && node->next == nullptr)
        node = node->parent;
    if (node == nullptr || node == start)
        return nullptr;
    return node->next;
}

// An attribute outside any namespace, as "@name" selects it.
inline const xmlAttr* PlainAttribute(const xmlNode* element, const char* name) {
    for (const xmlAttr* attribute = element->properties; attribute != nullptr;
         attribute = attribute->next) {
        if (attribute->ns == nullptr &&
            xmlStrEqual(attribute->name, reinterpret_cast<const xmlChar*>(name)))
            return attribute;
    }
    return nullptr;
}

// The string value of an attribute, entity references expanded.
inline std::string AttributeText(const xmlAttr* attribute) {
    const xmlNode* content = attribute->children;
    if (content == nullptr)
        return {};
    if (content->next == nullptr && content->type == XML_TEXT_NODE)
        return content->content ? reinterpret_cast<const char*>(content->content) : "";
    xmlChar* text = xmlNodeListGetString(attribute->doc, content, 1);
    std::string value = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return value;
}

} // namespace calden::detail
