#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xml/XmlDocument.h"

namespace calden {

// The texts of a multilingual element ("Name", "Description"), each language read from the
// document the first time it is asked for and kept. A plant's catalogue names thousands of
// projects: walking their elements again for every change of language costs more than setting
// the labels, and reading every language when one is shown costs the start-up.
class MultilingualNames {
public:
    MultilingualNames() = default;
    explicit MultilingualNames(const XmlNode& element) : element_(element) {}

    // Whether these are the texts of `element` (both null counts).
    bool readFrom(const XmlNode& element) const { return element_ == element; }
    // What MultilingualText(element, lcid) gives, as long as the element is unchanged. The
    // reference holds until the next call.
    const std::optional<std::string>& in(std::uint32_t lcid) const;

private:
    // Kept with its document: the node cannot be freed and its address taken by another.
    XmlNode element_;
    // The languages asked for so far, with their texts: kept, not part of the value.
    mutable std::vector<std::pair<std::uint32_t, std::optional<std::string>>> texts_;
};

} // namespace calden
