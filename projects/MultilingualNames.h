#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xml/XmlDocument.h"

namespace calden {

// The texts of a multilingual element ("Name", "Description") in all its languages, read from
// the document in one visit. A plant's catalogue names thousands of projects, and walking their
// elements again for every change of language costs more than setting the labels.
class MultilingualNames {
public:
    MultilingualNames() = default;
    explicit MultilingualNames(const XmlNode& element);

    // Whether these are the texts of `element` (both null counts).
    bool readFrom(const XmlNode& element) const { return element_ == element; }
    // What MultilingualText(element, lcid) gives, as long as the element is unchanged.
    std::optional<std::string> in(std::uint32_t lcid) const;

private:
    // Kept with its document: the node cannot be freed and its address taken by another.
    XmlNode element_;
    // "@lcid" and text of every "locale" child, in document order.
    std::vector<std::pair<std::string, std::string>> texts_;
    // Some "@lcid" holds an entity reference: MultilingualText answers then.
    bool asked_ = false;
};

} // namespace calden
