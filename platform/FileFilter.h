#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace calden {

// One entry of a file type filter: what the user reads, and the patterns it stands for.
struct FileFilterEntry {
    std::string description;           // "Projects (*.qmx)"
    std::vector<std::string> patterns; // {"*.qmx"}
};

// Reads a filter written as pairs of a description and a pattern list, each followed by "|",
// the list ended by a second "|": "Projects (*.qmx)|*.qmx|All Files (*.*)|*.*||". Patterns of
// one entry are separated by ";". A pair without pattern is dropped.
std::vector<FileFilterEntry> ParseFileFilter(std::string_view filter);

// The same filter in the notation of Qt's file dialogs: "Projects (*.qmx);;All Files (*)".
// "*.*" means every file, also those without a dot in their name.
std::string ToQtFileFilter(const std::vector<FileFilterEntry>& entries);

} // namespace calden
