#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace calden::test {

// One kind of file the program saves, with a save of a numbered version and a way to tell which
// version the file holds.
struct Writer {
    std::string name;
    std::string file;                    // the saved file's name in its folder
    std::vector<std::string> companions; // files a save keeps beside it (lock files)
    // Saves `version` into `folder`; false when the save reports a failure.
    std::function<bool(const std::string& folder, int version)> save;
    // The version the file in `folder` holds; none when it is missing or does not read.
    std::function<std::optional<int>(const std::string& folder)> version;
};

// Test names and messages show a writer by its name.
inline void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

// The settings store, the project data file (.pfr), the project description (.qmx) and the
// simulated plant's store.
std::vector<Writer> AllWriters();

// The names of the files in `folder`, sorted.
std::vector<std::string> FilesIn(const std::string& folder);

} // namespace calden::test
