#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/XmlDocument.h"

namespace calden {

// Elements of one document (the entries) by their identifying paths: the element names from
// the root, each with the values of those of the attributes `id`, `name` and `parId` the
// element has. Files of one kind name the same item by the same path, and the XPath
// "/a[@id='..']/b[@name='..']/.." selects it in another file.
//
// The paths form a tree of steps, so that the elements of another file, read as a stream, are
// matched one step at a time: an element of that file takes a step below its parent's steps
// when it has the step's name and the step's values (it may have further attributes, as in the
// XPath). A path the XPath would not evaluate (a prefix other than "xml", a value with an
// apostrophe, a name the XPath does not read) is left out: the XPath selects nothing for it.
class IdentifyingPathIndex {
public:
    using StepId = std::uint32_t;
    // The step above the document element.
    static constexpr StepId kTop = 0;
    static constexpr std::size_t kAttributeCount = 3;

    // `entries` are elements of one document.
    explicit IdentifyingPathIndex(std::vector<XmlNode> entries);

    const std::vector<XmlNode>& entries() const { return entries_; }
    // The step the path of entry `index` ends at; none when the path selects nothing.
    std::optional<StepId> stepOfEntry(std::size_t index) const;
    std::size_t stepCount() const { return steps_.size(); }
    bool endsAPath(StepId step) const { return steps_[step].endsPath; }

    // An element of the other file as the stream reports it.
    struct Element {
        enum class Space { None, Xml, Other };
        Space space = Space::None; // no namespace, the "xml" namespace, any other
        std::string_view name;     // the qualified name; the local name in the "xml" namespace
        std::array<std::optional<std::string_view>, kAttributeCount> values;
    };
    // Adds to `steps` the steps below `parent` that `element` takes. `lastTaken` is the step
    // below `parent` that the element's previous sibling took last (kTop for none), updated
    // here: files of one kind list their items in much the same order, so the step after it is
    // tried first.
    void stepsBelow(StepId parent, const Element& element, std::vector<StepId>* steps,
                    StepId* lastTaken) const;

private:
    struct Step {
        StepId parent = kTop;
        Element::Space space = Element::Space::None;
        std::uint8_t mask = 0; // which values the step asks for
        std::string name;
        std::array<std::string, kAttributeCount> values;
        std::uint8_t childMasks = 0; // one bit per mask the steps below use
        bool endsPath = false;
        std::size_t hash = 0;
        StepId firstChild = kTop;  // the first step made below this one
        StepId lastChild = kTop;   // the last step made below this one
        StepId nextSibling = kTop; // the step made next below the same parent
    };

    bool takes(const Step& step, StepId parent, const Element& element, std::uint8_t mask) const;

    std::optional<StepId> stepOf(const _xmlNode* element, StepId parent);
    bool nameEvaluates(const std::string& name);
    std::optional<StepId> find(const Step& step, std::size_t hash) const;
    void insert(std::size_t hash, StepId step);

    // Calls `visit` with every step stored under `hash` until it returns true.
    template <typename Visit>
    void forEachWithHash(std::size_t hash, Visit visit) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask; slots_[at].step != kTop; at = (at + 1) & mask) {
            if (slots_[at].hash == hash && visit(slots_[at].step))
                return;
        }
    }

    std::vector<XmlNode> entries_;
    std::vector<std::optional<StepId>> entryStep_;
    std::vector<Step> steps_;
    // The steps by hash, in open addressing (the step above the document marks a free slot):
    // looked up for every element of every file, so kept in one block.
    struct Slot {
        std::size_t hash = 0;
        StepId step = kTop;
    };
    std::vector<Slot> slots_;
    std::unordered_map<std::string, bool> evaluatedNames_;
};

} // namespace calden
