#pragma once

#include <string_view>
#include <vector>

#include "xml/XmlDocument.h"

namespace calden {

// The elements among `from` and its descendants that carry the attribute `attribute` (outside
// any namespace) with the value `value`, in document order. From the document node this is
// what "//*[@attribute='value']" selects, without the XPath's cost.
std::vector<XmlNode> SelectElementsWithAttribute(const XmlNode& from, std::string_view attribute,
                                                 std::string_view value);

} // namespace calden
