#pragma once

#include <string>

namespace calden::test {

// Makes a directory read-only for the calling thread for the lifetime of the object, as it is
// for a user without write access there: the directory loses its write bits and, when the test
// runs as root, the thread gives up the capability that lets root write anyway
// (CAP_DAC_OVERRIDE). Both come back at the end.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(std::string path);
    ~ReadOnlyDirectory();
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    // Whether writing into the directory is refused now; tests skip when it is not.
    bool refusesWrites() const;

private:
    std::string path_;
    unsigned previousMode_ = 0;
    bool capabilityDropped_ = false;
};

} // namespace calden::test
