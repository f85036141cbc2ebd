#include "xml/ElementPathIndex.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <libxml/tree.h>

#include "xml/TreeLinks.h"

namespace calden {

namespace {

// Parents with no more element children than this are scanned; larger ones are indexed.
constexpr std::size_t kScanLimit = 16;

constexpr std::array<const char*, 3> kKeyAttributes = {"id", "name", "parId"};

std::string_view view(const xmlChar* text) {
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text));
}

// The string value of an attribute, without copying in the usual case of one text node.
class AttributeValue {
public:
    explicit AttributeValue(const xmlAttr* attribute) {
        const xmlNode* content = attribute->children;
        if (content == nullptr)
            return;
        if (content->next == nullptr && content->type == XML_TEXT_NODE) {
            view_ = view(content->content);
            return;
        }
        // Entity references: their expanded text.
        xmlChar* text = xmlNodeListGetString(attribute->doc, content, 1);
        owned_.emplace(text == nullptr ? "" : reinterpret_cast<const char*>(text));
        xmlFree(text);
    }
    std::string_view get() const { return owned_ ? std::string_view(*owned_) : view_; }

private:
    std::optional<std::string> owned_;
    std::string_view view_;
};

// An attribute outside any namespace, as "@name" selects it.
const xmlAttr* plainAttribute(const xmlNode* element, const char* name) {
    for (const xmlAttr* attribute = element->properties; attribute != nullptr;
         attribute = attribute->next) {
        if (attribute->ns == nullptr &&
            xmlStrEqual(attribute->name, reinterpret_cast<const xmlChar*>(name)))
            return attribute;
    }
    return nullptr;
}

// A name test without prefix selects elements outside any namespace.
bool isPlainElement(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr;
}

void mix(std::size_t& hash, std::size_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

bool hasMoreElementChildrenThan(const xmlNode* parent, std::size_t limit) {
    std::size_t count = 0;
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && ++count > limit)
            return true;
    }
    return false;
}

// The hash a step with the same name and values has, for an element with the attributes of
// `mask`; nothing when the element lacks one of them.
std::optional<std::size_t> hashOfElement(const xmlNode* element, std::uint8_t mask) {
    std::size_t hash = std::hash<std::string_view>()(view(element->name));
    for (std::size_t i = 0; i < kKeyAttributes.size(); ++i) {
        if ((mask & (1u << i)) == 0)
            continue;
        const xmlAttr* attribute = plainAttribute(element, kKeyAttributes[i]);
        if (attribute == nullptr)
            return std::nullopt;
        mix(hash, std::hash<std::string_view>()(AttributeValue(attribute).get()));
    }
    return hash;
}

// True when the subtree refers to nothing its document holds apart from the tree: no
// namespaces, no ID attributes, no entity references. Between documents that share their name
// table, such a subtree moves by changing its owner alone.
bool movesAsItIs(const xmlNode* node) {
    if (node->type == XML_ENTITY_REF_NODE || node->ns != nullptr ||
        (node->type == XML_ELEMENT_NODE && node->nsDef != nullptr))
        return false;
    if (node->type == XML_ELEMENT_NODE) {
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (attribute->ns != nullptr || attribute->atype == XML_ATTRIBUTE_ID)
                return false;
            for (const xmlNode* text = attribute->children; text != nullptr; text = text->next) {
                if (text->type != XML_TEXT_NODE)
                    return false;
            }
        }
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (!movesAsItIs(child))
            return false;
    }
    return true;
}

void setDocument(xmlNode* node, xmlDoc* document) {
    node->doc = document;
    if (node->type == XML_ELEMENT_NODE) {
        for (xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            attribute->doc = document;
            for (xmlNode* text = attribute->children; text != nullptr; text = text->next)
                text->doc = document;
        }
    }
    for (xmlNode* child = node->children; child != nullptr; child = child->next)
        setDocument(child, document);
}

// Brings node over into target's document: the node itself on its first use, else a copy
// (it lives in the other document already, or is part of a placed node). Null when it cannot.
xmlNode* takeOver(xmlDoc* own, xmlNode* node, xmlNode* target, bool firstUse) {
    if (!firstUse)
        return xmlDocCopyNode(node, target->doc, 1);
    if (own->dict == target->doc->dict && movesAsItIs(node)) {
        xmlUnlinkNode(node);
        setDocument(node, target->doc);
        return node;
    }
    if (xmlDOMWrapAdoptNode(nullptr, own, node, target->doc, target, 0) == 0) {
        // Names, texts and namespaces pass into the other document's keeping.
        xmlUnlinkNode(node);
        return node;
    }
    return nullptr;
}

} // namespace

// One step of an identifying path: a name and the values some key attributes must have.
struct ElementPathIndex::Step {
    const xmlNode* element = nullptr; // the element of the other document it stands for
    const xmlChar* name = nullptr;
    std::array<std::optional<AttributeValue>, 3> values;
    std::uint8_t mask = 0;
    std::size_t hash = 0;
    bool literal = true; // an XPath takes it as it is

    explicit Step(const xmlNode* node) : element(node), name(node->name) {
        literal = node->ns == nullptr || node->ns->prefix == nullptr;
        hash = std::hash<std::string_view>()(view(name));
        for (std::size_t i = 0; i < kKeyAttributes.size(); ++i) {
            const xmlAttr* attribute = plainAttribute(node, kKeyAttributes[i]);
            if (attribute == nullptr)
                continue;
            const AttributeValue& value = values[i].emplace(attribute);
            if (value.get().find('\'') != std::string_view::npos)
                literal = false;
            mask |= static_cast<std::uint8_t>(1u << i);
            mix(hash, std::hash<std::string_view>()(value.get()));
        }
    }

    bool matches(const xmlNode* child) const {
        // Documents that share their name table share the very strings.
        if (!isPlainElement(child) || (child->name != name && !xmlStrEqual(child->name, name)))
            return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!values[i])
                continue;
            const xmlAttr* attribute = plainAttribute(child, kKeyAttributes[i]);
            if (attribute == nullptr || AttributeValue(attribute).get() != values[i]->get())
                return false;
        }
        return true;
    }
};

namespace {

// The identifying path of an element, root first, in `steps`, which holds the path of the
// element asked for before: the steps of the ancestors both share are kept, since entries
// are mostly asked for in document order. False when an XPath would not take a step literally
// (a prefixed name, a value with an apostrophe).
bool stepsOf(const xmlNode* element, std::vector<const xmlNode*>* chain,
             std::vector<ElementPathIndex::Step>* steps) {
    chain->clear();
    for (const xmlNode* node = element; node != nullptr && node->type == XML_ELEMENT_NODE;
         node = node->parent)
        chain->push_back(node);
    std::reverse(chain->begin(), chain->end());
    std::size_t shared = 0;
    while (shared < chain->size() && shared < steps->size() &&
           (*steps)[shared].element == (*chain)[shared])
        ++shared;
    steps->erase(steps->begin() + static_cast<std::ptrdiff_t>(shared), steps->end());
    for (std::size_t i = shared; i < chain->size(); ++i)
        steps->emplace_back((*chain)[i]);
    return std::all_of(steps->begin(), steps->end(),
                       [](const ElementPathIndex::Step& step) { return step.literal; });
}

} // namespace

// The children of one parent that have the attributes of one mask, by the hash of their name
// and those values; equal hashes keep document order.
struct ElementPathIndex::ChildIndex {
    std::vector<std::pair<std::size_t, xmlNode*>> entries;
    std::unordered_map<std::size_t, std::size_t> firstOfHash;
};

ElementPathIndex::ElementPathIndex(const XmlDocument& document)
    : document_(document.node().document_) {}

ElementPathIndex::~ElementPathIndex() = default;

const ElementPathIndex::ChildIndex* ElementPathIndex::indexOf(xmlNode* parent,
                                                              std::uint8_t mask) const {
    const auto key = std::make_pair(static_cast<const xmlNode*>(parent), mask);
    // Consecutive look-ups mostly pass through the same large parent.
    if (lastIndex_ != nullptr && lastKey_ == key)
        return lastIndex_;
    if (!hasMoreElementChildrenThan(parent, kScanLimit))
        return nullptr;
    if (auto found = indexes_.find(key); found != indexes_.end()) {
        lastKey_ = key;
        lastIndex_ = &found->second;
        return lastIndex_;
    }
    ChildIndex index;
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (!isPlainElement(child))
            continue;
        if (const std::optional<std::size_t> hash = hashOfElement(child, mask))
            index.entries.emplace_back(*hash, child);
    }
    std::stable_sort(index.entries.begin(), index.entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    index.firstOfHash.reserve(index.entries.size());
    for (std::size_t i = index.entries.size(); i-- > 0;)
        index.firstOfHash[index.entries[i].first] = i;
    lastKey_ = key;
    lastIndex_ = &indexes_.emplace(key, std::move(index)).first->second;
    return lastIndex_;
}

xmlNode* ElementPathIndex::findFrom(xmlNode* parent, const std::vector<Step>& path,
                                    std::size_t step) const {
    const Step& wanted = path[step];
    const bool last = step + 1 == path.size();
    // Document order: the first child that leads to a match at the last step wins.
    const auto tryChild = [&](xmlNode* child) -> xmlNode* {
        if (!wanted.matches(child))
            return nullptr;
        return last ? child : findFrom(child, path, step + 1);
    };

    const ChildIndex* index = indexOf(parent, wanted.mask);
    if (index == nullptr) {
        for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
            if (xmlNode* found = tryChild(child))
                return found;
        }
        return nullptr;
    }
    const std::size_t hash = wanted.hash;
    const auto first = index->firstOfHash.find(hash);
    if (first == index->firstOfHash.end())
        return nullptr;
    for (auto candidate = index->entries.begin() + static_cast<std::ptrdiff_t>(first->second);
         candidate != index->entries.end() && candidate->first == hash; ++candidate) {
        // A child moved away since the index was made is no longer here.
        if (candidate->second->parent != parent)
            continue;
        if (xmlNode* found = tryChild(candidate->second))
            return found;
    }
    return nullptr;
}

ElementPathIndex::Result ElementPathIndex::resolve(const XmlNode& like, xmlNode** found) const {
    *found = nullptr;
    if (like.node_ == nullptr || like.node_->type != XML_ELEMENT_NODE)
        return Result::NotIndexable;
    if (!stepsOf(like.node_, &chain_, &steps_))
        return Result::NotIndexable;
    *found = findFrom(reinterpret_cast<xmlNode*>(document_.get()), steps_, 0);
    return *found != nullptr ? Result::Found : Result::NotFound;
}

ElementPathIndex::Result ElementPathIndex::find(const XmlNode& like, XmlNode* found) const {
    *found = XmlNode();
    xmlNode* node = nullptr;
    const Result result = resolve(like, &node);
    if (node != nullptr)
        *found = XmlNode(document_, node);
    return result;
}

std::vector<XmlNode> ElementPathIndex::appendConsuming(const std::vector<Placement>& placements) {
    xmlDoc* const own = document_.get();
    // A node inside another placed node must stay where it is: moving it out would take it
    // from the copy of its ancestor.
    std::unordered_set<const xmlNode*> placed;
    for (const Placement& placement : placements) {
        if (placement.node.node_ != nullptr)
            placed.insert(placement.node.node_);
    }
    const auto insidePlaced = [&placed](const xmlNode* node) {
        for (const xmlNode* up = node->parent; up != nullptr; up = up->parent) {
            if (placed.contains(up))
                return true;
        }
        return false;
    };

    std::vector<XmlNode> appended;
    appended.reserve(placements.size());
    for (const Placement& placement : placements) {
        xmlNode* node = placement.node.node_;
        xmlNode* target =
            placement.entry.node_ != nullptr ? placement.entry.node_->parent : nullptr;
        if (node == nullptr || target == nullptr || target->type != XML_ELEMENT_NODE ||
            target->doc == own) {
            appended.emplace_back();
            continue;
        }
        xmlNode* const added = takeOver(own, node, target, node->doc == own && !insidePlaced(node));
        if (added == nullptr) {
            appended.emplace_back();
            continue;
        }
        detail::LinkLastChild(target, added);
        if (added != node && added->type == XML_ELEMENT_NODE)
            xmlReconciliateNs(target->doc, added);
        appended.push_back(XmlNode(placement.entry.document_, added));
    }
    return appended;
}

std::vector<XmlNode> SelectElementsWithAttribute(const XmlNode& from, std::string_view attribute,
                                                 std::string_view value) {
    std::vector<XmlNode> selected;
    xmlNode* const start = from.node_;
    if (start == nullptr)
        return selected;
    const std::string name(attribute);
    const auto consider = [&](xmlNode* node) {
        if (node->type != XML_ELEMENT_NODE)
            return;
        const xmlAttr* found = plainAttribute(node, name.c_str());
        if (found != nullptr && AttributeValue(found).get() == value)
            selected.push_back(XmlNode(from.document_, node));
    };
    consider(start);
    if (start->type != XML_ELEMENT_NODE && start->type != XML_DOCUMENT_NODE)
        return selected;
    // Pre-order walk over the elements below `start`: document order.
    xmlNode* node = start->children;
    while (node != nullptr) {
        consider(node);
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node != start && node->next == nullptr)
            node = node->parent;
        if (node == nullptr || node == start)
            break;
        node = node->next;
    }
    return selected;
}

} // namespace calden
