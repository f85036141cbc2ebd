#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xml/IdentifyingPathIndex.h"
#include "xml/XmlDocument.h"

namespace calden {

// Reads a file as a stream and appends, under the parent of every entry of an index, a copy of
// the first element of the file (in document order) on the entry's identifying path; entries
// with the same path get a copy each. Only the appended nodes are built, straight in the
// entries' document; nodes no entry takes are never made.
//
// The result is what evaluating each path's XPath on the file loaded as a document, and
// appending a copy of the selected node, would give, with one difference that keeps text
// whole: the file's own internal entities are expanded (elements inside an entity's text are
// never selected, as the XPath does not see them either). A file that refers to an entity it
// does not declare, or to an external one, cannot be read faithfully and is not taken.
class FirstMatchReader {
public:
    // `index` holds elements of `target`.
    FirstMatchReader(XmlDocument& target, const IdentifyingPathIndex& index)
        : target_(target), index_(index) {}

    // The appended nodes, one per entry (the null node where nothing was appended). None when
    // the file was not taken: it does not parse, cannot be read faithfully or expands to more
    // text than the loader allows. The document then stays as it was.
    std::optional<std::vector<XmlNode>> appendFirstMatches(const std::string& path) const;

private:
    XmlDocument& target_;
    const IdentifyingPathIndex& index_;
};

} // namespace calden
