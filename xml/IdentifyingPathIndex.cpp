/*
 * Turns the ancestor chains of the entries into a tree of shared steps, then matches elements of
 * another file against that tree one level at a time. The constructor resolves each chain from the
 * root down through stepOf, which returns an equal step if there is one or else links a new one
 * under its parent and puts it in the hash table. stepsBelow computes the same hash from a stream
 * element and looks up the steps it takes. Both sides must therefore go through hashOf with the
 * same order of attributes. Steps refer to each other by their position in steps_, so they are
 * never removed or reordered.
 */
#include "xml/IdentifyingPathIndex.h"

#include <algorithm>
#include <functional>

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "xml/ParserSupport.h"
#include "xml/TreeLinks.h"

namespace calden {

namespace {

// The position here is the index into `values` and the bit in a mask: an element with `id` and
// `parId` but no `name` has mask 1 + 4 = 5.
constexpr std::array<const char*, IdentifyingPathIndex::kAttributeCount> kAttributes = {
    "id", "name", "parId"};

void mix(std::size_t& hash, std::size_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

// Only values named by the mask are read and mixed in, so an element's further attributes leave
// the hash equal to that of the step. A value whose bit is set must be present, since it is
// dereferenced.
template <typename Values>
std::size_t hashOf(IdentifyingPathIndex::StepId parent, IdentifyingPathIndex::Element::Space space,
                   std::uint8_t mask, std::string_view name, const Values& values) {
    std::size_t hash = std::hash<std::string_view>()(name);
    mix(hash, parent);
    mix(hash, static_cast<std::size_t>(space) << 8 | mask);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if ((mask & (1u << i)) != 0)
            mix(hash, std::hash<std::string_view>()(std::string_view(*values[i])));
    }
    return hash;
}

// The stored values as the optional views a stream element carries.
std::array<std::optional<std::string_view>, IdentifyingPathIndex::kAttributeCount>
viewsOf(const std::array<std::string, IdentifyingPathIndex::kAttributeCount>& values) {
    // The views point into `values`, which must outlive them. An absent attribute shows up as an
    // empty view here; the mask tells it from a present but empty one.
    return {values[0], values[1], values[2]};
}

} // namespace

// Slot 0 of steps_ is the step above the document element, so real ids start at 1 and kTop can
// also mean "none". The table size must be a power of two, because positions are taken with a bit
// mask.
IdentifyingPathIndex::IdentifyingPathIndex(std::vector<XmlNode> entries)
    : entries_(std::move(entries)), steps_(1), slots_(16) {
    entryStep_.reserve(entries_.size());
    // Entries come mostly in document order: the steps of the ancestors the next entry shares
    // with the previous one are reused.
    std::vector<std::pair<const xmlNode*, std::optional<StepId>>> chain;
    std::vector<const xmlNode*> ancestors;
    for (const XmlNode& entry : entries_) {
        ancestors.clear();
        for (const xmlNode* node = entry.node_; node != nullptr && node->type == XML_ELEMENT_NODE;
             node = node->parent)
            ancestors.push_back(node);
        std::reverse(ancestors.begin(), ancestors.end());
        std::size_t shared = 0;
        // After an entry a/b/c, an entry a/b/d on the same a and b shares two ancestors, and only
        // d is resolved anew.
        while (shared < chain.size() && shared < ancestors.size() &&
               chain[shared].first == ancestors[shared])
            ++shared;
        chain.resize(shared);
        for (std::size_t i = shared; i < ancestors.size(); ++i) {
            // An ancestor without a step leaves everything below it without one, so the entry gets
            // none either.
            const std::optional<StepId> parent =
                i == 0 ? std::optional<StepId>(kTop) : chain[i - 1].second;
            chain.emplace_back(ancestors[i], parent ? stepOf(ancestors[i], *parent) : std::nullopt);
        }
        const std::optional<StepId> step = chain.empty() ? std::nullopt : chain.back().second;
        if (step)
            steps_[*step].endsPath = true;
        entryStep_.push_back(step);
    }
}

std::optional<IdentifyingPathIndex::StepId>
IdentifyingPathIndex::stepOfEntry(std::size_t index) const {
    return entryStep_[index];
}

// The answer is remembered per name, so a name that recurs in the tree is compiled once.
bool IdentifyingPathIndex::nameEvaluates(const std::string& name) {
    const auto known = evaluatedNames_.find(name);
    if (known != evaluatedNames_.end())
        return known->second;
    detail::QuietGenericErrors quiet;
    const std::string path = "/" + name;
    xmlXPathCompExpr* compiled = xmlXPathCompile(reinterpret_cast<const xmlChar*>(path.c_str()));
    const bool evaluates = compiled != nullptr;
    xmlXPathFreeCompExpr(compiled);
    evaluatedNames_.emplace(name, evaluates);
    return evaluates;
}

std::optional<IdentifyingPathIndex::StepId> IdentifyingPathIndex::stepOf(const xmlNode* element,
                                                                         StepId parent) {
    Step step;
    step.parent = parent;
    const char* name = reinterpret_cast<const char*>(element->name);
    if (element->ns != nullptr && element->ns->prefix != nullptr) {
        // A prefix the XPath knows without being told: "xml".
        if (!xmlStrEqual(element->ns->prefix, reinterpret_cast<const xmlChar*>("xml")))
            return std::nullopt;
        step.space = Element::Space::Xml;
    }
    step.name = name;
    // A colon left in the name is an undeclared prefix, which the XPath cannot resolve either.
    if (step.name.find(':') != std::string::npos || !nameEvaluates(step.name))
        return std::nullopt;
    for (std::size_t i = 0; i < kAttributes.size(); ++i) {
        const xmlAttr* attribute = detail::PlainAttribute(element, kAttributes[i]);
        if (attribute == nullptr)
            continue;
        step.values[i] = detail::AttributeText(attribute);
        // The value goes into the path between apostrophes: one inside ends it early.
        if (step.values[i].find('\'') != std::string::npos)
            return std::nullopt;
        // An attribute with an empty value still sets its bit, so it makes a different step from a
        // missing attribute.
        step.mask |= static_cast<std::uint8_t>(1u << i);
    }
    const std::size_t hash = hashOf(parent, step.space, step.mask, step.name, viewsOf(step.values));
    // Entries with equal paths end at the same step.
    if (const std::optional<StepId> existing = find(step, hash))
        return existing;
    const auto id = static_cast<StepId>(steps_.size());
    step.hash = hash;
    // This reference is only good until the push_back below, which may move the steps.
    Step& above = steps_[parent];
    // The mask is used as a bit number: mask 5 sets bit 5, and mask 0, a step without attributes,
    // sets bit 0. Masks run from 0 to 7, so eight bits suffice, and zero means no steps below.
    above.childMasks |= static_cast<std::uint8_t>(1u << step.mask);
    if (above.lastChild == kTop)
        above.firstChild = id;
    else
        steps_[above.lastChild].nextSibling = id;
    above.lastChild = id;
    steps_.push_back(std::move(step));
    insert(hash, id);
    return id;
}

// Expects the step to be in steps_ already, as the size is taken from there. With 16 slots the
// table doubles once steps_ holds 8, the top included; the nested calls then find enough room and
// do not grow it again.
void IdentifyingPathIndex::insert(std::size_t hash, StepId step) {
    // At most half full, so that probes stay short.
    if (2 * (steps_.size() + 1) > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.step != kTop)
                insert(slot.hash, slot.step);
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    // Probing ends because free slots always remain; lookups rely on the same to stop.
    while (slots_[at].step != kTop)
        at = (at + 1) & mask;
    slots_[at] = {hash, step};
}

// Different steps may share a hash, so every identifying field is compared.
std::optional<IdentifyingPathIndex::StepId> IdentifyingPathIndex::find(const Step& step,
                                                                       std::size_t hash) const {
    std::optional<StepId> found;
    forEachWithHash(hash, [&](StepId candidate) {
        const Step& known = steps_[candidate];
        if (known.parent == step.parent && known.space == step.space && known.mask == step.mask &&
            known.name == step.name && known.values == step.values)
            found = candidate;
        return found.has_value();
    });
    return found;
}

// The caller must have checked that the element has every value in `mask`, as these are
// dereferenced.
bool IdentifyingPathIndex::takes(const Step& step, StepId parent, const Element& element,
                                 std::uint8_t mask) const {
    if (step.parent != parent || step.space != element.space || step.mask != mask ||
        step.name != element.name)
        return false;
    for (std::size_t i = 0; i < step.values.size(); ++i) {
        if ((mask & (1u << i)) != 0 && step.values[i] != *element.values[i])
            return false;
    }
    return true;
}

void IdentifyingPathIndex::stepsBelow(StepId parent, const Element& element,
                                      std::vector<StepId>* steps, StepId* lastTaken) const {
    const std::uint8_t childMasks = steps_[parent].childMasks;
    if (childMasks == 0 || element.space == Element::Space::Other)
        return;
    std::uint8_t present = 0;
    for (std::size_t i = 0; i < element.values.size(); ++i) {
        if (element.values[i])
            present |= static_cast<std::uint8_t>(1u << i);
    }
    // The element takes a step when it has at least the values the step asks for; steps are
    // unique, so each mask gives at most one.
    for (std::uint8_t mask = 0; mask < 8; ++mask) {
        // An element with `id` and `name` has present = 3 and can take steps with masks 0, 1, 2
        // and 3, but not 4, which asks for `parId`.
        if ((childMasks & (1u << mask)) == 0 || (mask & present) != mask)
            continue;
        const std::size_t hash = hashOf(parent, element.space, mask, element.name, element.values);
        // `lastTaken` moves on within this loop too, so a second step taken by the same element is
        // guessed from the first. It must belong to this parent, or the guess follows another
        // parent's steps and fails.
        const StepId expected =
            *lastTaken == kTop ? steps_[parent].firstChild : steps_[*lastTaken].nextSibling;
        if (expected != kTop && steps_[expected].hash == hash &&
            takes(steps_[expected], parent, element, mask)) {
            steps->push_back(expected);
            *lastTaken = expected;
            continue;
        }
        // The guess failed or there was no next step, so the table decides. If nothing matches,
        // `lastTaken` stays put and the next sibling tries the same guess.
        forEachWithHash(hash, [&](StepId candidate) {
            if (!takes(steps_[candidate], parent, element, mask))
                return false;
            steps->push_back(candidate);
            *lastTaken = candidate;
            return true;
        });
    }
}

} // namespace calden
