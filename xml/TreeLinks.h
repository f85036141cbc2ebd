#pragma once

#include <libxml/tree.h>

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

} // namespace calden::detail
