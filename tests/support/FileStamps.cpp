/*
 * Takes a snapshot of a directory tree and compares two such snapshots as text. A caller stamps
 * before and after the step it tests; an empty text means that nothing changed.
 */
#include "support/FileStamps.h"

#include <filesystem>
#include <sys/stat.h>

namespace calden::test {

FileStamps StampFilesIn(const std::string& directory) {
    FileStamps stamps;
    // An error ends the walk without an exception, so a directory that does not exist gives an
    // empty map.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat status {};
        // lstat does not follow links, so a symbolic link is skipped even when it leads to a
        // regular file.
        if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        stamps[std::filesystem::relative(it->path(), directory).string()] = {
            status.st_ino, status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
    }
    return stamps;
}

std::string ChangedFiles(const FileStamps& before, const FileStamps& after) {
    std::string changed;
    for (const auto& [path, stamp] : after) {
        const auto found = before.find(path);
        if (found == before.end())
            changed += "added " + path + "\n";
        else if (found->second != stamp)
            changed += "written " + path + "\n";
    }
    for (const auto& [path, stamp] : before) {
        if (!after.contains(path))
            changed += "removed " + path + "\n";
    }
    return changed;
}

} // namespace calden::test
