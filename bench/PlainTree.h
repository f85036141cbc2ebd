#pragma once

#include <string>

class QTreeWidget;

namespace calden::bench {

// The floor a catalogue's tree is held to: the file parsed with libxml2 and one item per
// project, labelled with its name, under an item per class, appended to `tree`.
void FillPlainTree(QTreeWidget& tree, const std::string& catalogueFile);

} // namespace calden::bench
