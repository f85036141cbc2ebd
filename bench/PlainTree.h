#pragma once

#include <memory>
#include <string>

class QTreeWidget;
struct _xmlDoc;

namespace calden::bench {

struct FreePlainDocument {
    void operator()(_xmlDoc* document) const;
};
using PlainDocument = std::unique_ptr<_xmlDoc, FreePlainDocument>;

// The floor a catalogue's tree is held to: the file parsed with libxml2 and one item per
// project, labelled with its name, under an item per class, appended to `tree`. Returns the
// parsed document (null when the file did not parse), which the caller keeps as long as the
// catalogue is shown, as the program keeps its own, and frees when it chooses.
PlainDocument FillPlainTree(QTreeWidget& tree, const std::string& catalogueFile);

} // namespace calden::bench
