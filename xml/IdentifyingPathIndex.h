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
    // Adds to `steps` the steps below `parent` that `element` takes.
    void stepsBelow(StepId parent, const Element& element, std::vector<StepId>* steps) const;

private:
    struct Step {
        StepId parent = kTop;
        Element::Space space = Element::Space::None;
        std::uint8_t mask = 0; // which values the step asks for
        std::string name;
        std::array<std::string, kAttributeCount> values;
        std::uint8_t childMasks = 0; // one bit per mask the steps below use
        bool endsPath = false;
    };

    std::optional<StepId> stepOf(const _xmlNode* element, StepId parent);
    bool nameEvaluates(const std::string& name);
    std::optional<StepId> find(const Step& step, std::size_t hash) const;

    std::vector<XmlNode> entries_;
    std::vector<std::optional<StepId>> entryStep_;
    std::vector<Step> steps_;
    std::unordered_multimap<std::size_t, StepId> byHash_;
    std::unordered_map<std::string, bool> evaluatedNames_;
};

} // namespace calden
