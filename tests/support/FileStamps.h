#pragma once

#include <compare>
#include <map>
#include <string>

namespace calden::test {

// What tells a file that was written from one left alone: every write of the program replaces
// the file (a new inode) and sets its modification time.
struct FileStamp {
    unsigned long long inode = 0;
    long long modifiedNs = 0;
    auto operator<=>(const FileStamp&) const = default;
};

// Every regular file below `directory`, by its path relative to it, with its stamp.
using FileStamps = std::map<std::string, FileStamp>;
FileStamps StampFilesIn(const std::string& directory);

// The relative paths of the files added, removed or written between two stamps, one a line, for
// a readable failure.
std::string ChangedFiles(const FileStamps& before, const FileStamps& after);

} // namespace calden::test
