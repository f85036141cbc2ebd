#include "xml/ChildStepSelection.h"

#include <cstring>
#include <optional>

#include <libxml/tree.h>

namespace calden {

namespace {

// Counts down the work a selection may still do.
class Budget {
public:
    explicit Budget(std::size_t units) : left_(units) {}
    // False once the work is spent.
    bool spend(std::size_t units) {
        if (units > left_) {
            left_ = 0;
            return false;
        }
        left_ -= units;
        return true;
    }

private:
    std::size_t left_;
};

bool sameName(const xmlChar* name, const std::string& wanted) {
    return name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), wanted.c_str()) == 0;
}

// The attribute's string value as XPath compares it.
bool hasValue(const xmlAttr* attribute, const std::string& value) {
    const xmlNode* content = attribute->children;
    if (content == nullptr)
        return value.empty();
    if (content->next == nullptr && content->type == XML_TEXT_NODE)
        return sameName(content->content, value) || (content->content == nullptr && value.empty());
    xmlChar* text = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
    const bool same = text != nullptr ? sameName(text, value) : value.empty();
    xmlFree(text);
    return same;
}

// Whether `element` passes every test of `step`; nullopt when the budget ran out first.
std::optional<bool> passes(const xmlNode* element, const ChildStep& step, Budget& budget) {
    for (const AttributeTest& test : step.tests) {
        std::size_t looked = 1;
        const xmlAttr* found = nullptr;
        for (const xmlAttr* attribute = element->properties; attribute != nullptr;
             attribute = attribute->next, ++looked) {
            if (attribute->ns == nullptr && sameName(attribute->name, test.name)) {
                found = attribute;
                break;
            }
        }
        if (!budget.spend(looked))
            return std::nullopt;
        if (found == nullptr || (test.value && !hasValue(found, *test.value)))
            return false;
    }
    return true;
}

enum class Taken { Children, First, OverBudget };

// Looks at the children of `parent` for `step`: those it selects go to `next`, or on the last
// step the first it selects is `*first`.
Taken takeChildren(xmlNode* parent, const ChildStep& step, bool last, Budget& budget,
                   std::vector<xmlNode*>* next, xmlNode** first) {
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (!budget.spend(1))
            return Taken::OverBudget;
        if (child->type != XML_ELEMENT_NODE || child->ns != nullptr ||
            !sameName(child->name, step.name))
            continue;
        const std::optional<bool> selected = passes(child, step, budget);
        if (!selected)
            return Taken::OverBudget;
        if (!*selected)
            continue;
        if (last) {
            *first = child;
            return Taken::First;
        }
        next->push_back(child);
    }
    return Taken::Children;
}

} // namespace

StepSelection SelectByChildSteps(const XmlNode& from, const std::vector<ChildStep>& steps,
                                 std::size_t budget, XmlNode* found) {
    *found = XmlNode();
    if (from.node_ == nullptr || steps.empty())
        return StepSelection::NotFound;
    Budget left(budget);
    // The nodes a step starts from are all at one depth and in document order, so their
    // children come in document order too, and no node is looked at twice.
    std::vector<xmlNode*> current{from.node_};
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const bool last = index + 1 == steps.size();
        std::vector<xmlNode*> next;
        for (xmlNode* parent : current) {
            xmlNode* first = nullptr;
            switch (takeChildren(parent, steps[index], last, left, &next, &first)) {
            case Taken::OverBudget:
                return StepSelection::OverBudget;
            case Taken::First:
                *found = XmlNode(from.document_, first);
                return StepSelection::Found;
            case Taken::Children:
                break;
            }
        }
        if (next.empty())
            return StepSelection::NotFound;
        current = std::move(next);
    }
    return StepSelection::NotFound;
}

} // namespace calden
