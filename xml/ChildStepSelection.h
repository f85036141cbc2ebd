#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"

namespace calden {

// One step of a path of child steps: an element name outside any namespace and attribute
// tests, all of which must hold: [@name] (the attribute is there) or [@name="value"].
struct AttributeTest {
    std::string name;
    std::optional<std::string> value;
};
struct ChildStep {
    std::string name;
    std::vector<AttributeTest> tests;
};

// What a selection found, or that it ran out of its budget first.
enum class StepSelection { Found, NotFound, OverBudget };

// The first element in document order that `steps` select from `from` (a document or an
// element), as the XPath "name/name[@a='v']" selects it, without XPath: each node is looked at
// once, and `budget` counts the nodes, tests and attributes looked at. A selection that would
// look at more stops with OverBudget, so that no path costs more than its budget, whatever the
// document and however many tests a step has.
StepSelection SelectByChildSteps(const XmlNode& from, const std::vector<ChildStep>& steps,
                                 std::size_t budget, XmlNode* found);

} // namespace calden
